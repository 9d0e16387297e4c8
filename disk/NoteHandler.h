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

// How far ahead of the listener the sound library mixes (its BASS_CONFIG_BUFFER), set by
// the start-up once the sound is up. A row's note handler runs as the row is mixed, and
// its particles start moving 300 ms later, two frames or so after that (the spawn takes
// the last frame's time, the first update after the wait only records the time): about
// 333 ms at 60 frames a second. The row is heard the mixing-ahead distance later, plus up
// to one device buffer of the stand-in (21 ms) until the distance is checked again, plus
// the device's own buffer (21 ms). With 290 ms the particles start moving about 10 ms
// after the note is heard: never ahead of it, and within a frame, as a listener would
// want (disk_avsync measures it). The pulses, 100 ms later than the particles, land
// about 100 ms after their note. 500 ms, the player's own setting, showed every particle
// some 210 ms before its note was heard and every pulse some 140 ms before.
constexpr std::uint32_t SOUND_LEAD_MS = 290;
