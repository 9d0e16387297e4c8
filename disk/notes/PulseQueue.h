// CPulseQueue and CCameraShake: camera pulses queued by the note handler (on the sound
// library's mixing thread) and turned into a shake of the camera by the frame.
//
// The queue has no lock of its own: both sides use it under the main window's particle
// lock. The shake belongs to the frame alone.
#pragma once

#include "d3dx9/D3DX9.h"

#include <cstddef>
#include <cstdint>
#include <deque>

struct CameraPulse {
    std::uint32_t dwDue;
    float fAmount;
    // The row that queued it (order in the low word, row in the high word).
    std::uint32_t dwOrderRow;
};

class CPulseQueue {
public:
    // The queue keeps at most this many pulses; later ones are dropped while it is full.
    // The frame takes one pulse a frame and a song queues far fewer, so the queue only
    // fills while no frame runs (the window minimised) and the music plays on.
    static constexpr std::size_t CAPACITY = 1024;

    // Appends a pulse; false when the queue is full.
    bool Push(std::uint32_t dwDue, float fAmount, std::uint32_t dwOrderRow = 0);
    // The first pulse, taken when it is due at dwNow (its due time not after dwNow, the
    // clock's wrap taken into account). A pulse not yet due blocks those behind it.
    bool TakeDue(std::uint32_t dwNow, CameraPulse& pulse);
    // Drops the pulses at the front due before dwTime (the clock's wrap taken into
    // account); how many.
    std::size_t DropDueBefore(std::uint32_t dwTime);

    std::size_t GetCount() const { return m_pulses.size(); }
    bool IsEmpty() const { return m_pulses.empty(); }

private:
    std::deque<CameraPulse> m_pulses;
};

class CCameraShake {
public:
    static constexpr float MAX_SHAKE = 8.0f;
    static constexpr float DECAY = 0.8f;

    // A due pulse's amount joins the shake, which stays at most MAX_SHAKE.
    void AddPulse(float fAmount);
    // While there is shake: three signs from rand() (z first, then y, then x) push eye
    // and target alike by the shake along each axis; then the shake decays by DECAY.
    void Apply(D3DXVECTOR3& eye, D3DXVECTOR3& target);

    float GetShake() const { return m_fShake; }

private:
    float m_fShake = 0.0f;
};
