// Impulse Tracker's compressed samples (IT 2.14, and 2.15 with double deltas) as PCM.
//
// The data is a run of blocks, each a u16 byte count and a bit stream (least significant
// bit first) of up to 0x8000 bytes of output: 32768 8-bit or 16384 16-bit points. Each
// block starts at width 9 (8-bit) or 17 (16-bit) with cleared integrators. A value of
// the current width is either a delta or a width change:
// - widths 1...6: the value 1 << (width - 1) announces 3 (8-bit) or 4 (16-bit) more
//   bits giving the new width;
// - widths 7...8 (8-bit) or 7...16 (16-bit): the 8 or 16 values around 1 << (width - 1)
//   give the new width directly;
// - width 9 or 17: a set top bit gives the new width in the low bits, else the low bits
//   are the delta.
// A new width one at or above the old skips the old. Deltas are sign-extended from their
// width and integrated once (2.14) or twice (2.15); the point is the integrator's low 8
// or 16 bits. The channels of a stereo sample follow each other, each in its own blocks.
//
// Damaged data is read the way libopenmpt reads it, so that a copy plays the same: an
// empty block is skipped, a width beyond the start width or a bit stream that runs out
// ends the block (the points it did not write stay silent and the next block goes on
// from there), and the data ends where the file does.
#pragma once

#include "base/ByteReader.h"

#include <cstdint>
#include <vector>

namespace mo3 {

struct ItCompressedFormat {
    bool sixteenBit = false;
    bool stereo = false;
    bool it215 = false;
};

// Decodes `frames` frames from `in` (left from its position) into signed little-endian
// PCM, channels one after the other; leaves `in` after the last block read.
std::vector<std::uint8_t> DecompressItSample(CByteReader& in, const ItCompressedFormat& format, std::uint32_t frames);

} // namespace mo3
