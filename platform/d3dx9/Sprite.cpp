// D3DX 9 stand-in: sprites as pre-transformed textured quads drawn from client memory.
#include <vector>

#include "base/ComObject.h"
#include "d3dx9/D3DX9Sprite.h"

namespace {

// Queues textured quads between Begin and End and draws them through the device in the order they
// were queued. Begin records the device states it changes, Draw turns a source rectangle into four
// screen-space vertices, and Flush submits the queue. End flushes, then puts the recorded states
// back unless the flags said not to. Draw, Flush and End fail outside a Begin/End pair, and Begin
// fails inside one. Queued textures and the saved texture are held by reference until they are
// drawn, dropped or restored.
struct CSpriteVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
// Must describe CSpriteVertex exactly, in the same order: four position floats, the colour, then
// one pair of texture coordinates, 28 bytes in total. Changing one without the other makes the
// device misread the vertices.
constexpr DWORD kSpriteFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct CQueued {
    IDirect3DTexture9* texture;  // counted while queued
    CSpriteVertex v[4];
    // An alpha-only texture (D3DFMT_A8) has no colour: its texels shape the modulation
    // colour instead of darkening it to black.
    bool alphaOnly;
};

// One device state as it was before Begin changed it; kind selects which setter End uses, and id
// is that setter's state number.
struct CSavedState {
    enum Kind { Render, Stage, Sampler } kind;
    DWORD id;
    DWORD value;
};

class CSprite final : public base::CComObject<ID3DXSprite> {
public:
    explicit CSprite(IDirect3DDevice9* device) : m_pDevice(device)
    {
        m_pDevice->AddRef();
        D3DXMatrixIdentity(&m_transform);
    }
    ~CSprite() override
    {
        ClearQueue();
        ReleaseSavedTexture();
        m_pDevice->Release();
    }

    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override
    {
        if (!ppDevice)
            return D3DERR_INVALIDCALL;
        m_pDevice->AddRef();
        *ppDevice = m_pDevice;
        return D3D_OK;
    }
    HRESULT GetTransform(D3DXMATRIX* pTransform) override
    {
        if (!pTransform)
            return D3DERR_INVALIDCALL;
        *pTransform = m_transform;
        return D3D_OK;
    }
    HRESULT SetTransform(const D3DXMATRIX* pTransform) override
    {
        if (!pTransform)
            return D3DERR_INVALIDCALL;
        m_transform = *pTransform;
        return D3D_OK;
    }

    HRESULT Begin(DWORD flags) override
    {
        // Begin does not nest: a second one would clear the states recorded by the first, and End
        // could no longer restore them.
        if (m_bBegun)
            return D3DERR_INVALIDCALL;
        m_bBegun = true;
        m_flags = flags;
        m_saved.clear();
        m_bSavedBindings = false;
        if (!(flags & D3DXSPRITE_DONOTSAVESTATE)) {
            // The vertex format and stage 0's texture come back at End too, so that a caller
            // drawing its own primitives around the sprites finds them as it left them.
            ReleaseSavedTexture();
            m_bSavedBindings = SUCCEEDED(m_pDevice->GetFVF(&m_savedFvf)) &&
                               SUCCEEDED(m_pDevice->GetTexture(0, &m_pSavedTexture));
        }
        // Stays 0 when the caller keeps its own render states, which tells Flush to leave the
        // colour operation alone.
        m_colorOp = 0;
        if (!(flags & D3DXSPRITE_DONOTMODIFY_RENDERSTATE)) {
            const bool blend = (flags & D3DXSPRITE_ALPHABLEND) != 0;
            SetRender(D3DRS_ALPHABLENDENABLE, blend);
            if (blend) {
                SetRender(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                SetRender(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                SetRender(D3DRS_BLENDOP, D3DBLENDOP_ADD);
                // With the reference at 0 and the test at GREATER, pixels whose alpha is 0 are
                // discarded before blending.
                SetRender(D3DRS_ALPHATESTENABLE, TRUE);
                SetRender(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
                SetRender(D3DRS_ALPHAREF, 0);
            } else {
                SetRender(D3DRS_ALPHATESTENABLE, FALSE);
            }
            // Quads may be mirrored by the transform, which reverses their winding, so culling is
            // off. With depth off as well, the order of drawing decides what covers what.
            SetRender(D3DRS_CULLMODE, D3DCULL_NONE);
            SetRender(D3DRS_LIGHTING, FALSE);
            SetRender(D3DRS_ZENABLE, D3DZB_FALSE);
            SetRender(D3DRS_FILLMODE, D3DFILL_SOLID);
            SetRender(D3DRS_COLORWRITEENABLE, 0xF);
            // Texture times vertex colour, for colour and alpha alike. Flush relies on COLORARG2
            // being the diffuse colour when it switches to SELECTARG2.
            SetStage(D3DTSS_COLOROP, D3DTOP_MODULATE);
            m_colorOp = D3DTOP_MODULATE;
            SetStage(D3DTSS_COLORARG1, D3DTA_TEXTURE);
            SetStage(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            SetStage(D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            SetStage(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            SetStage(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            SetStage(D3DTSS_TEXCOORDINDEX, 0);
            SetSampler(D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
            SetSampler(D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
            SetSampler(D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            SetSampler(D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            SetSampler(D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        }
        return D3D_OK;
    }

    HRESULT Draw(IDirect3DTexture9* pTexture, const RECT* pSrcRect, const D3DXVECTOR3* pCenter,
                 const D3DXVECTOR3* pPosition, D3DCOLOR color) override
    {
        if (!m_bBegun || !pTexture)
            return D3DERR_INVALIDCALL;
        D3DSURFACE_DESC desc{};
        if (FAILED(pTexture->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0)
            return D3DERR_INVALIDCALL;
        // Without a source rectangle the whole top level is used. In a 64x32 texture, the
        // rectangle {16, 0, 32, 16} gives a 16x16 quad with u from 0.25 to 0.5 and v from 0 to
        // 0.5.
        const RECT src = pSrcRect ? *pSrcRect : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
        const float cx = pCenter ? pCenter->x : 0.0f, cy = pCenter ? pCenter->y : 0.0f, cz = pCenter ? pCenter->z : 0.0f;
        const float px = pPosition ? pPosition->x : 0.0f, py = pPosition ? pPosition->y : 0.0f,
                    pz = pPosition ? pPosition->z : 0.0f;
        const float w = static_cast<float>(src.right - src.left);
        const float h = static_cast<float>(src.bottom - src.top);
        const float u0 = src.left / static_cast<float>(desc.Width), u1 = src.right / static_cast<float>(desc.Width);
        const float v0 = src.top / static_cast<float>(desc.Height), v1 = src.bottom / static_cast<float>(desc.Height);
        CQueued q{pTexture, {}, desc.Format == D3DFMT_A8};
        // Top left, top right, bottom left, bottom right: the order a triangle strip needs for two
        // triangles sharing the diagonal.
        const float corners[4][4] = {{0, 0, u0, v0}, {w, 0, u1, v0}, {0, h, u0, v1}, {w, h, u1, v1}};
        for (int i = 0; i < 4; ++i) {
            // Subtracting the centre puts it at the origin, so rotation and scaling in the
            // transform act about that point. A 16-wide quad with centre x 8 runs from -8 to 8
            // before it is transformed.
            const D3DXVECTOR3 local(corners[i][0] - cx, corners[i][1] - cy, -cz);
            D3DXVECTOR3 p;
            D3DXVec3TransformCoord(&p, &local, &m_transform);
            // Pixel centres are on integers: the quad's edges sit half a pixel before them,
            // so that texels map onto pixels one to one.
            q.v[i] = {p.x + px - 0.5f, p.y + py - 0.5f, p.z + pz, 1.0f, color, corners[i][2], corners[i][3]};
        }
        // The queue needs its own reference because the caller may release the texture before
        // Flush draws it. ClearQueue gives it back.
        pTexture->AddRef();
        m_queue.push_back(q);
        return D3D_OK;
    }

    HRESULT Flush() override
    {
        if (!m_bBegun)
            return D3DERR_INVALIDCALL;
        if (m_queue.empty())
            return D3D_OK;
        // The vertices are already in screen space, so no vertex shader may process them.
        m_pDevice->SetVertexShader(nullptr);
        m_pDevice->SetFVF(kSpriteFvf);
        for (const CQueued& q : m_queue) {
            // Only while the sprite owns the stage states: an alpha-only texture takes its
            // colour from the vertices.
            const DWORD colorOp = q.alphaOnly ? D3DTOP_SELECTARG2 : D3DTOP_MODULATE;
            // The state is set just when the operation differs from the last one. A queue of
            // colour, alpha-only, alpha-only, colour textures needs two switches. The value from
            // before Begin is already in m_saved, so these changes need no record.
            if (m_colorOp != 0 && colorOp != m_colorOp) {
                m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, colorOp);
                m_colorOp = colorOp;
            }
            m_pDevice->SetTexture(0, q.texture);
            m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q.v, sizeof(CSpriteVertex));
        }
        // Unbinds the last sprite's texture, as the device would otherwise keep a reference to it.
        m_pDevice->SetTexture(0, nullptr);
        ClearQueue();
        return D3D_OK;
    }

    HRESULT End() override
    {
        if (!m_bBegun)
            return D3DERR_INVALIDCALL;
        // The queue has to be drawn first, while the states set by Begin are still in force.
        Flush();
        if (!(m_flags & D3DXSPRITE_DONOTSAVESTATE)) {
            // Undone in reverse, so that if a state were recorded twice, its oldest value would be
            // written last and win.
            for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
                switch (it->kind) {
                case CSavedState::Render: m_pDevice->SetRenderState(static_cast<D3DRENDERSTATETYPE>(it->id), it->value); break;
                case CSavedState::Stage:
                    m_pDevice->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(it->id), it->value);
                    break;
                case CSavedState::Sampler:
                    m_pDevice->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(it->id), it->value);
                    break;
                }
            }
            if (m_bSavedBindings) {
                m_pDevice->SetFVF(m_savedFvf);
                m_pDevice->SetTexture(0, m_pSavedTexture);
            }
        }
        // Comes after SetTexture, which gives the device its own reference; the one from
        // GetTexture is no longer needed.
        ReleaseSavedTexture();
        m_bSavedBindings = false;
        m_saved.clear();
        m_bBegun = false;
        return D3D_OK;
    }

    HRESULT OnLostDevice() override
    {
        // Quads still waiting are dropped undrawn and their textures released.
        ClearQueue();
        return D3D_OK;
    }
    HRESULT OnResetDevice() override { return D3D_OK; }

private:
    void SetRender(D3DRENDERSTATETYPE id, DWORD value)
    {
        // The old value is read before the new one is written. If the device cannot report it, the
        // state is still set but End has nothing to restore for it. SetStage and SetSampler work
        // the same way, on stage and sampler 0.
        DWORD old = 0;
        if (SUCCEEDED(m_pDevice->GetRenderState(id, &old)))
            m_saved.push_back({CSavedState::Render, id, old});
        m_pDevice->SetRenderState(id, value);
    }
    void SetStage(D3DTEXTURESTAGESTATETYPE id, DWORD value)
    {
        DWORD old = 0;
        if (SUCCEEDED(m_pDevice->GetTextureStageState(0, id, &old)))
            m_saved.push_back({CSavedState::Stage, id, old});
        m_pDevice->SetTextureStageState(0, id, value);
    }
    void SetSampler(D3DSAMPLERSTATETYPE id, DWORD value)
    {
        DWORD old = 0;
        if (SUCCEEDED(m_pDevice->GetSamplerState(0, id, &old)))
            m_saved.push_back({CSavedState::Sampler, id, old});
        m_pDevice->SetSamplerState(0, id, value);
    }
    void ReleaseSavedTexture()
    {
        if (m_pSavedTexture)
            m_pSavedTexture->Release();
        m_pSavedTexture = nullptr;
    }
    void ClearQueue()
    {
        // One release per queue entry, matching the AddRef in Draw: a texture queued three times
        // is released three times.
        for (CQueued& q : m_queue)
            q.texture->Release();
        m_queue.clear();
    }

    IDirect3DDevice9* m_pDevice;
    D3DXMATRIX m_transform;
    bool m_bBegun = false;
    DWORD m_flags = 0;
    std::vector<CSavedState> m_saved;
    std::vector<CQueued> m_queue;
    // Stage 0's colour operation while the sprite owns it; 0 when it does not.
    DWORD m_colorOp = 0;
    // Needed beside the pointer because a null texture is a valid saved binding: End must then
    // unbind stage 0, not skip it.
    bool m_bSavedBindings = false;
    DWORD m_savedFvf = 0;
    // Counted (GetTexture adds a reference) until End gives it back.
    IDirect3DBaseTexture9* m_pSavedTexture = nullptr;
};

}  // namespace

HRESULT D3DXCreateSprite(IDirect3DDevice9* pDevice, ID3DXSprite** ppSprite)
{
    if (!pDevice || !ppSprite)
        return D3DERR_INVALIDCALL;
    *ppSprite = new CSprite(pDevice);
    return D3D_OK;
}
