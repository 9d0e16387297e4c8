// The particles' trails on screen: each trail projected point by point and drawn as one
// anti-aliased polyline, pale green at the particle, fading to transparent green along
// the trail and with the particle's age.
#pragma once

#include "disk/view/Particle.h"
#include "disk/view/ParticleAffectors.h"
#include "engine/render/API2D.h"

#include "d3dx9/D3DX9.h"

#include <cstdint>

// Byte by byte (alpha, red, green, blue): a + trunc(t x (b - a)).
std::uint32_t LerpColor(std::uint32_t a, std::uint32_t b, float t);

// The colour of trail point k of a trail of `count` samples for a particle `ageMs` old.
std::uint32_t TrailColor(std::uint32_t ageMs, int k, int count);

class CTrailDrawer {
public:
    // transform: world x view x projection x viewport, so that a point's screen position
    // is its transform divided by w. Points whose depth falls outside [minZ, maxZ] (behind
    // the eye, past the far plane, or not a number) are left out.
    CTrailDrawer(const D3DXMATRIX& transform, float fMinZ, float fMaxZ)
        : m_transform(transform), m_fMinZ(fMinZ), m_fMaxZ(fMaxZ)
    {
    }

    // Trail point 0 is the particle's position, point k the k-th newest sample, as many
    // points as samples. Returns how many points were kept; with more than one, they are
    // drawn as an open polyline of width 1 (between the 2D interface's Begin and End).
    int Draw(CDirect3D::API2D& api, const CParticle& particle, std::uint32_t dwFrameTime);

    // Every particle's trail between Begin and End.
    void DrawAll(CDirect3D::API2D& api, const CParticleList& particles, std::uint32_t dwFrameTime);

private:
    D3DXMATRIX m_transform;
    float m_fMinZ;
    float m_fMaxZ;
    D3DXVECTOR3 m_points[CTrail::CAPACITY];
    D3DCOLOR m_colors[CTrail::CAPACITY];
};
