// The particles' trails: projection, colours and polylines.
#include "disk/view/ParticleTrails.h"

#include <algorithm>
#include <cmath>

// Projects a particle's recent positions to the screen and draws them as a fading line. DrawAll
// puts all trails between one Begin and End, and Draw collects points and colours in member arrays
// that the next trail overwrites. TrailColor blends twice through LerpColor, first by age, then by
// place along the trail.
std::uint32_t LerpColor(std::uint32_t a, std::uint32_t b, float t)
{
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int from = static_cast<int>((a >> shift) & 0xFFu);
        const int to = static_cast<int>((b >> shift) & 0xFFu);
        // The cast drops the fraction towards zero: from 255 to 0 at t = 0.5 the change is -127,
        // giving 128. A t within 0 to 1 keeps the value inside its byte.
        const int value = from + static_cast<int>(t * static_cast<float>(to - from));
        result |= static_cast<std::uint32_t>(value & 0xFF) << shift;
    }
    return result;
}

std::uint32_t TrailColor(std::uint32_t ageMs, int k, int count)
{
    // The factor is 1 / 4500: at 1700 ms t is about 0.378, and the alpha at the particle is 255 -
    // 96 = 159.
    const std::uint32_t aged = LerpColor(0xFF84FFC0u, 0x0000FF00u, static_cast<float>(ageMs) * 0.00022222222f);
    return LerpColor(aged, 0x0000FF00u, static_cast<float>(k) / static_cast<float>(count));
}

int CTrailDrawer::Draw(CDirect3D::API2D& api, const CParticle& particle, std::uint32_t dwFrameTime)
{
    const CTrail& trail = particle.GetTrail();
    const int count = trail.GetCount();
    const int points = std::min(count, CTrail::CAPACITY);
    const std::uint32_t age = dwFrameTime - particle.GetSpawnTime();
    int kept = 0;
    for (int k = 0; k < points; ++k) {
        // The live position takes the place of point 0, so a full trail of ten uses samples 1 to 9
        // and leaves out the oldest.
        const D3DXVECTOR3 point = k == 0 ? particle.GetPosition() : trail.Newest(k).position;
        D3DXVECTOR4 p;
        D3DXVec3Transform(&p, &point, &m_transform);
        const D3DXVECTOR3 screen(p.x / p.w, p.y / p.w, p.z / p.w);
        // The negated form also rejects a NaN depth, as every comparison with NaN is false.
        if (!(screen.z >= m_fMinZ && screen.z <= m_fMaxZ) || !std::isfinite(screen.x) || !std::isfinite(screen.y))
            continue;
        m_points[kept] = screen;
        // Coloured by k, not by kept, so that skipped points do not shift the fade of the rest.
        m_colors[kept] = TrailColor(age, k, count);
        ++kept;
    }
    if (kept > 1)
        api.DrawColoredPolyline(m_points, kept, m_colors, false, 1.0f);
    return kept;
}

void CTrailDrawer::DrawAll(CDirect3D::API2D& api, const CParticleList& particles, std::uint32_t dwFrameTime)
{
    api.Begin();
    for (int i = 0; i < particles.GetCount(); ++i) {
        if (const CParticle* particle = particles.Get(i))
            Draw(api, *particle, dwFrameTime);
    }
    api.End();
}
