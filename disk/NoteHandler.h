// The notes of one mixed row made visible: which cells ask for a particle and which for a
// camera pulse, by the song's instruments.
#pragma once

#include "disk/NoteData.h"
#include "disk/NoteFeed.h"

#include <cstdint>
#include <vector>

// For each cell in channel order, its instrument (0..255) against the song's
// abInstruments read as signed bytes (so a negative entry matches nothing, and 0 every
// empty cell): abInstruments[0] asks for a particle of the cell's note at dwNow (while
// fewer than 30 live); abInstruments[1] or [2] queues a pulse of volume / 16 due 400 ms
// after dwNow.
void ReadRowNotes(const std::vector<NoteCell>& cells, const std::int8_t* abInstruments, std::uint32_t dwNow,
                  std::uint32_t dwOrderRow, CNoteFeed& feed);

// How long after the row's frame time its pulse is due.
constexpr std::uint32_t PULSE_DELAY_MS = 400;
