// CNoteFeed: what the note handler, on the sound library's mixing thread, hands to the
// frame: particles to spawn and camera pulses, under the particle lock.
//
// The lock is held only to copy a few numbers in or out, never while a frame updates or
// draws, so the mixing thread never waits on a frame. The particles themselves are made,
// updated and drawn by the frame alone (CParticleSystem); a spawn asked for here becomes
// a particle at the next frame, with the spawn time and note it was asked for with.
#pragma once

#include "disk/notes/PulseQueue.h"
#include "engine/error/CriticalSection.h"

#include <cstdint>

struct SpawnRequest {
    int iNote;
    std::uint32_t dwTime;
    // The row that asked (order in the low word, row in the high word).
    std::uint32_t dwOrderRow;
};

class CNoteFeed {
public:
    // Live particles and spawns asked for, together, stay below this.
    static constexpr int MAX_PARTICLES = 30;

    CNoteFeed() { m_cs.Init(); }
    CNoteFeed(const CNoteFeed&) = delete;
    CNoteFeed& operator=(const CNoteFeed&) = delete;

    // --- the note handler -----------------------------------------------------------------
    // A particle for the note at dwTime, unless MAX_PARTICLES live or wait already.
    bool RequestParticle(int iNote, std::uint32_t dwTime, std::uint32_t dwOrderRow = 0);
    // A camera pulse due at dwDue (false when the queue is full).
    bool QueuePulse(std::uint32_t dwDue, float fAmount, std::uint32_t dwOrderRow = 0);

    // --- the frame ---------------------------------------------------------------------------
    // Moves the spawns asked for into `out` (room for MAX_PARTICLES); returns how many.
    // They count as live from now on.
    int TakeSpawns(SpawnRequest* out);
    // The first pulse when it is due at dwNow (CPulseQueue::TakeDue).
    bool TakeDuePulse(std::uint32_t dwNow, CameraPulse& pulse);
    // Drops the pulses due before dwTime (CPulseQueue::DropDueBefore).
    std::size_t DropPulsesDueBefore(std::uint32_t dwTime);
    // How many particles live after the frame's update.
    void SetLiveCount(int iLive);

    int GetLiveCount();
    int GetSpawnCount();
    std::size_t GetPulseCount();

private:
    CCriticalSection m_cs;
    SpawnRequest m_spawns[MAX_PARTICLES]{};
    int m_iSpawns = 0;
    int m_iLive = 0;
    CPulseQueue m_pulses;
};
