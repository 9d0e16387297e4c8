// BASS stand-in: libopenmpt's float samples to the 16-bit samples BASS mixes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bass {

// Scales each sample by `gain` (1 = full scale), clips to 16 bits and rounds half away
// from zero.
void ConvertToInt16(const float* in, std::size_t count, float gain, std::int16_t* out);

} // namespace bass
