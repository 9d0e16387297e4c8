// Direct3D 9 stand-in: textures, surfaces and buffers, kept in memory and mirrored into OpenGL.
#include "d3d9/Resources.h"

#include <algorithm>
#include <cstring>

#include "d3d9/Device.h"
#include "d3d9/Format.h"

namespace d3d9 {

// Texture levels, plain surfaces and buffers live as bytes in memory: a lock hands out a pointer
// into them, and unlocking a texture level or a buffer sends the whole of it to OpenGL. A level
// surface forwards locks and reference counts to its texture, and a back-buffer surface counts on
// its device. GL names are created and deleted with the device's context current, so the device
// must outlive the destructors of its resources.
void DeviceAddRef(CDevice* pDevice) { pDevice->AddRef(); }
void DeviceRelease(CDevice* pDevice) { pDevice->Release(); }

// Fails and leaves the image as it was when ImageBytes gives 0: an unsupported format, an empty
// size or one above 0x7FFFFFFF bytes. Otherwise the pixels start at zero; a 5 × 3 R5G6B5 image
// gets a pitch of 12 and 36 bytes.
bool CImage::Allocate(D3DFORMAT fmt, UINT w, UINT h)
{
    const UINT bytes = ImageBytes(fmt, w, h);
    if (bytes == 0)
        return false;
    format = fmt;
    width = w;
    height = h;
    pitch = RowPitch(fmt, w);
    bits.assign(bytes, 0);
    return true;
}

namespace {

// Only computes the pointer; keeping the locked flag is left to the callers, which set it when
// this succeeds.
HRESULT LockImage(CImage& image, D3DLOCKED_RECT* pLockedRect, const RECT* pRect)
{
    if (!pLockedRect)
        return D3DERR_INVALIDCALL;
    const UINT bpp = GetFormatInfo(image.format).bytesPerPixel;
    std::size_t offset = 0;
    if (pRect) {
        const RECT& r = *pRect;
        // Right and bottom are exclusive, so they may equal the image size. Left and top are
        // tested first, which keeps the unsigned casts from wrapping.
        if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
            static_cast<UINT>(r.right) > image.width || static_cast<UINT>(r.bottom) > image.height)
            return D3DERR_INVALIDCALL;
        // In a 16 pixel wide A8R8G8B8 image, left 2 and top 3 give 3 * 64 + 2 * 4 = 200. The pitch
        // handed out stays that of the full row.
        offset = static_cast<std::size_t>(r.top) * image.pitch + static_cast<std::size_t>(r.left) * bpp;
    }
    pLockedRect->Pitch = static_cast<INT>(image.pitch);
    pLockedRect->pBits = image.bits.data() + offset;
    return D3D_OK;
}

}  // namespace

// ---- Surfaces --------------------------------------------------------------------------

CSurface* CSurface::CreatePlain(CDevice* pDevice, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool)
{
    auto* surface = new CSurface();
    surface->m_kind = Kind::Plain;
    surface->m_pDevice = pDevice;
    surface->m_format = format;
    surface->m_pool = pool;
    surface->m_width = width;
    surface->m_height = height;
    surface->m_image.Allocate(format, width, height);
    // Balanced by the Release in the destructor, which runs for this kind alone.
    pDevice->AddRef();
    return surface;
}

// Takes no reference on the texture: the texture owns this surface through m_surfaces, and a
// reference back would keep both alive for ever.
CSurface::CSurface(CTexture* pTexture, UINT level)
    : m_kind(Kind::TextureLevel), m_pDevice(pTexture->Device()), m_pTexture(pTexture), m_level(level),
      m_format(pTexture->Format()), m_pool(pTexture->Pool()), m_width(pTexture->Level(level).width),
      m_height(pTexture->Level(level).height)
{
}

// Leaves m_image empty, so Image returns null and LockRect refuses this kind.
CSurface::CSurface(CDevice* pDevice, UINT width, UINT height, D3DFORMAT format)
    : m_kind(Kind::BackBuffer), m_pDevice(pDevice), m_format(format), m_pool(D3DPOOL_DEFAULT), m_width(width),
      m_height(height)
{
}

CSurface::~CSurface()
{
    if (m_kind == Kind::Plain)
        m_pDevice->Release();
}

// A caller that holds just a level surface keeps the whole texture alive this way.
ULONG CSurface::AddRef()
{
    if (m_kind == Kind::TextureLevel)
        return m_pTexture->AddRef();
    if (m_kind == Kind::BackBuffer)
        return m_pDevice->AddRef();
    return CComObject::AddRef();
}

// Must mirror AddRef kind by kind. The forwarded call may destroy the texture and this surface
// with it, so no member may be touched afterwards.
ULONG CSurface::Release()
{
    if (m_kind == Kind::TextureLevel)
        return m_pTexture->Release();
    if (m_kind == Kind::BackBuffer)
        return m_pDevice->Release();
    return CComObject::Release();
}

HRESULT CSurface::GetDevice(IDirect3DDevice9** ppDevice)
{
    if (!ppDevice)
        return D3DERR_INVALIDCALL;
    // The reference belongs to the caller, who has to release it.
    m_pDevice->AddRef();
    *ppDevice = m_pDevice;
    return D3D_OK;
}

HRESULT CSurface::GetDesc(D3DSURFACE_DESC* pDesc)
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    *pDesc = {m_format, D3DRTYPE_SURFACE,
              m_kind == Kind::BackBuffer ? D3DUSAGE_RENDERTARGET : (m_pTexture ? m_pTexture->Usage() : 0u),
              m_pool, D3DMULTISAMPLE_NONE, 0, m_width, m_height};
    return D3D_OK;
}

// Pixels written through this pointer reach OpenGL only after Commit; the back buffer has none in
// memory and gives null.
CImage* CSurface::Image()
{
    switch (m_kind) {
    case Kind::TextureLevel: return &m_pTexture->Level(m_level);
    case Kind::Plain: return &m_image;
    default: return nullptr;
    }
}

D3DPOOL CSurface::Pool() const { return m_pool; }

HRESULT CSurface::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD flags)
{
    // The texture keeps the lock state per level, so locks taken through the surface and through
    // the texture exclude each other.
    if (m_kind == Kind::TextureLevel)
        return m_pTexture->LockRect(m_level, pLockedRect, pRect, flags);
    // The back buffer was not created lockable; plain surfaces always are.
    if (m_kind == Kind::BackBuffer || m_bLocked)
        return D3DERR_INVALIDCALL;
    const HRESULT hr = LockImage(m_image, pLockedRect, pRect);
    if (SUCCEEDED(hr))
        m_bLocked = true;
    return hr;
}

HRESULT CSurface::UnlockRect()
{
    if (m_kind == Kind::TextureLevel)
        return m_pTexture->UnlockRect(m_level);
    // A back buffer ends here too, since its LockRect never sets the flag.
    if (!m_bLocked)
        return D3DERR_INVALIDCALL;
    m_bLocked = false;
    return D3D_OK;
}

// Does nothing for plain surfaces, which have no GL texture.
void CSurface::Commit()
{
    if (m_kind == Kind::TextureLevel)
        m_pTexture->UploadLevel(m_level);
}

// ---- Textures --------------------------------------------------------------------------

HRESULT CTexture::Create(CDevice* pDevice, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool, CTexture** ppTexture)
{
    *ppTexture = nullptr;
    const CFormatInfo info = GetFormatInfo(format);
    const D3DCAPS9& caps = pDevice->Caps();
    // Refusing formats of 0 bytes per pixel also protects UploadLevel, which divides by that
    // number.
    if (width == 0 || height == 0 || info.bytesPerPixel == 0 || pool == D3DPOOL_SCRATCH ||
        width > caps.MaxTextureWidth || height > caps.MaxTextureHeight ||
        (usage & ~(D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_SOFTWAREPROCESSING)) != 0 ||
        ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
        return D3DERR_INVALIDCALL;
    // Both sides halve down to 1: 8 × 2 goes on to 4 × 1, 2 × 1 and 1 × 1, so the full chain is 4
    // levels.
    UINT fullChain = 1;
    for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        ++fullChain;
    // A request of 0 means the full chain; one longer than the chain becomes 0 here and is
    // rejected by the next test.
    if (levels == 0 || levels > fullChain)
        levels = levels == 0 ? fullChain : 0;
    if (levels == 0)
        return D3DERR_INVALIDCALL;

    auto* texture = new CTexture(pDevice);
    texture->m_format = format;
    texture->m_pool = pool;
    texture->m_usage = usage;
    texture->m_levels.resize(levels);
    UINT w = width;
    UINT h = height;
    for (UINT i = 0; i < levels; ++i) {
        if (!texture->m_levels[i].Allocate(format, w, h)) {
            texture->Release();
            return D3DERR_OUTOFVIDEOMEMORY;
        }
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    texture->m_surfaces.resize(levels);
    // System-memory textures get no GL name, which turns their later uploads into no-ops.
    if (pool != D3DPOOL_SYSTEMMEM) {
        pDevice->MakeCurrent();
        glGenTextures(1, &texture->m_glName);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture->m_glName);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        // GL expects levels up to 1000 by default, and a shorter chain would count as incomplete
        // under a mipmap filter.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, info.swizzle);
        // Uploading the zeroed pixels gives every level its GL storage before the first lock.
        for (UINT i = 0; i < levels; ++i)
            texture->UploadLevel(i);
    }
    *ppTexture = texture;
    return D3D_OK;
}

CTexture::~CTexture()
{
    m_surfaces.clear();
    if (m_glName) {
        // Texture names belong to a context, and another one may be current by now.
        m_pDevice->MakeCurrent();
        glDeleteTextures(1, &m_glName);
    }
}

// Replaces the whole level even when a small rectangle was locked, and leaves the texture bound on
// unit 0, so no caller may count on an earlier binding there.
void CTexture::UploadLevel(UINT level)
{
    if (!m_glName || level >= m_levels.size())
        return;
    const CImage& image = m_levels[level];
    const CFormatInfo info = GetFormatInfo(m_format);
    m_pDevice->MakeCurrent();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_glName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Tells GL about the row padding: 5 pixels of R5G6B5 have a pitch of 12, so a row length of 6.
    // The division is exact, as a pitch is a multiple of 4 and pixels take 1, 2 or 4 bytes.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(image.pitch / info.bytesPerPixel));
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), info.internalFormat, static_cast<GLsizei>(image.width),
                 static_cast<GLsizei>(image.height), 0, info.format, info.type, image.bits.data());
    // Row length is context state and would skew later uploads that expect tight rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

HRESULT CTexture::GetDevice(IDirect3DDevice9** ppDevice)
{
    if (!ppDevice)
        return D3DERR_INVALIDCALL;
    m_pDevice->AddRef();
    *ppDevice = m_pDevice;
    return D3D_OK;
}

HRESULT CTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* pDesc)
{
    if (!pDesc || level >= m_levels.size())
        return D3DERR_INVALIDCALL;
    *pDesc = {m_format, D3DRTYPE_SURFACE, m_usage, m_pool, D3DMULTISAMPLE_NONE, 0, m_levels[level].width,
              m_levels[level].height};
    return D3D_OK;
}

// Surfaces are made on first request and kept, so repeated calls return the same pointer. The
// reference is counted on the texture, where the surface's Release also goes.
HRESULT CTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** ppSurfaceLevel)
{
    if (!ppSurfaceLevel || level >= m_levels.size())
        return D3DERR_INVALIDCALL;
    if (!m_surfaces[level])
        m_surfaces[level] = std::make_unique<CSurface>(this, level);
    AddRef();
    *ppSurfaceLevel = m_surfaces[level].get();
    return D3D_OK;
}

// The flags are ignored, so even a read-only lock leads to an upload at unlock.
HRESULT CTexture::LockRect(UINT level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD)
{
    if (level >= m_levels.size())
        return D3DERR_INVALIDCALL;
    // Default-pool textures live in video memory; only dynamic ones may be locked.
    if (m_pool == D3DPOOL_DEFAULT && !(m_usage & D3DUSAGE_DYNAMIC))
        return D3DERR_INVALIDCALL;
    // The flags are set up at the first lock; until then the size test in UnlockRect rejects the
    // call.
    if (m_locked.size() != m_levels.size())
        m_locked.assign(m_levels.size(), false);
    if (m_locked[level])
        return D3DERR_INVALIDCALL;
    const HRESULT hr = LockImage(m_levels[level], pLockedRect, pRect);
    if (SUCCEEDED(hr))
        m_locked[level] = true;
    return hr;
}

HRESULT CTexture::UnlockRect(UINT level)
{
    if (level >= m_levels.size() || m_locked.size() != m_levels.size() || !m_locked[level])
        return D3DERR_INVALIDCALL;
    m_locked[level] = false;
    UploadLevel(level);
    return D3D_OK;
}

// ---- Buffers ---------------------------------------------------------------------------

HRESULT CBufferStorage::Lock(UINT offset, UINT size, void** ppData)
{
    // Testing the offset first keeps the subtraction below from wrapping: with 100 bytes and
    // offset 60, a size of 40 passes and 41 fails.
    if (!ppData || bLocked || offset > bytes.size())
        return D3DERR_INVALIDCALL;
    // A size of 0 locks the whole buffer from the offset.
    if (size != 0 && size > bytes.size() - offset)
        return D3DERR_INVALIDCALL;
    bLocked = true;
    *ppData = bytes.data() + offset;
    return D3D_OK;
}

// Sends all bytes whatever range was locked. The GL buffer is created at the first unlock, so
// glName stays 0 until then.
HRESULT CBufferStorage::Unlock(CDevice* pDevice, GLenum target)
{
    if (!bLocked)
        return D3DERR_INVALIDCALL;
    bLocked = false;
    pDevice->MakeCurrent();
    // Bound outside any vertex array so that no draw state changes.
    glBindVertexArray(0);
    if (!glName)
        glGenBuffers(1, &glName);
    glBindBuffer(target, glName);
    glBufferData(target, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    return D3D_OK;
}

CVertexBuffer::CVertexBuffer(CDevice* pDevice, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : CDeviceChild(pDevice), m_desc{D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf}
{
    m_storage.bytes.assign(length, 0);
}

CVertexBuffer::~CVertexBuffer()
{
    // A buffer that was never unlocked has no GL name and needs no context.
    if (m_storage.glName) {
        m_pDevice->MakeCurrent();
        glDeleteBuffers(1, &m_storage.glName);
    }
}

HRESULT CVertexBuffer::GetDevice(IDirect3DDevice9** ppDevice)
{
    if (!ppDevice)
        return D3DERR_INVALIDCALL;
    m_pDevice->AddRef();
    *ppDevice = m_pDevice;
    return D3D_OK;
}

// The lock flags are dropped, so a discarding lock still shows the old bytes.
HRESULT CVertexBuffer::Lock(UINT offset, UINT size, void** ppData, DWORD) { return m_storage.Lock(offset, size, ppData); }
HRESULT CVertexBuffer::Unlock() { return m_storage.Unlock(m_pDevice, GL_ARRAY_BUFFER); }

HRESULT CVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* pDesc)
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    *pDesc = m_desc;
    return D3D_OK;
}

// The length counts bytes, not indices, whatever the index format.
CIndexBuffer::CIndexBuffer(CDevice* pDevice, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : CDeviceChild(pDevice), m_desc{format, D3DRTYPE_INDEXBUFFER, usage, pool, length}
{
    m_storage.bytes.assign(length, 0);
}

CIndexBuffer::~CIndexBuffer()
{
    if (m_storage.glName) {
        m_pDevice->MakeCurrent();
        glDeleteBuffers(1, &m_storage.glName);
    }
}

HRESULT CIndexBuffer::GetDevice(IDirect3DDevice9** ppDevice)
{
    if (!ppDevice)
        return D3DERR_INVALIDCALL;
    m_pDevice->AddRef();
    *ppDevice = m_pDevice;
    return D3D_OK;
}

HRESULT CIndexBuffer::Lock(UINT offset, UINT size, void** ppData, DWORD) { return m_storage.Lock(offset, size, ppData); }
// The element-array binding is part of a vertex array's state, and none is bound during the
// upload. Data sent through GL_ARRAY_BUFFER can still be bound for indices later.
HRESULT CIndexBuffer::Unlock() { return m_storage.Unlock(m_pDevice, GL_ARRAY_BUFFER); }

HRESULT CIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* pDesc)
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    *pDesc = m_desc;
    return D3D_OK;
}

}  // namespace d3d9
