// Direct3D 9 stand-in: textures, surfaces, vertex and index buffers.
//
// Every resource keeps its pixels or bytes in memory (what LockRect and Lock hand out);
// resources outside D3DPOOL_SYSTEMMEM also have an OpenGL object that Unlock updates.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <epoxy/gl.h>

#include "base/ComObject.h"
#include "d3d9/D3D9Interfaces.h"

namespace d3d9 {

class CDevice;

// Reference counting shared by every object of the stand-in.
using base::CComObject;

void DeviceAddRef(CDevice* pDevice);
void DeviceRelease(CDevice* pDevice);

// Resources the device can bind (textures, vertex and index buffers). The caller's
// references also hold the device, as Direct3D 9 does; the device's bindings are
// internal references that keep the object but not the device alive, so that a device
// released with resources still bound does not keep itself alive through them.
template <class I>
class CDeviceChild : public I {
public:
    HRESULT QueryInterface(REFIID, void** ppvObject) override
    {
        if (ppvObject)
            *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override
    {
        if (m_refs++ == 0 && !m_bHoldsDevice) {
            DeviceAddRef(m_pDevice);
            m_bHoldsDevice = true;
        }
        return m_refs;
    }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0) {
            if (m_internal == 0) {
                delete this;
            } else {
                // Still bound: only the device reference goes. That may end the device,
                // which drops its bindings and so this object: touch nothing afterwards.
                m_bHoldsDevice = false;
                DeviceRelease(m_pDevice);
            }
        }
        return left;
    }
    void AddInternalRef() { ++m_internal; }
    void ReleaseInternal()
    {
        if (--m_internal == 0 && m_refs == 0)
            delete this;
    }
    CDevice* Device() const { return m_pDevice; }

protected:
    explicit CDeviceChild(CDevice* pDevice) : m_pDevice(pDevice) { DeviceAddRef(pDevice); }
    ~CDeviceChild() override
    {
        if (m_bHoldsDevice)
            DeviceRelease(m_pDevice);
    }
    CDevice* m_pDevice;

private:
    ULONG m_refs = 1;
    ULONG m_internal = 0;
    bool m_bHoldsDevice = true;
};

// One level of a texture or a plain surface, in the Direct3D format's memory layout.
struct CImage {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT width = 0;
    UINT height = 0;
    UINT pitch = 0;
    std::vector<std::uint8_t> bits;

    bool Allocate(D3DFORMAT fmt, UINT w, UINT h);
};

class CTexture;

class CSurface final : public CComObject<IDirect3DSurface9> {
public:
    enum class Kind { TextureLevel, Plain, BackBuffer };

    // A plain surface owns its image and holds a device reference.
    static CSurface* CreatePlain(CDevice* pDevice, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool);
    // A level of a texture: counted through the texture.
    CSurface(CTexture* pTexture, UINT level);
    // The device's back buffer: counted through the device.
    CSurface(CDevice* pDevice, UINT width, UINT height, D3DFORMAT format);
    ~CSurface() override;

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
    HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD flags) override;
    HRESULT UnlockRect() override;

    Kind GetKind() const { return m_kind; }
    CDevice* Device() const { return m_pDevice; }
    // The pixels, or null for the back buffer (which lives in OpenGL).
    CImage* Image();
    D3DPOOL Pool() const;
    D3DFORMAT Format() const { return m_format; }
    UINT Width() const { return m_width; }
    UINT Height() const { return m_height; }
    // After the pixels of a texture level changed: updates the OpenGL texture.
    void Commit();

private:
    CSurface() = default;
    Kind m_kind = Kind::Plain;
    CDevice* m_pDevice = nullptr;
    CTexture* m_pTexture = nullptr;
    UINT m_level = 0;
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    D3DPOOL m_pool = D3DPOOL_SYSTEMMEM;
    UINT m_width = 0;
    UINT m_height = 0;
    CImage m_image;
    bool m_bLocked = false;
};

class CTexture final : public CDeviceChild<IDirect3DTexture9> {
public:
    static HRESULT Create(CDevice* pDevice, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, CTexture** ppTexture);
    ~CTexture() override;

    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(m_levels.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** ppSurfaceLevel) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    D3DPOOL Pool() const { return m_pool; }
    DWORD Usage() const { return m_usage; }
    D3DFORMAT Format() const { return m_format; }
    CImage& Level(UINT level) { return m_levels[level]; }
    // The OpenGL texture; 0 for the system-memory pool.
    GLuint GLName() const { return m_glName; }
    // Sends one level's pixels to OpenGL (nothing for the system-memory pool).
    void UploadLevel(UINT level);

private:
    explicit CTexture(CDevice* pDevice) : CDeviceChild(pDevice) {}
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    D3DPOOL m_pool = D3DPOOL_MANAGED;
    DWORD m_usage = 0;
    std::vector<CImage> m_levels;
    std::vector<std::unique_ptr<CSurface>> m_surfaces;
    std::vector<bool> m_locked;
    GLuint m_glName = 0;
};

// Vertex and index buffers share their storage logic.
class CBufferStorage {
public:
    HRESULT Lock(UINT offset, UINT size, void** ppData);
    HRESULT Unlock(CDevice* pDevice, GLenum target);
    std::vector<std::uint8_t> bytes;
    GLuint glName = 0;
    bool bLocked = false;
};

class CVertexBuffer final : public CDeviceChild<IDirect3DVertexBuffer9> {
public:
    CVertexBuffer(CDevice* pDevice, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    ~CVertexBuffer() override;
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** ppData, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;
    CBufferStorage& Storage() { return m_storage; }

private:
    D3DVERTEXBUFFER_DESC m_desc;
    CBufferStorage m_storage;
};

class CIndexBuffer final : public CDeviceChild<IDirect3DIndexBuffer9> {
public:
    CIndexBuffer(CDevice* pDevice, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~CIndexBuffer() override;
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** ppData, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* pDesc) override;
    CBufferStorage& Storage() { return m_storage; }
    D3DFORMAT Format() const { return m_desc.Format; }

private:
    D3DINDEXBUFFER_DESC m_desc;
    CBufferStorage m_storage;
};

}  // namespace d3d9
