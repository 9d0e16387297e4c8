// Limits the pattern readers and the note-data format share.
#pragma once

#include <cstddef>

namespace notedata {

// Note data stores order and pattern counts, rows and row numbers in one byte each and
// keeps channel memory for 128 channels; anything beyond cannot be represented.
constexpr int kMaxOrders = 255;
constexpr int kMaxPatterns = 255;
constexpr int kMaxRows = 256;
constexpr int kMaxChannels = 128;
// Module files larger than this are not read (the largest real modules are a few MB).
constexpr std::size_t kMaxModuleFileSize = 64u * 1024u * 1024u;

} // namespace notedata
