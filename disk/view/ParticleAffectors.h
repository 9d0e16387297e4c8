// What acts on the particles besides their own motion: the swirl and the drag on each
// particle, the lifetime on the whole list.
#pragma once

#include "disk/view/Particle.h"
#include "engine/app/PtrArray.h"

#include "d3dx9/D3DX9.h"

#include <cstdint>

using CParticleList = CPtrArray<CParticle>;

// Applied to each particle after its own update.
class CParticleAffector {
public:
    virtual ~CParticleAffector() = default;
    virtual void Apply(std::uint32_t dwTime, float fSeconds, CParticle& particle) = 0;
};

// Applied to the whole list after every particle's update.
class CSystemAffector {
public:
    virtual ~CSystemAffector() = default;
    virtual void Apply(std::uint32_t dwTime, float fSeconds, CParticleList& particles) = 0;
};

// Turns each particle's position, velocity and acceleration by 1.8 degrees about the z
// axis every update (as quaternions: q v q^-1 in D3DX's order of multiplication, q a roll
// of pi / 100).
class CSwirlAffector : public CParticleAffector {
public:
    CSwirlAffector();
    void Apply(std::uint32_t dwTime, float fSeconds, CParticle& particle) override;

private:
    D3DXVECTOR3 Turn(const D3DXVECTOR3& v) const;

    D3DXQUATERNION m_q;
    D3DXQUATERNION m_qInverse;
};

// Slows each particle by a constant amount a second along its direction of flight; a
// particle at rest stays at rest.
class CDragAffector : public CParticleAffector {
public:
    explicit CDragAffector(float fStrength) : m_fStrength(fStrength) {}
    void Apply(std::uint32_t dwTime, float fSeconds, CParticle& particle) override;

private:
    float m_fStrength;
};

// Removes particles older than the lifetime; the last particle takes a removed one's
// place, so the order of the others may change.
class CLifetimeAffector : public CSystemAffector {
public:
    explicit CLifetimeAffector(std::uint32_t dwLifetime) : m_dwLifetime(dwLifetime) {}
    void Apply(std::uint32_t dwTime, float fSeconds, CParticleList& particles) override;

private:
    std::uint32_t m_dwLifetime;
};
