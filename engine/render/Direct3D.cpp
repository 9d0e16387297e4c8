// CDirect3D: device creation with the HAL-to-REF fall-through, formats, Present, frame clock
// and screen-space quads.
#include "engine/render/Direct3D.h"

#include "engine/error/Error.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"

#include "win32/Time.h"

namespace {

// Line numbers that the creation messages name for each checked call.
constexpr int LINE_DISPLAY_MODE = 31;
constexpr int LINE_ADAPTER_IDENTIFIER = 32;
constexpr int LINE_CREATE_DEVICE = 49;
constexpr int LINE_DEVICE_CAPS = 53;

// Has to describe QuadVertex field for field. Direct3D fixes the order as position, diffuse
// colour, texture coordinates, whatever the order of the flags, so a changed struct needs a
// changed format.
constexpr DWORD FVF_QUAD = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// x, y, z, rhw, colour, u, v: 28 bytes.
struct QuadVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
static_assert(sizeof(QuadVertex) == 28);

// Never returns, so code after a failed check can count on the call having succeeded.
[[noreturn]] void RaiseDirect3DError(const char* call, HRESULT hRes, int line)
{
    qex::RaiseError(CDirect3D::FormatError(call, hRes, line));
}

} // namespace

CDirect3D::CDirect3D()
{
    // Only what doesn't depend on the adapter is set here; the back buffer format waits until
    // Create has read the display mode.
    m_pp.BackBufferCount = 1;
    m_pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_pp.AutoDepthStencilFormat = D3DFMT_D16;
    m_pp.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
}

// Members go in reverse order of declaration, which is the order the device needs: the
// matrix stack, the render-state stack, the sampler stacks, the stage stacks, the device
// and last the Direct3D object.
CDirect3D::~CDirect3D() = default;

CString CDirect3D::FormatError(const char* call, HRESULT hRes, int line)
{
    return CString::Format(512, "%s failed.\nError:\t\t%s (0x%08x)\nDescription:\t%s\nFile:\t\t.\\Direct3D+%d\n", call,
                           DXGetErrorString9(hRes), static_cast<unsigned>(hRes), DXGetErrorDescription9(hRes), line);
}

void CDirect3D::Create(HWND hWnd, std::uint32_t iAdapter)
{
    // Direct3DCreate9 hands over a reference already counted, so it is attached; plain assignment
    // would count it a second time and the object would never be freed.
    m_spDirect3D.Attach(Direct3DCreate9(D3D_SDK_VERSION));
    if (!m_spDirect3D)
        qex::RaiseError("Failed to create IDirect3D interface");

    m_iAdapter = iAdapter;
    HRESULT hRes = m_spDirect3D->GetAdapterDisplayMode(iAdapter, &m_dm);
    if (FAILED(hRes))
        RaiseDirect3DError("m_spDirect3D->GetAdapterDisplayMode(iAdapter, &m_dm)", hRes, LINE_DISPLAY_MODE);
    hRes = m_spDirect3D->GetAdapterIdentifier(iAdapter, 0, &m_ai);
    if (FAILED(hRes))
        RaiseDirect3DError("m_spDirect3D->GetAdapterIdentifier(iAdapter, 0, &m_ai)", hRes, LINE_ADAPTER_IDENTIFIER);

    // The back buffer takes the format of the current display mode, so this has to follow
    // GetAdapterDisplayMode and precede CreateDevice.
    m_pp.BackBufferFormat = m_dm.Format;

    struct Attempt {
        D3DDEVTYPE devType;
        DWORD behavior;
    };
    // Tried from top to bottom, and the first device that works is kept. An adapter that can't
    // process vertices in hardware fails the first two and gets the third; the reference
    // rasteriser comes last because it is very slow.
    static constexpr Attempt kAttempts[] = {
        {D3DDEVTYPE_HAL, D3DCREATE_MIXED_VERTEXPROCESSING},
        {D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
    };
    for (const Attempt& attempt : kAttempts) {
        // Stays at the type that succeeded, and IsValidFormat later asks about formats for that
        // same type.
        m_devType = attempt.devType;
        hRes = m_spDirect3D->CreateDevice(iAdapter, attempt.devType, hWnd, attempt.behavior, &m_pp,
                                          m_spDirect3DDevice.Receive());
        if (SUCCEEDED(hRes) && m_spDirect3DDevice)
            break;
        m_spDirect3DDevice.Release();
    }
    // Reached without a device even if the last call reported success but gave no pointer; E_FAIL
    // then stands in, so the message doesn't show a success code as the error.
    if (!m_spDirect3DDevice)
        RaiseDirect3DError("hRes", FAILED(hRes) ? hRes : E_FAIL, LINE_CREATE_DEVICE);

    hRes = m_spDirect3DDevice->GetDeviceCaps(&m_caps);
    if (FAILED(hRes))
        RaiseDirect3DError("m_spDirect3DDevice->GetDeviceCaps(&m_caps)", hRes, LINE_DEVICE_CAPS);

    D3DXCreateMatrixStack(0, m_spMatrixStack.Receive());

    // The state stacks are handed this object only now, when it holds a device.
    for (int n = 0; n < STAGE_COUNT; ++n) {
        m_tss[n].Capture(static_cast<std::uint32_t>(n), this);
        m_samplers[n].Capture(static_cast<std::uint32_t>(n), this);
    }
    m_renderStates.Capture(this);

    // Both times come from one reading, so the time elapsed at the start is exactly zero.
    m_dwStartTime = m_dwFrameTime = timeGetTime();
}

bool CDirect3D::IsValidFormat(DWORD usage, D3DRESOURCETYPE resourceType, D3DFORMAT format)
{
    // Before Create there is no interface to ask, and the answer is false. Afterwards it holds for
    // the adapter, device type and display format that Create settled on.
    if (!m_spDirect3D)
        return false;
    return m_spDirect3D->CheckDeviceFormat(m_iAdapter, m_devType, m_dm.Format, usage, resourceType, format) == D3D_OK;
}

HRESULT CDirect3D::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindow, const void* pDirtyRegion)
{
    if (!m_spDirect3DDevice)
        return D3DERR_INVALIDCALL;
    const HRESULT hRes = m_spDirect3DDevice->Present(pSourceRect, pDestRect, hDestWindow, pDirtyRegion);
    // Only a lost device triggers the release; any other failure is just passed on. Nothing is
    // restored here, so the caller has to watch the result and call RestoreResources once the
    // device is usable again.
    if (hRes == D3DERR_DEVICELOST)
        ReleaseResources();
    return hRes;
}

void CDirect3D::ReleaseResources()
{
    // The textures get the CDirect3D the cache is tied to, which is asked for rather than assumed
    // to be this object.
    CDirect3D* pDirect3D = g_textureCache.GetDirect3D();
    for (std::size_t i = 0; i < g_textureCache.GetCount(); ++i)
        g_textureCache.GetAt(i)->ReleaseDeviceObject(pDirect3D);
}

void CDirect3D::RestoreResources()
{
    // Walks the same cache in the same order as ReleaseResources.
    CDirect3D* pDirect3D = g_textureCache.GetDirect3D();
    for (std::size_t i = 0; i < g_textureCache.GetCount(); ++i)
        g_textureCache.GetAt(i)->RestoreDeviceObject(pDirect3D);
}

void CDirect3D::UpdateFrameTime()
{
    // The clock is read only when this is called, so everything that uses m_dwFrameTime between
    // two calls sees the same moment.
    m_dwFrameTime = timeGetTime();
}

HRESULT CDirect3D::DrawQuad(const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& p3,
                            const D3DXVECTOR3& p4, D3DCOLOR color)
{
    // With these coordinates p1 is the texture's bottom left, p2 its top left, p3 its bottom right
    // and p4 its top right.
    return DrawTexturedQuad(p1, p2, p3, p4, D3DXVECTOR2(1, 1), D3DXVECTOR2(1, 0), D3DXVECTOR2(0, 1),
                            D3DXVECTOR2(0, 0), color);
}

HRESULT CDirect3D::DrawTexturedQuad(const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& p3,
                                    const D3DXVECTOR3& p4, const D3DXVECTOR2& t1, const D3DXVECTOR2& t2,
                                    const D3DXVECTOR2& t3, const D3DXVECTOR2& t4, D3DCOLOR color)
{
    if (!m_spDirect3DDevice)
        return D3DERR_INVALIDCALL;
    // The coordinates don't pair up by number: t1 belongs to p3, t2 to p4, t3 to p1 and t4 to p2.
    // A caller that matches them by index gets the image shifted between corners.
    const QuadVertex strip[4] = {
        {p3.x, p3.y, p3.z, 1.0f, color, t1.x, t1.y},
        {p4.x, p4.y, p4.z, 1.0f, color, t2.x, t2.y},
        {p1.x, p1.y, p1.z, 1.0f, color, t3.x, t3.y},
        {p2.x, p2.y, p2.z, 1.0f, color, t4.x, t4.y},
    };
    // A vertex shader still set would take the place of the fixed pipeline these vertices are
    // meant for. Neither setting is put back afterwards, so later draws must set their own.
    m_spDirect3DDevice->SetVertexShader(nullptr);
    m_spDirect3DDevice->SetFVF(FVF_QUAD);
    return m_spDirect3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(QuadVertex));
}
