// CParticle: one glowing particle shot out of the ring by a note: it waits, then flies
// under its velocity and acceleration, and keeps a short trail of where it has been.
#pragma once

#include "d3dx9/D3DX9.h"

#include <cstdint>

// The newest positions of a particle, each with its time.
struct TrailSample {
    D3DXVECTOR3 position;
    std::uint32_t dwTime;
};

// A ring of CAPACITY samples: a push overwrites the oldest once it is full.
class CTrail {
public:
    static constexpr int CAPACITY = 10;

    void Push(const D3DXVECTOR3& position, std::uint32_t dwTime);
    int GetCount() const { return m_iCount; }
    // The k-th newest sample, k = 1 .. count.
    const TrailSample& Newest(int k) const;

private:
    TrailSample m_samples[CAPACITY]{};
    int m_iHead = 0;
    int m_iCount = 0;
};

class CParticle {
public:
    // How long a new particle holds still, and how often its trail takes a sample.
    static constexpr std::uint32_t DELAY_MS = 300;
    static constexpr std::uint32_t SAMPLE_MS = 50;

    // A particle for a note n at time dwTime: on the ring of radius 90 at angle
    // n x pi / 12 (twelve semitones a full turn), 10 below the ground's level, shot
    // inward and up at 504 units a second and braking; its first trail sample is where
    // it starts.
    CParticle(int iNote, std::uint32_t dwTime, std::uint32_t dwOrderRow = 0);
    virtual ~CParticle() = default;

    // The time step: nothing while it waits (DELAY_MS after its spawn); its first update
    // after that only records the time; later ones integrate velocity, then position.
    // A trail sample is taken when more than SAMPLE_MS have passed since the last one.
    virtual void Integrate(std::uint32_t dwTime);
    virtual D3DXVECTOR3 GetPosition() const { return m_vPosition; }
    virtual void SetPosition(const D3DXVECTOR3& position) { m_vPosition = position; }

    std::uint32_t GetSpawnTime() const { return m_dwSpawnTime; }
    bool IsWaiting() const { return m_bWaiting; }
    // Its position has been integrated at least once.
    bool HasMoved() const { return m_bMoved; }
    // The row whose note made it (order in the low word, row in the high word).
    std::uint32_t GetOrderRow() const { return m_dwOrderRow; }
    const CTrail& GetTrail() const { return m_trail; }

    D3DXVECTOR3 m_vPosition;
    // Units a second and a second squared.
    D3DXVECTOR3 m_vVelocity;
    D3DXVECTOR3 m_vAcceleration;

private:
    std::uint32_t m_dwSpawnTime;
    std::uint32_t m_dwOrderRow;
    std::uint32_t m_dwLastUpdate = 0;
    bool m_bMoved = false;
    bool m_bFirstUpdate = true;
    CTrail m_trail;
    std::uint32_t m_dwLastSample = 0;
    std::uint32_t m_dwDelay = DELAY_MS;
    bool m_bWaiting = true;
};
