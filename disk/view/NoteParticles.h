// CNoteParticles: the notes made visible. The note handler reads every mixed row on the
// sound library's mixing thread and hands spawns and pulses over through the note feed;
// the frame takes the spawns into the particle system, moves the particles and draws
// their trails, and the view takes the pulses into its camera shake.
#pragma once

#include "disk/notes/NoteData.h"
#include "disk/notes/NoteFeed.h"
#include "disk/view/ParticleSystem.h"

#include "win32/Win32.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CDiskView;

class CNoteParticles {
public:
    // The particles' affectors (swirl, drag, lifetime) and the notes' first clock: rows
    // are mixed before the first frame, and their spawns and pulses take the clock of
    // the view's creation.
    void Begin(DWORD dwClock);
    // The frame's time, as the mixing thread stamps the notes it reads.
    void SetClock(DWORD dwClock) { m_dwNoteClock = dwClock; }

    // A mixed row's cells, read for the song's chosen instruments (mixing thread).
    void OnPatternRow(DWORD dwOrderRow, const std::vector<NoteCell>& cells, const std::int8_t* abInstruments);

    // After the scene: the particles asked for by the notes join, move and draw their
    // trails through the view's camera.
    void Render(CDiskView& view);

    // Queues a camera pulse as the note handler does (under the particle lock).
    void QueuePulse(DWORD dwDue, float fAmount) { m_feed.QueuePulse(dwDue, fAmount); }
    std::size_t GetPulseCount() { return m_feed.GetPulseCount(); }
    // The particles (the frame's alone) and the hand-over from the note handler.
    const CParticleSystem& GetParticleSystem() const { return m_particles; }
    CNoteFeed& GetNoteFeed() { return m_feed; }

private:
    CNoteFeed m_feed;
    CParticleSystem m_particles;
    std::atomic<DWORD> m_dwNoteClock{0};
};
