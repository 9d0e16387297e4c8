// The LZ scheme that MO3 files use for their music data.
//
// A stream starts with one verbatim byte. Then control bits (taken eight at a time,
// most significant first, from control bytes that sit in the stream just where the
// decoder needs them) say, for each step, "literal byte follows" (0) or "copy from
// earlier output" (1). A copy gives its distance either as "same as the previous
// copy" or as a high part in the control bits plus a low byte in the stream, and a
// length in the control bits; lengths grow by one for distances over 1280 and again
// over 32000. Numbers in the control bits are coded as a leading one followed by
// pairs of (data bit, "more follows" bit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mo3 {

// Compresses `data` (at least one byte).
std::vector<std::uint8_t> CompressMusicData(const std::vector<std::uint8_t>& data);
// Decompresses exactly `size` bytes from `stream`; throws CModuleError on a broken or
// short stream. Used to check what the compressor wrote.
std::vector<std::uint8_t> DecompressMusicData(const std::uint8_t* stream, std::size_t streamSize, std::size_t size);

} // namespace mo3
