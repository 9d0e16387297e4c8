// The colour grading: the fade's arithmetic and the two blended quads.
#include "disk/view/ColorGrading.h"

#include "engine/render/Direct3D.h"

// Computes the fading colours and lays two of them over the finished picture. FadeColor works from
// a fixed start colour and takes only alpha from the current one, so rounding does not build up
// from step to step.
std::uint32_t FadeColor(std::uint32_t current, std::uint32_t from, std::uint32_t target, float t)
{
    std::uint32_t result = current & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((from >> shift) & 0xFFu);
        const int b = static_cast<int>((target >> shift) & 0xFFu);
        // The difference is signed so that a channel can fall: from 200 to 100 at t = 0.5 gives
        // 200 - 50 = 150.
        const int value = a + static_cast<int>(t * static_cast<float>(b - a));
        result |= static_cast<std::uint32_t>(value & 0xFF) << shift;
    }
    return result;
}

void DrawGrading(CDirect3D& d3d, std::uint32_t colorA, std::uint32_t colorB, int w, int h)
{
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    const D3DXVECTOR3 p1(0.0f, fh, 0.0f), p2(0.0f, 0.0f, 0.0f), p3(fw, fh, 0.0f), p4(fw, 0.0f, 0.0f);
    // Only the vertex colour may count.
    d3d.GetDevice()->SetTexture(0, nullptr);

    D3DRenderStateStack& rs = d3d.m_renderStates;
    rs.Push();
    rs.Set(D3DRS_ALPHABLENDENABLE, TRUE);
    rs.Set(D3DRS_ZENABLE, FALSE);
    rs.Set(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
    rs.Set(D3DRS_DESTBLEND, D3DBLEND_ONE);
    rs.Flush();
    d3d.DrawQuad(p1, p2, p3, p4, colorA);

    rs.Set(D3DRS_ALPHABLENDENABLE, TRUE);
    rs.Set(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
    rs.Set(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // With the operands reversed the quad is taken from the picture: pixel 0.5 and colour 0.2
    // leave 0.5 - 0.1 = 0.4.
    rs.Set(D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT);
    rs.Flush();
    d3d.DrawQuad(p1, p2, p3, p4, colorB);
    rs.Pop();
}
