// CIntroIris: the opening's progress and its drawing.
#include "disk/view/IntroIris.h"

#include "engine/render/Direct3D.h"
#include "engine/render/Texture.h"

float CIntroIris::Advance()
{
    m_fProgress += 0.025f;
    const float s = 3.5f - 1.0f / (m_fProgress * m_fProgress) - 3.0f;
    if (s > 0.45f)
        m_bActive = false;
    return s;
}

void CIntroIris::Draw(CDirect3D& d3d, CTexture* pGradient, float s, int w, int h)
{
    D3DRenderStateStack& rs = d3d.m_renderStates;
    D3DSamplerStateStack& sampler = d3d.m_samplers[0];
    rs.Push();
    rs.Set(D3DRS_ALPHABLENDENABLE, TRUE);
    rs.Set(D3DRS_ZENABLE, FALSE);
    rs.Set(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
    rs.Flush();
    sampler.Push();
    sampler.Set(D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    sampler.Set(D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    sampler.Flush();
    // The trails' 2D drawing left texture stage 0 selecting the vertex colour, its
    // restores only queued: without them the white quad would multiply by one.
    d3d.m_tss[0].Flush();
    IDirect3DDevice9* device = d3d.GetDevice();
    device->SetTexture(0, pGradient ? pGradient->GetTexture() : nullptr);

    const float q = 1.0f - s;
    const float fw = static_cast<float>(w);
    const float o = static_cast<float>((w - h) / 2);
    d3d.DrawTexturedQuad(D3DXVECTOR3(-0.5f, fw - 0.5f - o, 0.0f), D3DXVECTOR3(-0.5f, -0.5f - o, 0.0f),
                         D3DXVECTOR3(fw - 0.5f, fw - 0.5f - o, 0.0f), D3DXVECTOR3(fw - 0.5f, -0.5f - o, 0.0f),
                         D3DXVECTOR2(s, q), D3DXVECTOR2(s, s), D3DXVECTOR2(q, q), D3DXVECTOR2(q, s), 0xFFFFFFFFu);

    device->SetTexture(0, nullptr);
    sampler.Pop();
    rs.Pop();
}
