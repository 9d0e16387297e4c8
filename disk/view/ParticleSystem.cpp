// CParticleSystem: the frame's update of the particles.
#include "disk/view/ParticleSystem.h"

// Steps the particles by the time since the previous call. A particle passes through Integrate and
// the particle affectors before the next one starts; the system affectors follow, so the
// lifetime's removals fall outside that loop.
CParticleSystem::CParticleSystem() : m_particles(CParticleList::COMPACT_AFTER_CHANGE) {}

void CParticleSystem::Update(std::uint32_t dwTime)
{
    if (m_bFirst) {
        // With no previous time, the step would otherwise be measured from zero.
        m_dwLastTime = dwTime;
        m_bFirst = false;
        return;
    }
    const float seconds = static_cast<float>(dwTime - m_dwLastTime) * 0.001f;
    m_dwLastTime = dwTime;
    for (int i = 0; i < m_particles.GetCount(); ++i) {
        CParticle* particle = m_particles.Get(i);
        particle->Integrate(dwTime);
        for (int a = 0; a < m_particleAffectors.GetCount(); ++a)
            m_particleAffectors.Get(a)->Apply(dwTime, seconds, *particle);
    }
    for (int a = 0; a < m_systemAffectors.GetCount(); ++a)
        m_systemAffectors.Get(a)->Apply(dwTime, seconds, m_particles);
}
