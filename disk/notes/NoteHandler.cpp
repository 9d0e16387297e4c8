// The notes of a row: particles and pulses.
#include "disk/notes/NoteHandler.h"

void ReadRowNotes(const std::vector<NoteCell>& cells, const std::int8_t* abInstruments, std::uint32_t dwNow,
                  std::uint32_t dwOrderRow, CNoteFeed& feed)
{
    const int particleInstrument = abInstruments[0];
    const int pulseInstrumentA = abInstruments[1];
    const int pulseInstrumentB = abInstruments[2];
    for (const NoteCell& cell : cells) {
        const int instrument = cell.instrument;
        // A refused request is dropped, not retried; the loop goes on.
        if (instrument == particleInstrument)
            feed.RequestParticle(cell.note, dwNow, dwOrderRow);
        // Not an else: one cell may ask for both, while matching A and B at once still queues a
        // single pulse. Volume 64 gives 64 * 0.015625 * 4 = 4.
        if (instrument == pulseInstrumentA || instrument == pulseInstrumentB)
            feed.QueuePulse(dwNow + PULSE_DELAY_MS, static_cast<float>(cell.volume) * 0.015625f * 4.0f, dwOrderRow);
    }
}
