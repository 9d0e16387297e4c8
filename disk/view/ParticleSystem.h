// CParticleSystem: the live particles and what acts on them, updated once a frame on the
// user-interface thread.
#pragma once

#include "disk/view/ParticleAffectors.h"

#include <cstdint>

class CParticleSystem {
public:
    CParticleSystem();
    CParticleSystem(const CParticleSystem&) = delete;
    CParticleSystem& operator=(const CParticleSystem&) = delete;

    // Takes ownership; applied in the order added.
    void AddParticleAffector(CParticleAffector* pAffector) { m_particleAffectors.Add(pAffector); }
    void AddSystemAffector(CSystemAffector* pAffector) { m_systemAffectors.Add(pAffector); }
    // Takes ownership of a new particle, at the end of the list.
    void Add(CParticle* pParticle) { m_particles.Add(pParticle); }

    // The first call only records the time. Later ones: every particle's own update,
    // each followed by the particle affectors, then the system affectors on the list,
    // all with the seconds since the previous call.
    void Update(std::uint32_t dwTime);

    const CParticleList& GetParticles() const { return m_particles; }
    int GetCount() const { return m_particles.GetCount(); }

private:
    std::uint32_t m_dwLastTime = 0;
    bool m_bFirst = true;
    CParticleList m_particles;
    CPtrArray<CParticleAffector> m_particleAffectors;
    CPtrArray<CSystemAffector> m_systemAffectors;
};
