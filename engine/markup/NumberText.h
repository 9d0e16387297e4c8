// Reading numbers from markup text the way the C runtime's atoi and atof read them.
//
// Leading white space is skipped, an optional sign and the longest run of digits that
// fits the form are read, anything after is ignored, and text with no number reads
// as 0. Integers that do not fit wrap around in their width (the old runtime's atoi
// did the same), so "4294967295" read as 32 bits gives the bits of 0xFFFFFFFF.
// Decimal points are always '.', whatever the process locale; hexadecimal, "inf" and
// "nan" are not numbers here.
#pragma once

#include <cstdint>

namespace tkml {

std::int32_t ParseInt32(const char* text);
std::int64_t ParseInt64(const char* text);
double ParseDouble(const char* text);

} // namespace tkml
