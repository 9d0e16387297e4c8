// IT pattern cells in libopenmpt's terms: commands, volume column, notes, whole patterns.
#pragma once

#include "tools/mo3/Module.h"

#include "base/ItPatternCells.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mo3 {

// One unpacked cell at its row.
struct ItPlacedCell {
    std::uint32_t row;
    ItPackedCell cell;
};

// A pattern's cells as its packed data gives them (rows below the pattern's row count),
// with channel memory cleared at the start of the pattern, as IT does.
std::vector<ItPlacedCell> UnpackItPattern(const std::uint8_t* packed, std::size_t size, std::uint32_t rows);

// The channel count the unpacked cells need (cells that give no field of their own do
// not count), at least `channels`.
std::uint16_t ItChannelsUsed(const std::vector<ItPlacedCell>& cells, std::uint16_t channels);

// Lays the unpacked cells out as libopenmpt reads them into `pattern` (rows x
// `channels` cells, already sized); cells of channels beyond `channels` are dropped.
// `lastSavedWith` selects old ModPlug's volume column meaning.
void PlaceItCells(const std::vector<ItPlacedCell>& cells, std::uint16_t channels, std::uint32_t lastSavedWith,
                  Pattern& pattern);

} // namespace mo3
