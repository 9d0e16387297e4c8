// The swirl, drag and lifetime affectors.
#include "disk/view/ParticleAffectors.h"


// Acts on particles after their own step. The swirl builds its rotation and the inverse once,
// here, and Turn applies them to three vectors of a particle. It turns by a fixed angle per
// update, whereas the drag scales with the seconds passed.
CSwirlAffector::CSwirlAffector()
{
    D3DXQuaternionRotationYawPitchRoll(&m_q, 0.0f, 0.0f, 0.031415928f);
    D3DXQuaternionInverse(&m_qInverse, &m_q);
}

D3DXVECTOR3 CSwirlAffector::Turn(const D3DXVECTOR3& v) const
{
    // With w = 0 the vector is a pure quaternion, so after both products x, y and z hold the
    // turned vector, its length kept.
    D3DXQUATERNION q(v.x, v.y, v.z, 0.0f);
    D3DXQuaternionMultiply(&q, &m_q, &q);
    D3DXQuaternionMultiply(&q, &q, &m_qInverse);
    return D3DXVECTOR3(q.x, q.y, q.z);
}

void CSwirlAffector::Apply(std::uint32_t, float, CParticle& particle)
{
    particle.SetPosition(Turn(particle.GetPosition()));
    particle.m_vVelocity = Turn(particle.m_vVelocity);
    particle.m_vAcceleration = Turn(particle.m_vAcceleration);
}

void CDragAffector::Apply(std::uint32_t, float fSeconds, CParticle& particle)
{
    D3DXVECTOR3& v = particle.m_vVelocity;
    // A zero velocity has no direction to brake along.
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f)
        return;
    D3DXVECTOR3 d;
    D3DXVec3Normalize(&d, &v);
    v -= d * (fSeconds * m_fStrength);
}

void CLifetimeAffector::Apply(std::uint32_t dwTime, float, CParticleList& particles)
{
    int index = 0;
    while (index < particles.GetCount()) {
        const CParticle* particle = particles.Get(index);
        // After a removal the index stays, because the former last particle now sits there and
        // needs its own check.
        if (particle && dwTime - particle->GetSpawnTime() > m_dwLifetime)
            particles.RemoveAt(index);
        else
            ++index;
    }
}
