// Sample codings the module writers can store: IT compression and ModPlug's ADPCM.
#pragma once

#include <cstdint>
#include <vector>

namespace testmodules {

// IT-compressed blocks (each a u16 length and its bit stream) of one channel's points
// (8-bit or 16-bit values), IT 2.15's double deltas when `it215`. Widths are chosen
// point by point, so the stream uses every kind of width change.
std::vector<std::uint8_t> ItCompress(const std::vector<int>& points, bool sixteenBit, bool it215);

// ModPlug's 4-bit ADPCM of 8-bit points: a table of 16 deltas, then two nibbles a byte,
// each the table entry that comes nearest the next point.
std::vector<std::uint8_t> AdpcmEncode(const std::vector<int>& points);

} // namespace testmodules
