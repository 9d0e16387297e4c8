// CParticle: spawn on the ring, waiting, integration and the trail.
#include "disk/view/Particle.h"

#include <cmath>

// Moves one particle along its flight and remembers where it has been. The constructor fixes the
// start, velocity and acceleration and pushes the first trail sample; Integrate then waits, steps
// and samples by the times it is given.
void CTrail::Push(const D3DXVECTOR3& position, std::uint32_t dwTime)
{
    m_samples[m_iHead] = {position, dwTime};
    m_iHead = (m_iHead + 1) % CAPACITY;
    if (m_iCount < CAPACITY)
        ++m_iCount;
}

const TrailSample& CTrail::Newest(int k) const
{
    // m_iHead is the next slot to write, so k = 1 is the slot before it. C++ keeps the sign of a
    // remainder, hence the second CAPACITY: head 0 and k = 1 give (-1 + 10) % 10 = 9.
    return m_samples[((m_iHead - k) % CAPACITY + CAPACITY) % CAPACITY];
}

CParticle::CParticle(int iNote, std::uint32_t dwTime, std::uint32_t dwOrderRow)
    : m_dwSpawnTime(dwTime), m_dwOrderRow(dwOrderRow)
{
    // Any note lands on the ring: the angle simply goes round again.
    const float a = static_cast<float>(iNote) * 0.2617994f;
    m_vPosition = D3DXVECTOR3(std::sin(a) * 90.0f, std::cos(a) * 90.0f, -10.0f);
    // Note 6 starts at about (90, 0, -10), heads along (-22.5, 0, 10) and gets a velocity near
    // (-461, 0, 205).
    D3DXVECTOR3 heading(-m_vPosition.x * 0.25f, -m_vPosition.y * 0.25f, 10.0f);
    D3DXVec3Normalize(&heading, &heading);
    m_vVelocity = heading * 504.0f;
    m_vAcceleration = m_vVelocity * -0.8f;
    m_vAcceleration.z += 555.0f;
    m_trail.Push(m_vPosition, dwTime);
}

void CParticle::Integrate(std::uint32_t dwTime)
{
    if (m_bWaiting) {
        if (dwTime - m_dwSpawnTime < m_dwDelay)
            return;
        m_bWaiting = false;
    }
    if (m_bFirstUpdate) {
        // No earlier update exists to measure from: with m_dwLastUpdate still 0, the step would
        // span the whole clock.
        m_bFirstUpdate = false;
    } else {
        const float dt = static_cast<float>(dwTime - m_dwLastUpdate) * 0.001f;
        m_vVelocity += m_vAcceleration * dt;
        m_vPosition += m_vVelocity * dt;
        m_bMoved = true;
    }
    m_dwLastUpdate = dwTime;
    if (dwTime - m_dwLastSample > SAMPLE_MS) {
        m_dwLastSample = dwTime;
        m_trail.Push(m_vPosition, dwTime);
    }
}
