// Fuzz target: the IT sample decompressor (its blocks are outside bytes).
//
// Input: one byte of format (bit 0 16-bit, bit 1 stereo, bit 2 IT 2.15), two bytes of
// frame count (little-endian), then the compressed blocks.
#include "tools/mo3/ItSampleDecompressor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CByteReader in(data, size);
    const std::uint8_t format = in.U8();
    const std::uint16_t frames = in.U16();
    if (in.Failed())
        return 0;
    const mo3::ItCompressedFormat layout{(format & 1) != 0, (format & 2) != 0, (format & 4) != 0};
    const std::vector<std::uint8_t> pcm = mo3::DecompressItSample(in, layout, frames);
    const std::size_t expected = std::size_t{frames} * (layout.sixteenBit ? 2 : 1) * (layout.stereo ? 2 : 1);
    if (pcm.size() != expected || in.Tell() > size)
        std::abort();
    return 0;
}
