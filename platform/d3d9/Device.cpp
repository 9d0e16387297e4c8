// Direct3D 9 stand-in: device creation, states, transforms, lights, resources and Present.
#include "d3d9/Device.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstring>

#include "d3d9/Format.h"
#include "d3d9/Hooks.h"

namespace d3d9 {
namespace {

// The device keeps Direct3D's state as plain data beside one OpenGL context and an off-screen
// framebuffer. Create checks the presentation parameters, makes the context and then the GL
// objects; Reset repeats the checks and rebuilds only the framebuffer and the default states. Most
// setters validate and store, and some raise a dirty flag in place of calling OpenGL. Bound
// textures and buffers are held by internal references, apart from those the callers count.
// Present reads the framebuffer back into memory and passes the pixels to a hook. Code that issues
// GL calls relies on the context having been made current first.
D3DMATRIX Identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Vectors are rows in Direct3D, so the product applies a first and b second: if a moves x by 2 and
// b scales by 3, x = 1 becomes 9. Swapping the arguments would give 5.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    }
    return r;
}

// Zero doubles as the answer "not supported", which Create and Reset use to refuse a depth format
// before anything is built. Only D24S8 brings stencil bits with it.
GLenum DepthFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24X8: return GL_DEPTH_COMPONENT24;
    case D3DFMT_D32: return GL_DEPTH_COMPONENT32;
    case D3DFMT_D24S8: return GL_DEPTH24_STENCIL8;
    default: return 0;
    }
}

// A stand-in never holds more than one render target, so its width and height fit in
// what OpenGL's renderbuffers take.
constexpr UINT kMaxBackBufferSize = 8192;

}  // namespace

// The output pointer is cleared first and set only at the very end, so after any failure the
// caller holds null and owns nothing. The type reported to the caller (devType) and the one that
// picks the GL renderer (glType) are passed separately and may differ.
HRESULT CDevice::Create(IDirect3D9* pD3D, UINT adapter, D3DDEVTYPE devType, D3DDEVTYPE glType, HWND hFocusWindow,
                        DWORD flags,
                        D3DPRESENT_PARAMETERS* pParams, const D3DCAPS9& caps, CDevice** ppDevice)
{
    *ppDevice = nullptr;
    // The defaults filled in below go into this copy; the caller's structure stays as it was.
    D3DPRESENT_PARAMETERS pp = *pParams;
    if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0) {
        // Windowed devices take the window's size; our windows are not measured here, so
        // a zero size has nothing to come from.
        return D3DERR_INVALIDCALL;
    }
    if (pp.BackBufferWidth > kMaxBackBufferSize || pp.BackBufferHeight > kMaxBackBufferSize)
        return D3DERR_INVALIDCALL;
    // The unknown format must be replaced before the check that follows, which would otherwise
    // refuse it.
    if (pp.BackBufferFormat == D3DFMT_UNKNOWN)
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (pp.BackBufferFormat != D3DFMT_X8R8G8B8 && pp.BackBufferFormat != D3DFMT_A8R8G8B8)
        return D3DERR_INVALIDCALL;
    // The depth format counts only when a depth buffer is asked for; without one it may hold
    // anything.
    if (pp.EnableAutoDepthStencil && DepthFormat(pp.AutoDepthStencilFormat) == 0)
        return D3DERR_INVALIDCALL;
    if (pp.BackBufferCount == 0)
        pp.BackBufferCount = 1;

    // The context comes before the device object, so when no renderer of this type exists there is
    // nothing to undo.
    auto gl = CGLContext::Create(glType);
    if (!gl)
        return D3DERR_NOTAVAILABLE;

    CDevice* device = new CDevice();
    device->m_gl = std::move(gl);
    device->m_pD3D = pD3D;
    // Keeps the parent object alive as long as the device; the destructor gives this reference
    // back.
    pD3D->AddRef();
    device->m_pp = pp;
    device->m_creation = {adapter, devType, hFocusWindow, flags};
    device->m_caps = caps;
    device->m_bSoftwareVP = (flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
    // Direct3D's default for depth testing depends on whether the device has a depth buffer, hence
    // the argument.
    device->m_states.SetDefaults(pp.EnableAutoDepthStencil != FALSE);
    device->m_view = device->m_proj = Identity();
    device->m_texMatrices.fill(Identity());
    // Every world matrix starts as identity, so reading or blending with an index that was never
    // set finds a valid matrix.
    device->m_world.assign(kMaxWorldMatrices, Identity());
    device->m_viewport = {0, 0, pp.BackBufferWidth, pp.BackBufferHeight, 0.0f, 1.0f};
    device->m_scissor = {0, 0, static_cast<LONG>(pp.BackBufferWidth), static_cast<LONG>(pp.BackBufferHeight)};
    device->m_material = {};

    // Everything from here on creates GL objects, which land in whichever context is current.
    device->MakeCurrent();
    if (!device->CreateFramebuffer()) {
        // Releasing the half-made device runs its destructor, which skips the GL objects that do
        // not exist yet and drops the parent's reference.
        device->Release();
        return D3DERR_NOTAVAILABLE;
    }
    glGenVertexArrays(1, &device->m_vao);
    // The core profile refuses to draw without a vertex array object, so this one is bound right
    // away.
    glBindVertexArray(device->m_vao);
    glGenBuffers(1, &device->m_streamVbo);
    glGenBuffers(1, &device->m_streamIbo);
    glGenBuffers(2, device->m_matrixUbo);
    for (GLuint ubo : device->m_matrixUbo) {
        glBindBuffer(GL_UNIFORM_BUFFER, ubo);
        // Storage for the full set of matrices is reserved once; with a null pointer its contents
        // stay undefined until they are written.
        glBufferData(GL_UNIFORM_BUFFER, kMaxWorldMatrices * sizeof(D3DMATRIX), nullptr, GL_DYNAMIC_DRAW);
    }
    glGenSamplers(kStageCount, device->m_samplers.data());
    // Direct3D takes a flat-shaded triangle's color from its first vertex, OpenGL by default from
    // its last.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Rows are packed without padding. With OpenGL's default alignment of 4, a row of three 16-bit
    // pixels would be read as 8 bytes where it has 6, and the image would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    *ppDevice = device;
    return D3D_OK;
}

// Builds the framebuffer from m_pp, which must therefore be set beforehand, with the context
// current. On failure the GL names made so far stay in the members for DestroyFramebuffer to
// delete, and no back buffer surface exists.
bool CDevice::CreateFramebuffer()
{
    glGenFramebuffers(1, &m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glGenRenderbuffers(1, &m_colorRb);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colorRb);
    // X8R8G8B8 has no alpha to blend with: destination alpha reads as 1.
    const GLenum colorFormat = m_pp.BackBufferFormat == D3DFMT_A8R8G8B8 ? GL_RGBA8 : GL_RGB8;
    glRenderbufferStorage(GL_RENDERBUFFER, colorFormat, static_cast<GLsizei>(m_pp.BackBufferWidth),
                          static_cast<GLsizei>(m_pp.BackBufferHeight));
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorRb);
    if (m_pp.EnableAutoDepthStencil) {
        const GLenum depthFormat = DepthFormat(m_pp.AutoDepthStencilFormat);
        glGenRenderbuffers(1, &m_depthRb);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthRb);
        glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, static_cast<GLsizei>(m_pp.BackBufferWidth),
                              static_cast<GLsizei>(m_pp.BackBufferHeight));
        // A format that packs depth and stencil together has to be attached to both points at
        // once; the others have depth only.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                  depthFormat == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, m_depthRb);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    m_pBackBuffer = new CSurface(this, m_pp.BackBufferWidth, m_pp.BackBufferHeight, m_pp.BackBufferFormat);
    // Direct3D starts a back buffer black.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    // One is the farthest depth, so the first thing drawn under the usual less-or-equal test
    // passes everywhere.
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | (m_depthRb ? GL_DEPTH_BUFFER_BIT : 0));
    return true;
}

// The surface is deleted outright, whatever its reference count, so pointers obtained from
// GetBackBuffer end here. Setting the names back to 0 lets the destructor or a second call run
// through without deleting anything twice.
void CDevice::DestroyFramebuffer()
{
    delete m_pBackBuffer;
    m_pBackBuffer = nullptr;
    if (m_fbo)
        glDeleteFramebuffers(1, &m_fbo);
    if (m_colorRb)
        glDeleteRenderbuffers(1, &m_colorRb);
    if (m_depthRb)
        glDeleteRenderbuffers(1, &m_depthRb);
    m_fbo = m_colorRb = m_depthRb = 0;
}

// The order matters: GL objects can be deleted only while their context is current, so the bound
// resources and the framebuffer go in this body, before the members are destroyed.
CDevice::~CDevice()
{
    MakeCurrent();
    for (CTexture*& texture : m_textures) {
        if (texture)
            texture->ReleaseInternal();
        texture = nullptr;
    }
    if (m_pStream)
        m_pStream->ReleaseInternal();
    if (m_pIndices)
        m_pIndices->ReleaseInternal();
    DestroyFramebuffer();
    if (m_vao)
        glDeleteVertexArrays(1, &m_vao);
    if (m_streamVbo)
        glDeleteBuffers(1, &m_streamVbo);
    if (m_streamIbo)
        glDeleteBuffers(1, &m_streamIbo);
    // The two buffers were generated by one call, so the first name tells whether both exist; the
    // samplers below work the same way.
    if (m_matrixUbo[0])
        glDeleteBuffers(2, m_matrixUbo);
    if (m_samplers[0])
        glDeleteSamplers(kStageCount, m_samplers.data());
    // m_programs goes next, while the context is still current; the context itself last.
    if (m_pD3D)
        m_pD3D->Release();
}

// ---- Device queries --------------------------------------------------------------------

HRESULT CDevice::TestCooperativeLevel()
{
    // The loss is looked up on every call and not stored in the device, so the device is usable
    // again as soon as the fault is taken back.
    return CurrentFaults().deviceLost ? D3DERR_DEVICELOST : D3D_OK;
}

// The caller receives a reference of its own and must release it.
HRESULT CDevice::GetDirect3D(IDirect3D9** ppD3D9)
{
    if (!ppD3D9)
        return D3DERR_INVALIDCALL;
    m_pD3D->AddRef();
    *ppD3D9 = m_pD3D;
    return D3D_OK;
}

// Answers from the copy of the caps taken at creation, unless a fault is set to make the query
// fail; a fault value that means success changes nothing.
HRESULT CDevice::GetDeviceCaps(D3DCAPS9* pCaps)
{
    if (!pCaps)
        return D3DERR_INVALIDCALL;
    const HRESULT fault = CurrentFaults().deviceCaps;
    if (FAILED(fault))
        return fault;
    *pCaps = m_caps;
    return D3D_OK;
}

// The mode is the adapter's, which need not match the size of the back buffer.
HRESULT CDevice::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* pMode)
{
    if (swapChain != 0)
        return D3DERR_INVALIDCALL;
    return m_pD3D->GetAdapterDisplayMode(m_creation.AdapterOrdinal, pMode);
}

HRESULT CDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters)
{
    if (!pParameters)
        return D3DERR_INVALIDCALL;
    *pParameters = m_creation;
    return D3D_OK;
}

// Every check is made before the old framebuffer is touched, so a refused reset leaves the device
// drawing as before. The GL context, the textures and the buffers are kept; callers do not have to
// create them again.
HRESULT CDevice::Reset(D3DPRESENT_PARAMETERS* pParams)
{
    if (!pParams || pParams->BackBufferWidth == 0 || pParams->BackBufferHeight == 0 ||
        pParams->BackBufferWidth > kMaxBackBufferSize || pParams->BackBufferHeight > kMaxBackBufferSize)
        return D3DERR_INVALIDCALL;
    if (CurrentFaults().deviceLost)
        return D3DERR_DEVICELOST;
    D3DPRESENT_PARAMETERS pp = *pParams;
    if (pp.BackBufferFormat == D3DFMT_UNKNOWN)
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    if ((pp.BackBufferFormat != D3DFMT_X8R8G8B8 && pp.BackBufferFormat != D3DFMT_A8R8G8B8) ||
        (pp.EnableAutoDepthStencil && DepthFormat(pp.AutoDepthStencilFormat) == 0))
        return D3DERR_INVALIDCALL;
    // The old framebuffer goes first, while its names are still in the members, and m_pp changes
    // before the new one is built from it.
    MakeCurrent();
    DestroyFramebuffer();
    m_pp = pp;
    if (!CreateFramebuffer())
        return D3DERR_NOTAVAILABLE;
    // A reset device is a new device as far as states go.
    m_states.SetDefaults(pp.EnableAutoDepthStencil != FALSE);
    m_viewport = {0, 0, pp.BackBufferWidth, pp.BackBufferHeight, 0.0f, 1.0f};
    m_scissor = {0, 0, static_cast<LONG>(pp.BackBufferWidth), static_cast<LONG>(pp.BackBufferHeight)};
    m_bSamplersDirty = true;
    // A scene left open by the abandoned frame is dropped here; otherwise the next BeginScene
    // would be refused.
    m_bInScene = false;
    return D3D_OK;
}

// ---- Present and the back buffer ------------------------------------------------------

void CDevice::ReadBackBuffer(std::uint8_t* pDest, UINT pitch)
{
    // The destination needs pitch times height bytes. Clear uses Direct3D's y as OpenGL's without
    // turning it over, so the framebuffer's row 0 is the picture's top and the rows come out top
    // first, with no flip.
    MakeCurrent();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL counts the row length in pixels and these are four bytes each: a pitch of 2560 bytes
    // is 640 pixels. The pitch must therefore be a multiple of 4.
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch / 4));
    glReadPixels(0, 0, static_cast<GLsizei>(m_pp.BackBufferWidth), static_cast<GLsizei>(m_pp.BackBufferHeight),
                 GL_BGRA, GL_UNSIGNED_BYTE, pDest);
    // Zero means "as wide as the area read"; left as it was, this setting would space out the rows
    // of any later read.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

// Paces frames by sleeping until the time kept in m_nextRefresh, which each call moves on by one
// refresh period.
void CDevice::WaitForRefresh()
{
    // Interval one (and the default) shows at most one frame per refresh of the display,
    // as a waiting Present does on a real device; immediate presentation does not wait.
    if (m_pp.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE)
        return;
    const auto period = std::chrono::microseconds(1000000 / kDisplayRefreshHz);
    auto now = std::chrono::steady_clock::now();
    if (now < m_nextRefresh) {
        std::this_thread::sleep_until(m_nextRefresh);
        // The planned time counts, not the moment the thread woke. With a period of 16 ms, a frame
        // due at 100 that wakes at 102 puts the next at 116, not 118, so oversleeping does not add
        // up.
        now = m_nextRefresh;
    }
    // A late frame starts a new cadence instead of rushing to catch up.
    m_nextRefresh = now + period;
}

// Fails while the device is lost or a scene is open, before any waiting is done.
HRESULT CDevice::Present(const RECT*, const RECT*, HWND hDestWindowOverride, const void*)
{
    if (CurrentFaults().deviceLost)
        return D3DERR_DEVICELOST;
    if (m_bInScene)
        return D3DERR_INVALIDCALL;
    // The wait comes before the hook is looked for, so a program runs at the same pace whether or
    // not anything shows its frames.
    WaitForRefresh();
    if (!HasPresentHook())
        return D3D_OK;
    const UINT pitch = m_pp.BackBufferWidth * 4;
    // The buffer is a member so that frames of one size reuse its memory. The next Present
    // overwrites it, so a hook that needs the pixels for longer has to copy them.
    m_presentBuffer.resize(static_cast<std::size_t>(pitch) * m_pp.BackBufferHeight);
    ReadBackBuffer(m_presentBuffer.data(), pitch);
    // The window named in the call wins, then the device window of the presentation parameters,
    // then the focus window given at creation.
    HWND window = hDestWindowOverride ? hDestWindowOverride
                  : m_pp.hDeviceWindow ? m_pp.hDeviceWindow
                                       : m_creation.hFocusWindow;
    CallPresentHook(window, m_presentBuffer.data(), static_cast<int>(m_pp.BackBufferWidth),
                    static_cast<int>(m_pp.BackBufferHeight), static_cast<int>(pitch));
    return D3D_OK;
}

// Only buffer 0 of swap chain 0 exists for callers, whatever back buffer count was asked for.
HRESULT CDevice::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE, IDirect3DSurface9** ppBackBuffer)
{
    if (!ppBackBuffer || swapChain != 0 || backBuffer != 0)
        return D3DERR_INVALIDCALL;
    m_pBackBuffer->AddRef();
    *ppBackBuffer = m_pBackBuffer;
    return D3D_OK;
}

HRESULT CDevice::GetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9** ppRenderTarget)
{
    if (!ppRenderTarget)
        return D3DERR_INVALIDCALL;
    if (renderTargetIndex != 0) {
        *ppRenderTarget = nullptr;
        return D3DERR_NOTFOUND;
    }
    // The back buffer is the only render target, so the reference rules are those of
    // GetBackBuffer.
    return GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, ppRenderTarget);
}

HRESULT CDevice::GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface)
{
    auto* source = static_cast<CSurface*>(pRenderTarget);
    auto* dest = static_cast<CSurface*>(pDestSurface);
    // Only this device's own back buffer can be read, because ReadBackBuffer always reads m_fbo
    // and takes no surface.
    if (!source || !dest || source->GetKind() != CSurface::Kind::BackBuffer || source->Device() != this)
        return D3DERR_INVALIDCALL;
    CImage* image = dest->Image();
    // The sizes must be equal because nothing is scaled or clipped, and the format must have four
    // bytes per pixel because that is what ReadBackBuffer writes.
    if (!image || dest->Pool() != D3DPOOL_SYSTEMMEM || dest->Width() != source->Width() ||
        dest->Height() != source->Height() ||
        (dest->Format() != D3DFMT_X8R8G8B8 && dest->Format() != D3DFMT_A8R8G8B8))
        return D3DERR_INVALIDCALL;
    ReadBackBuffer(image->bits.data(), image->pitch);
    return D3D_OK;
}

// ---- Resources -------------------------------------------------------------------------

HRESULT CDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                               IDirect3DTexture9** ppTexture, HANDLE*)
{
    if (!ppTexture)
        return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    // A separate pointer is needed because a CTexture** does not convert to an
    // IDirect3DTexture9**, though the pointers themselves do.
    CTexture* texture = nullptr;
    const HRESULT hr = CTexture::Create(this, width, height, levels, usage, format, pool, &texture);
    if (SUCCEEDED(hr))
        *ppTexture = texture;
    return hr;
}

// Refuses empty buffers and those above 0x10000000 bytes, which is 256 MiB. The shared handle is
// ignored.
HRESULT CDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                    IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE*)
{
    if (!ppVertexBuffer || length == 0 || length > 0x10000000u || pool == D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    *ppVertexBuffer = new CVertexBuffer(this, length, usage, fvf, pool);
    return D3D_OK;
}

// Has the same limits as a vertex buffer; in addition the format must be one of the two index
// sizes.
HRESULT CDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE*)
{
    if (!ppIndexBuffer || length == 0 || length > 0x10000000u || pool == D3DPOOL_SCRATCH ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    *ppIndexBuffer = new CIndexBuffer(this, length, usage, format, pool);
    return D3D_OK;
}

HRESULT CDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                             IDirect3DSurface9** ppSurface, HANDLE*)
{
    if (!ppSurface)
        return D3DERR_INVALIDCALL;
    *ppSurface = nullptr;
    // The managed pool is refused for plain surfaces, as are formats without a known pixel size
    // and dimensions for which ImageBytes gives 0.
    if (width == 0 || height == 0 || pool == D3DPOOL_MANAGED || GetFormatInfo(format).bytesPerPixel == 0 ||
        ImageBytes(format, width, height) == 0)
        return D3DERR_INVALIDCALL;
    *ppSurface = CSurface::CreatePlain(this, width, height, format, pool);
    return D3D_OK;
}

namespace {

// Right and bottom are exclusive, so 0 to 64 is valid in an image 64 wide, while an empty or
// reversed rectangle is not. The tests for negative values come first: once left is at least 0 and
// right is larger, the cast to unsigned cannot turn a negative number into a huge one.
bool ValidRect(const RECT& r, UINT width, UINT height)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<UINT>(r.right) <= width && static_cast<UINT>(r.bottom) <= height;
}

// Copies row by row because the two images may have different pitches. Nothing is checked here:
// both images must share one format, and the caller must have tested both rectangles.
void CopyRect(const CImage& src, const RECT& r, CImage& dst, LONG dx, LONG dy)
{
    const UINT bpp = GetFormatInfo(src.format).bytesPerPixel;
    const std::size_t rowBytes = static_cast<std::size_t>(r.right - r.left) * bpp;
    for (LONG y = r.top; y < r.bottom; ++y) {
        // The offset is widened before multiplying. With a pitch of 256 and four bytes per pixel,
        // row 3 from column 2 starts at byte 776.
        const std::uint8_t* s = src.bits.data() + static_cast<std::size_t>(y) * src.pitch +
                                static_cast<std::size_t>(r.left) * bpp;
        std::uint8_t* d = dst.bits.data() + static_cast<std::size_t>(dy + (y - r.top)) * dst.pitch +
                          static_cast<std::size_t>(dx) * bpp;
        std::memcpy(d, s, rowBytes);
    }
}

}  // namespace

HRESULT CDevice::UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                               IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint)
{
    auto* source = static_cast<CSurface*>(pSourceSurface);
    auto* dest = static_cast<CSurface*>(pDestinationSurface);
    if (!source || !dest || source->Pool() != D3DPOOL_SYSTEMMEM || dest->Pool() != D3DPOOL_DEFAULT ||
        source->Format() != dest->Format() || !source->Image() || !dest->Image())
        return D3DERR_INVALIDCALL;
    RECT r = pSourceRect ? *pSourceRect
                         : RECT{0, 0, static_cast<LONG>(source->Width()), static_cast<LONG>(source->Height())};
    if (!ValidRect(r, source->Width(), source->Height()))
        return D3DERR_INVALIDCALL;
    const POINT p = pDestPoint ? *pDestPoint : POINT{0, 0};
    // The target has the source rectangle's size moved to the destination point, so a copy that
    // would stick out over an edge is refused, not clipped.
    const RECT target{p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
    if (!ValidRect(target, dest->Width(), dest->Height()))
        return D3DERR_INVALIDCALL;
    CopyRect(*source->Image(), r, *dest->Image(), p.x, p.y);
    // Comes after the copy because it works on the image that the copy has just changed.
    dest->Commit();
    return D3D_OK;
}

// Copies a whole texture from system memory to the default pool. The smallest levels are matched
// up: a source of sizes 64, 32, 16 and 8 with a destination of 16 and 8 skips two levels.
HRESULT CDevice::UpdateTexture(IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture)
{
    auto* source = static_cast<CTexture*>(pSourceTexture);
    auto* dest = static_cast<CTexture*>(pDestinationTexture);
    if (!source || !dest || source->GetType() != D3DRTYPE_TEXTURE || dest->GetType() != D3DRTYPE_TEXTURE ||
        source->Pool() != D3DPOOL_SYSTEMMEM || dest->Pool() != D3DPOOL_DEFAULT || source->Format() != dest->Format() ||
        source->GetLevelCount() < dest->GetLevelCount())
        return D3DERR_INVALIDCALL;
    // The source may have more levels: its levels are matched to the destination's by size.
    const UINT skip = source->GetLevelCount() - dest->GetLevelCount();
    // All sizes are compared before anything is copied, so a mismatch at a later level leaves the
    // destination untouched.
    for (UINT level = 0; level < dest->GetLevelCount(); ++level) {
        const CImage& s = source->Level(level + skip);
        CImage& d = dest->Level(level);
        if (s.width != d.width || s.height != d.height)
            return D3DERR_INVALIDCALL;
    }
    for (UINT level = 0; level < dest->GetLevelCount(); ++level) {
        // Format and size are equal by now, so the pixels can be taken over whole before the level
        // is uploaded.
        dest->Level(level).bits = source->Level(level + skip).bits;
        dest->UploadLevel(level);
    }
    return D3D_OK;
}

// ---- Scene and clear -------------------------------------------------------------------

HRESULT CDevice::BeginScene()
{
    // Scenes do not nest. The flag also blocks Present until EndScene clears it.
    if (m_bInScene)
        return D3DERR_INVALIDCALL;
    m_bInScene = true;
    // The scene's draws trust what is current from here on.
    MakeCurrent();
    return D3D_OK;
}

HRESULT CDevice::EndScene()
{
    if (!m_bInScene)
        return D3DERR_INVALIDCALL;
    m_bInScene = false;
    MakeCurrent();
    // Sends the queued commands to the driver without waiting for them; showing the frame is left
    // to Present.
    glFlush();
    return D3D_OK;
}

HRESULT CDevice::Clear(DWORD count, const D3DRECT* pRects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    // A count and a rectangle list must come together or not at all.
    if ((count != 0) != (pRects != nullptr))
        return D3DERR_INVALIDCALL;
    // Asking to clear depth or stencil that the device does not have fails the whole call, so the
    // color is not cleared either.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_depthRb)
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && m_pp.AutoDepthStencilFormat != D3DFMT_D24S8)
        return D3DERR_INVALIDCALL;
    if (!(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    // OpenGL's clear obeys the write masks, and a previous draw may have closed them; without this
    // a clear could leave color or depth standing.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    // The masks opened above and the scissor set below no longer match the stored render states,
    // so those have to be applied again before the next draw.
    m_bRenderStatesDirty = true;
    // The color is packed as alpha, red, green, blue from the top byte down: 0xFF204080 gives red
    // 32/255, green 64/255, blue 128/255 and alpha 1.
    glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                 ((color >> 24) & 0xFF) / 255.0f);
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    glClearStencil(static_cast<GLint>(stencil & 0xFF));
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET)
        mask |= GL_COLOR_BUFFER_BIT;
    if (flags & D3DCLEAR_ZBUFFER)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (flags & D3DCLEAR_STENCIL)
        mask |= GL_STENCIL_BUFFER_BIT;
    // Clear covers the viewport, or the given rectangles inside it.
    const LONG vx0 = static_cast<LONG>(m_viewport.X);
    const LONG vy0 = static_cast<LONG>(m_viewport.Y);
    const LONG vx1 = vx0 + static_cast<LONG>(m_viewport.Width);
    const LONG vy1 = vy0 + static_cast<LONG>(m_viewport.Height);
    // The viewport does not limit a clear in OpenGL, only the scissor does, so each area is set as
    // a scissor rectangle.
    glEnable(GL_SCISSOR_TEST);
    // Cuts the rectangle to the viewport: x from 50 to 150 against a viewport from 100 to 300
    // clears 100 to 150. If nothing is left it returns early, since a negative width or height
    // would be a GL error.
    auto clearRect = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
        x0 = std::max(x0, vx0);
        y0 = std::max(y0, vy0);
        x1 = std::min(x1, vx1);
        y1 = std::min(y1, vy1);
        if (x0 >= x1 || y0 >= y1)
            return;
        glScissor(x0, y0, x1 - x0, y1 - y0);
        glClear(mask);
    };
    if (count == 0) {
        clearRect(vx0, vy0, vx1, vy1);
    } else {
        for (DWORD i = 0; i < count; ++i)
            clearRect(pRects[i].x1, pRects[i].y1, pRects[i].x2, pRects[i].y2);
    }
    return D3D_OK;
}

// ---- Transforms, viewport, material, lights -------------------------------------------

HRESULT CDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* pMatrix)
{
    if (!pMatrix)
        return D3DERR_INVALIDCALL;
    // World matrices are numbered upwards from D3DTS_WORLD, past the named enum values, so the
    // ranges are compared as plain numbers.
    const DWORD s = state;
    if (s == D3DTS_VIEW) {
        m_view = *pMatrix;
    } else if (s == D3DTS_PROJECTION) {
        m_proj = *pMatrix;
    } else if (s >= D3DTS_TEXTURE0 && s <= D3DTS_TEXTURE7) {
        m_texMatrices[s - D3DTS_TEXTURE0] = *pMatrix;
        // Leaves before the dirty flag is raised: texture matrices are kept so that GetTransform
        // can return them, but texture transforms are not emulated.
        return D3D_OK;
    } else if (s >= D3DTS_WORLD && s < D3DTS_WORLD + kMaxWorldMatrices) {
        const int index = static_cast<int>(s - D3DTS_WORLD);
        m_world[static_cast<std::size_t>(index)] = *pMatrix;
        // Holds the highest world index set so far plus one: after indices 0 and 5 it is 6.
        // Setting a lower index later does not shrink it.
        m_worldUsed = std::max(m_worldUsed, index + 1);
    } else {
        return D3DERR_INVALIDCALL;
    }
    m_bMatricesDirty = true;
    return D3D_OK;
}

// Accepts the same states as SetTransform; an unknown one fails and leaves the output as it was.
HRESULT CDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* pMatrix)
{
    if (!pMatrix)
        return D3DERR_INVALIDCALL;
    const DWORD s = state;
    if (s == D3DTS_VIEW)
        *pMatrix = m_view;
    else if (s == D3DTS_PROJECTION)
        *pMatrix = m_proj;
    else if (s >= D3DTS_TEXTURE0 && s <= D3DTS_TEXTURE7)
        *pMatrix = m_texMatrices[s - D3DTS_TEXTURE0];
    else if (s >= D3DTS_WORLD && s < D3DTS_WORLD + kMaxWorldMatrices)
        *pMatrix = m_world[s - D3DTS_WORLD];
    else
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT CDevice::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* pMatrix)
{
    D3DMATRIX current;
    // Reading the current matrix also checks the state, so an unknown one is refused before
    // anything is multiplied.
    if (!pMatrix || FAILED(GetTransform(state, &current)))
        return D3DERR_INVALIDCALL;
    // The new matrix goes on the left, which with row vectors means it acts before the one already
    // set.
    const D3DMATRIX product = Multiply(*pMatrix, current);
    // Stores through SetTransform, so the dirty flag and the count of world matrices in use are
    // kept up as for a direct set.
    return SetTransform(state, &product);
}

HRESULT CDevice::SetViewport(const D3DVIEWPORT9* pViewport)
{
    // The sums are made in 64 bits: X = 0xFFFFFFFF with a width of 2 would wrap to 1 in 32 bits
    // and seem to fit. The depth tests are written as negated ranges so that a NaN, which fails
    // every comparison, is refused too.
    if (!pViewport || pViewport->Width == 0 || pViewport->Height == 0 ||
        static_cast<std::uint64_t>(pViewport->X) + pViewport->Width > m_pp.BackBufferWidth ||
        static_cast<std::uint64_t>(pViewport->Y) + pViewport->Height > m_pp.BackBufferHeight ||
        !(pViewport->MinZ >= 0.0f && pViewport->MinZ <= 1.0f) || !(pViewport->MaxZ >= 0.0f && pViewport->MaxZ <= 1.0f))
        return D3DERR_INVALIDCALL;
    m_viewport = *pViewport;
    return D3D_OK;
}

HRESULT CDevice::GetViewport(D3DVIEWPORT9* pViewport)
{
    if (!pViewport)
        return D3DERR_INVALIDCALL;
    *pViewport = m_viewport;
    return D3D_OK;
}

HRESULT CDevice::SetMaterial(const D3DMATERIAL9* pMaterial)
{
    if (!pMaterial)
        return D3DERR_INVALIDCALL;
    m_material = *pMaterial;
    return D3D_OK;
}

HRESULT CDevice::GetMaterial(D3DMATERIAL9* pMaterial)
{
    if (!pMaterial)
        return D3DERR_INVALIDCALL;
    *pMaterial = m_material;
    return D3D_OK;
}

HRESULT CDevice::SetLight(DWORD index, const D3DLIGHT9* pLight)
{
    if (!pLight || pLight->Type < D3DLIGHT_POINT || pLight->Type > D3DLIGHT_DIRECTIONAL || pLight->Range < 0.0f)
        return D3DERR_INVALIDCALL;
    // Replacing a light keeps its enabled flag; a light set for the first time starts disabled and
    // needs LightEnable.
    auto it = m_lights.find(index);
    if (it == m_lights.end())
        m_lights.emplace(index, CLightSlot{*pLight, false});
    else
        it->second.light = *pLight;
    return D3D_OK;
}

HRESULT CDevice::GetLight(DWORD index, D3DLIGHT9* pLight)
{
    auto it = m_lights.find(index);
    // An index that was neither set nor enabled has no light to report and is an error, not a
    // default.
    if (!pLight || it == m_lights.end())
        return D3DERR_INVALIDCALL;
    *pLight = it->second.light;
    return D3D_OK;
}

HRESULT CDevice::LightEnable(DWORD index, BOOL enable)
{
    // The slot is created even when the call disables the light, so GetLight succeeds for this
    // index afterwards.
    auto it = m_lights.find(index);
    if (it == m_lights.end()) {
        // Enabling a light that was never set gives it the default light: white,
        // directional, pointing along +z.
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        light.Direction = {0.0f, 0.0f, 1.0f};
        it = m_lights.emplace(index, CLightSlot{light, false}).first;
    }
    it->second.bEnabled = enable != FALSE;
    return D3D_OK;
}

HRESULT CDevice::GetLightEnable(DWORD index, BOOL* pEnable)
{
    auto it = m_lights.find(index);
    if (!pEnable || it == m_lights.end())
        return D3DERR_INVALIDCALL;
    // Direct3D reports an enabled light with a nonzero value, not necessarily TRUE.
    *pEnable = it->second.bEnabled ? 128 : FALSE;
    return D3D_OK;
}

// ---- States ----------------------------------------------------------------------------

HRESULT CDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // This test is what keeps the index inside the table. The value itself is stored unchecked,
    // and no GL call is made here.
    if (!IsRenderStateId(state))
        return D3DERR_INVALIDCALL;
    m_states.render[state] = value;
    m_bRenderStatesDirty = true;
    return D3D_OK;
}

HRESULT CDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* pValue)
{
    if (!pValue || !IsRenderStateId(state))
        return D3DERR_INVALIDCALL;
    *pValue = m_states.render[state];
    return D3D_OK;
}

HRESULT CDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** ppTexture)
{
    if (!ppTexture || stage >= kStageCount)
        return D3DERR_INVALIDCALL;
    *ppTexture = m_textures[stage];
    // The reference is for the caller, on top of the internal one that keeps the texture bound.
    if (*ppTexture)
        (*ppTexture)->AddRef();
    return D3D_OK;
}

HRESULT CDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* pTexture)
{
    if (stage >= kStageCount)
        return D3DERR_INVALIDCALL;
    auto* texture = static_cast<CTexture*>(pTexture);
    // System-memory textures cannot be drawn with; they serve as sources for UpdateTexture. A
    // texture of another device is refused as well.
    if (texture && (texture->GetType() != D3DRTYPE_TEXTURE || texture->Device() != this ||
                    texture->Pool() == D3DPOOL_SYSTEMMEM))
        return D3DERR_INVALIDCALL;
    // The new reference is taken before the old one is dropped. When the same texture is bound
    // again and the stage holds its last reference, the other order would destroy it in between.
    if (texture)
        texture->AddInternalRef();
    if (m_textures[stage])
        m_textures[stage]->ReleaseInternal();
    m_textures[stage] = texture;
    return D3D_OK;
}

HRESULT CDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* pValue)
{
    if (!pValue || stage >= kStageCount || !IsStageStateId(type))
        return D3DERR_INVALIDCALL;
    *pValue = m_states.stage[stage][type];
    return D3D_OK;
}

HRESULT CDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (stage >= kStageCount || !IsStageStateId(type))
        return D3DERR_INVALIDCALL;
    m_states.stage[stage][type] = value;
    return D3D_OK;
}

HRESULT CDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* pValue)
{
    // Sampler numbers are mapped to table slots, and a negative slot means there is no such
    // sampler.
    const int slot = SamplerSlot(sampler);
    if (!pValue || slot < 0 || !IsSamplerStateId(type))
        return D3DERR_INVALIDCALL;
    *pValue = m_states.sampler[static_cast<std::size_t>(slot)][type];
    return D3D_OK;
}

HRESULT CDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    const int slot = SamplerSlot(sampler);
    if (slot < 0 || !IsSamplerStateId(type))
        return D3DERR_INVALIDCALL;
    m_states.sampler[static_cast<std::size_t>(slot)][type] = value;
    // The GL sampler objects are not touched here; the flag records that they no longer match the
    // table.
    m_bSamplersDirty = true;
    return D3D_OK;
}

HRESULT CDevice::SetScissorRect(const RECT* pRect)
{
    if (!pRect)
        return D3DERR_INVALIDCALL;
    m_scissor = *pRect;
    // The rectangle shares the render states' flag, which Clear also raises when it moves OpenGL's
    // scissor for its own use.
    m_bRenderStatesDirty = true;
    return D3D_OK;
}

HRESULT CDevice::GetScissorRect(RECT* pRect)
{
    if (!pRect)
        return D3DERR_INVALIDCALL;
    *pRect = m_scissor;
    return D3D_OK;
}

HRESULT CDevice::SetSoftwareVertexProcessing(BOOL software)
{
    // Only mixed-processing devices may switch; the others keep what they were made with.
    const BOOL requested = software ? TRUE : FALSE;
    // Asking for the mode already in use succeeds on every device. Both sides are TRUE or FALSE by
    // now, so a caller's 2 compares equal to TRUE.
    if (requested != m_bSoftwareVP && !(m_creation.BehaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING))
        return D3DERR_INVALIDCALL;
    m_bSoftwareVP = software ? TRUE : FALSE;
    return D3D_OK;
}

BOOL CDevice::GetSoftwareVertexProcessing() { return m_bSoftwareVP; }

// Any vertex format is accepted here and stored as it is.
HRESULT CDevice::SetFVF(DWORD fvf)
{
    m_fvf = fvf;
    return D3D_OK;
}

HRESULT CDevice::GetFVF(DWORD* pFVF)
{
    if (!pFVF)
        return D3DERR_INVALIDCALL;
    *pFVF = m_fvf;
    return D3D_OK;
}

HRESULT CDevice::SetVertexShader(IDirect3DVertexShader9* pShader)
{
    // Programmable shaders are not emulated: only "no shader" is accepted.
    return pShader ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT CDevice::SetPixelShader(IDirect3DPixelShader9* pShader)
{
    return pShader ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT CDevice::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* pStreamData, UINT offsetInBytes,
                                 UINT stride)
{
    if (streamNumber != 0)
        return D3DERR_INVALIDCALL;
    auto* buffer = static_cast<CVertexBuffer*>(pStreamData);
    // As with textures, the new buffer is referenced before the old one is let go, so binding the
    // same buffer again cannot destroy it. Null unbinds the stream.
    if (buffer)
        buffer->AddInternalRef();
    if (m_pStream)
        m_pStream->ReleaseInternal();
    m_pStream = buffer;
    // Offset and stride are stored without comparing them with the buffer's length.
    m_streamOffset = offsetInBytes;
    m_streamStride = stride;
    return D3D_OK;
}

HRESULT CDevice::SetIndices(IDirect3DIndexBuffer9* pIndexData)
{
    auto* buffer = static_cast<CIndexBuffer*>(pIndexData);
    // Takes the new reference first, for the same reason as the vertex stream; null leaves the
    // device without indices.
    if (buffer)
        buffer->AddInternalRef();
    if (m_pIndices)
        m_pIndices->ReleaseInternal();
    m_pIndices = buffer;
    return D3D_OK;
}

}  // namespace d3d9
