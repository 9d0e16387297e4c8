// MO3's lossless sample compression: delta prediction with adaptive-width residuals.
//
// Each point is predicted from the two before it (twice the last value, minus the one
// before, plus half the last residual, kept within the sample's range). The residual
// is stored sign-folded (low bit set for positive values) as a variable-length high
// part, in groups of one bit (two for 16-bit samples while the width is small) each
// followed by a "more" bit, and a fixed-width low part; the width follows the size of
// recent residuals. Bits are packed most significant first. Channels of a stereo
// sample follow each other and share the coder's state.
#pragma once

#include "tools/mo3/Module.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mo3 {

// Packs a sample's PCM (Sample::data layout); empty for a sample without data.
std::vector<std::uint8_t> PackDeltaPrediction(const Sample& sample);
// Unpacks `frames` frames of the given layout; throws CModuleError on short input.
std::vector<std::uint8_t> UnpackDeltaPrediction(const std::uint8_t* packed, std::size_t size, std::uint32_t frames,
                                                bool sixteenBit, bool stereo);

} // namespace mo3
