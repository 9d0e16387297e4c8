// The notes of one mixed row made visible: which cells ask for a particle and which for a
// camera pulse, by the song's instruments.
#pragma once

#include "disk/notes/NoteData.h"
#include "disk/notes/NoteFeed.h"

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
// the start-up once the sound is up. A row's note handler runs as the row is mixed; its
// particles are spawned with the last frame's time (up to a frame early) and first move
// at the first frame after their 300 ms wait (up to a frame late). The row is heard the
// mixing-ahead distance later, plus up to one device buffer of the stand-in (21 ms)
// until the distance is checked again, plus the device's own buffer (21 ms). Measured
// with disk_avsync on five songs (about 300 particles): 500 ms, the player's own
// setting, showed every particle some 210 ms before its note was heard (pulses 125 ms
// before); 290 ms centred the particles on their notes (median +5 ms) but 37 % came
// before; 275 ms starts them a median 16 ms after the note, 53 % within one frame of it
// and 1 % before (at most 5 ms). Sight a little after sound is what a listener forgives;
// sight before it is not. The pulses, 100 ms later by design, land about 100 ms after.
constexpr std::uint32_t SOUND_LEAD_MS = 275;
