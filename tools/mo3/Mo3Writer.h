// mo3::WriteMo3: an MO3 file (version 5) holding a module without loss.
//
// Music data (texts, header, order list, tracks, instruments, sample headers and the
// playback settings libopenmpt derived from the original) is compressed with MO3's LZ
// scheme; sample data follows, packed with MO3's lossless delta prediction where that
// is smaller and as plain signed PCM otherwise, never as MP3 or Ogg.
#pragma once

#include "tools/mo3/Module.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mo3 {

struct Mo3Report {
    std::size_t tracks = 0;          // distinct tracks after sharing
    std::size_t musicBytes = 0;      // music data before compression
    std::size_t compressedBytes = 0; // music data after compression
    std::size_t sampleBytes = 0;     // sample data as stored
    // Cells that libopenmpt reads back into another column (an effect that MO3 cannot
    // tell apart from a volume column command); see docs/mo3.md.
    std::size_t movedCells = 0;
};

struct Mo3Options {
    bool packSamples = true; // false: every sample as plain PCM
    // Refuse a module with cells that libopenmpt would read back in another column
    // (see Mo3Report::movedCells) instead of writing it.
    bool refuseMovedCells = false;
};

// Throws CModuleError when the module holds something an MO3 copy cannot carry.
std::vector<std::uint8_t> WriteMo3(const Module& module, Mo3Report* report = nullptr, const Mo3Options& options = {});

} // namespace mo3
