// CDirect3D::API2D: binding to a device, the edge ramp, Begin and End, the clip rectangle,
// and the attached shapes' and fonts' records.
#include "engine/render/API2D.h"

#include "engine/error/Error.h"
#include "engine/render/Font.h"
#include "engine/render/GlyphPage.h"
#include "engine/render/Shape.h"

#include <algorithm>
#include <cstring>

// {D7B71EE2-0F0D-11CF-0160-C739CAC2C835}
const GUID CDirect3D::API2D::QUIRK_DEVICE = {0xD7B71EE2, 0x0F0D, 0x11CF, {0x01, 0x60, 0xC7, 0x39, 0xCA, 0xC2, 0xC8, 0x35}};

// Starts unbound: m_pDevice is null, so Begin fails its check until SetDirect3D has run.
CDirect3D::API2D::API2D() = default;

CDirect3D::API2D::~API2D()
{
    // Shapes and fonts can outlive this interface and point back to it. Clearing those pointers
    // keeps a later attach elsewhere from calling DetachShape or DetachFont on a destroyed object.
    for (CShapeRecord& record : m_shapes) {
        if (record.pShape) {
            record.pShape->m_pAPI = nullptr;
            record.pShape->m_iIndex = -1;
        }
    }
    m_shapes.clear();
    for (std::unique_ptr<CGlyphPage>& page : m_pages) {
        if (page && page->GetFont()) {
            page->GetFont()->m_pAPI = nullptr;
            page->GetFont()->m_iPageIndex = -1;
        }
    }
    m_pages.clear();
    m_spEdgeTexture.Release();
    // Dropped last, because the edge texture released above was created on this object's device.
    m_spDirect3D.Reset();
}

void CDirect3D::API2D::SetDirect3D(CDirect3D* pDirect3D)
{
    QEX_VERIFY(pDirect3D != nullptr && pDirect3D->GetDevice() != nullptr);
    m_spDirect3D = pDirect3D;
    // A plain pointer that holds no reference of its own; m_spDirect3D is what keeps the device
    // usable.
    m_pDevice = pDirect3D->GetDevice();

    m_fmtFont = m_spDirect3D->IsValidFormat(0, D3DRTYPE_TEXTURE, D3DFMT_A8) ? D3DFMT_A8 : D3DFMT_A8R8G8B8;
    if (!m_spDirect3D->IsValidFormat(0, D3DRTYPE_TEXTURE, m_fmtFont))
        qex::RaiseError("VERIFY(m_spDirect3D->IsValidFormat(0, D3DRTYPE_TEXTURE, m_fmtFont)) failed.\n\n"
                        "Couldn't find a texture format to use.");

    m_bDeviceQuirk = m_spDirect3D->GetAdapterIdentifier().DeviceIdentifier == QUIRK_DEVICE;
    // Comes last because it needs both m_pDevice and the format chosen above.
    CreateEdgeTexture();
}

void CDirect3D::API2D::CreateEdgeTexture()
{
    m_spEdgeTexture.Release();
    // A plain texture in the default pool can't be locked, so the ramp is written to a system
    // memory copy and transferred with UpdateTexture.
    qex::CComPtr<IDirect3DTexture9> staging;
    if (FAILED(m_pDevice->CreateTexture(EDGE_SIZE, EDGE_SIZE, 1, 0, m_fmtFont, D3DPOOL_SYSTEMMEM, staging.Receive(),
                                        nullptr)) ||
        FAILED(m_pDevice->CreateTexture(EDGE_SIZE, EDGE_SIZE, 1, 0, m_fmtFont, D3DPOOL_DEFAULT,
                                        m_spEdgeTexture.Receive(), nullptr)))
        return;
    D3DLOCKED_RECT locked{};
    const int texel = m_fmtFont == D3DFMT_A8 ? 1 : 4;
    // A row needs 64 bytes in A8 or 256 in A8R8G8B8. The driver may pad rows, so the loop steps by
    // Pitch and not by that width.
    if (FAILED(staging->LockRect(0, &locked, nullptr, 0)) || !locked.pBits || locked.Pitch < EDGE_SIZE * texel)
        return;
    for (int y = 0; y < EDGE_SIZE; ++y) {
        auto* row = static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch;
        for (int j = 0; j < EDGE_SIZE; ++j) {
            // 0, 8, ..., 248, 248, ..., 8, 0: transparent at u 0 and 1, nearly opaque at 0.5.
            const auto alpha = static_cast<std::uint8_t>(j < EDGE_SIZE / 2 ? 8 * j : 8 * (EDGE_SIZE - 1 - j));
            if (m_fmtFont == D3DFMT_A8) {
                row[j] = alpha;
            } else {
                // Column 4 has alpha 32 and becomes 0x20FFFFFF. The white is not seen under the
                // stage set in Begin, which takes colour from the vertices.
                const std::uint32_t white = static_cast<std::uint32_t>(alpha) << 24 | 0x00FFFFFFu;
                std::memcpy(row + static_cast<std::size_t>(j) * 4, &white, 4);
            }
        }
    }
    // The source must be unlocked before UpdateTexture can read it.
    staging->UnlockRect(0);
    m_pDevice->UpdateTexture(staging, m_spEdgeTexture);
}

// Each of the three state stacks is pushed before its first Set, so that End can return to the
// caller's values. The vertex shader, FVF and texture are set directly on the device and are not
// restored by End.
void CDirect3D::API2D::Begin()
{
    QEX_VERIFY(m_pDevice != nullptr);
    m_pDevice->SetVertexShader(nullptr);
    m_pDevice->SetFVF(FVF_COLOR);
    // Untextured primitives rely on stage 0 having no texture: one left bound by earlier
    // drawing would shape their alpha.
    m_pDevice->SetTexture(0, nullptr);

    D3DRenderStateStack& rs = m_spDirect3D->m_renderStates;
    rs.Push();
    rs.Set(D3DRS_ALPHABLENDENABLE, TRUE);
    rs.Set(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    rs.Set(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    rs.Set(D3DRS_CULLMODE, D3DCULL_CCW);
    rs.Set(D3DRS_ZWRITEENABLE, FALSE);
    rs.Flush();

    D3DTextureStageStateStack& stage = m_spDirect3D->m_tss[0];
    stage.Push();
    stage.Set(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    stage.Set(D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // With no texture bound the texture alpha counts as 1 and the vertex alpha passes unchanged.
    // With the edge ramp, an opaque vertex at column 16 comes out with alpha 128.
    stage.Set(D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    stage.Set(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    stage.Set(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    stage.Flush();

    D3DSamplerStateStack& sampler = m_spDirect3D->m_samplers[0];
    sampler.Push();
    sampler.Set(D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    sampler.Set(D3DSAMP_MINFILTER, D3DTEXF_POINT);
    sampler.Set(D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    sampler.Flush();
}

// Removes the one level Begin pushed on each stack, so the calls must pair up. The stacks are
// separate, so the order of the three pops is free.
void CDirect3D::API2D::End()
{
    QEX_VERIFY(m_spDirect3D);
    m_spDirect3D->m_tss[0].Pop();
    m_spDirect3D->m_samplers[0].Pop();
    m_spDirect3D->m_renderStates.Pop();
}

void CDirect3D::API2D::SetClipRect(const CRect& rect)
{
    // Stored even with no device bound, so GetClipRect works early; SetDirect3D does not send the
    // stored rectangle on.
    C2DAPI::SetClipRect(rect);
    if (m_pDevice)
        m_pDevice->SetScissorRect(&rect);
}

// Texture and FVF change together, since the textured vertices carry coordinates that FVF_COLOR
// has no room for. UnbindEdgeTexture must follow before untextured drawing, or the ramp would
// scale its alpha.
void CDirect3D::API2D::BindEdgeTexture()
{
    m_pDevice->SetTexture(0, m_spEdgeTexture);
    m_pDevice->SetFVF(FVF_EDGE);
}

void CDirect3D::API2D::UnbindEdgeTexture()
{
    m_pDevice->SetTexture(0, nullptr);
    m_pDevice->SetFVF(FVF_COLOR);
}

// ---- Attached shapes and fonts ---------------------------------------------------------

void CDirect3D::API2D::AttachShape(CShape* pShape)
{
    // Must run first: it frees the shape's slot in another interface before m_pAPI and m_iIndex
    // are overwritten below.
    C2DAPI::AttachShape(pShape);
    if (pShape->m_pAPI == this)
        return;
    // Emptied slots are reused, never erased, because every attached shape stores its position.
    // After detaching slot 1 of 0, 1 and 2, the next shape takes 1 and the vector keeps its
    // length.
    auto empty = std::find_if(m_shapes.begin(), m_shapes.end(), [](const CShapeRecord& r) { return !r.pShape; });
    if (empty == m_shapes.end())
        empty = m_shapes.insert(m_shapes.end(), CShapeRecord{});
    empty->pShape = pShape;
    pShape->m_pAPI = this;
    pShape->m_iIndex = static_cast<int>(empty - m_shapes.begin());
}

void CDirect3D::API2D::DetachShape(CShape* pShape)
{
    if (!pShape || pShape->m_pAPI != this)
        return;
    const int index = pShape->m_iIndex;
    // The slot is cleared only if it really holds this shape, so a stale index can't free another
    // shape's record. The shape's own fields are reset in either case.
    if (index >= 0 && static_cast<std::size_t>(index) < m_shapes.size() && m_shapes[static_cast<std::size_t>(index)].pShape == pShape) {
        m_shapes[static_cast<std::size_t>(index)].spDeviceObject.Release();
        m_shapes[static_cast<std::size_t>(index)].pShape = nullptr;
    }
    pShape->m_pAPI = nullptr;
    pShape->m_iIndex = -1;
}

void CDirect3D::API2D::AttachFont(CFont* pFont)
{
    C2DAPI::AttachFont(pFont);
    if (pFont->m_pAPI == this)
        return;
    auto empty = std::find_if(m_pages.begin(), m_pages.end(), [](const std::unique_ptr<CGlyphPage>& p) { return !p; });
    if (empty == m_pages.end())
        empty = m_pages.insert(m_pages.end(), nullptr);
    *empty = std::make_unique<CGlyphPage>(pFont);
    // Set only once the page exists: if creating it throws, the font stays unattached and the slot
    // stays null for reuse.
    pFont->m_pAPI = this;
    pFont->m_iPageIndex = static_cast<int>(empty - m_pages.begin());
}

void CDirect3D::API2D::DetachFont(CFont* pFont)
{
    if (!pFont || pFont->m_pAPI != this)
        return;
    const int index = pFont->m_iPageIndex;
    if (index >= 0 && static_cast<std::size_t>(index) < m_pages.size() && m_pages[static_cast<std::size_t>(index)] &&
        m_pages[static_cast<std::size_t>(index)]->GetFont() == pFont) {
        CGlyphPage& page = *m_pages[static_cast<std::size_t>(index)];
        // A page still between BeginGlyphs and EndGlyphs gives back what it opened.
        if (page.m_bInGlyphs) {
            // Has to happen before the reset below, which destroys the page this code still reads.
            m_spDirect3D->m_tss[0].Pop();
            page.GetSprite()->End();
        }
        // Leaves a null entry, so the page indices held by other fonts stay right.
        m_pages[static_cast<std::size_t>(index)].reset();
    }
    pFont->m_pAPI = nullptr;
    pFont->m_iPageIndex = -1;
}

CGlyphPage* CDirect3D::API2D::GetGlyphPage(const CFont* pFont) const
{
    if (!pFont || pFont->m_pAPI != this || pFont->m_iPageIndex < 0 ||
        static_cast<std::size_t>(pFont->m_iPageIndex) >= m_pages.size())
        return nullptr;
    // m_pages keeps ownership; the pointer is good only until the font is detached or this
    // interface is destroyed.
    return m_pages[static_cast<std::size_t>(pFont->m_iPageIndex)].get();
}

std::size_t CDirect3D::API2D::GetShapeRecordCount() const
{
    // Skips emptied slots, so three attached shapes with one detached give 2 although m_shapes
    // still has 3 entries.
    return static_cast<std::size_t>(
        std::count_if(m_shapes.begin(), m_shapes.end(), [](const CShapeRecord& r) { return r.pShape != nullptr; }));
}
