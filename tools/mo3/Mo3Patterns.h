// Pattern cells as MO3 command lists, and back the way libopenmpt reads them.
//
// An MO3 cell is a list of (command, parameter) byte pairs. libopenmpt turns the list
// back into note, instrument, volume column and effect column, guessing for a few
// commands whether they belong to the volume or to the effect column.
#pragma once

#include "tools/mo3/Module.h"

#include <cstdint>
#include <vector>

namespace mo3 {

struct Mo3Command {
    std::uint8_t command;
    std::uint8_t param;
};

// The commands for a cell, volume column first so that libopenmpt's guesses land right
// wherever the format allows it.
std::vector<Mo3Command> EncodeCell(ModuleType type, const Cell& cell);
// The cell libopenmpt reads back from a command list.
Cell DecodeCell(ModuleType type, const std::vector<Mo3Command>& commands);
// One channel of one pattern as an MO3 track (rows of commands, ended by a zero byte).
// Adds to `inexact` the cells that would not read back unchanged.
std::vector<std::uint8_t> EncodeTrack(ModuleType type, const Cell* cells, std::size_t stride, std::uint32_t rows,
                                      std::size_t& inexact);

} // namespace mo3
