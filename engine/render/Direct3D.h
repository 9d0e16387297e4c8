// CDirect3D: the Direct3D 9 object and device on a caller's window, its state stacks, the
// world-matrix stack, the frame clock and screen-space quads.
//
// Creation tries a HAL device with mixed, hardware and software vertex processing, then
// the REF device with software processing. Every drawing client changes render, sampler
// and texture-stage states only through the stacks below (push, set, flush, draw, pop).
// Present hands each frame to the device window through the window stand-in.
#pragma once

#include "engine/app/RefCount.h"
#include "engine/core/String.h"
#include "engine/render/ComPtr.h"
#include "engine/render/StateStack.h"

#include "d3d9/D3D9.h"
#include "d3dx9/D3DX9.h"

#include <cstdint>

class CDirect3D : public qex::CRefCount {
public:
    // The 2D drawing interface on this device (API2D.h).
    class API2D;

    static constexpr int STAGE_COUNT = 8;

    // Everything null or empty; present parameters zero except one back buffer, discard
    // swapping, a 16-bit depth format and presentation interval one.
    CDirect3D();
    // Releases the matrix stack, drops the state stacks (render, samplers, stages)
    // without device writes, then the device and the Direct3D object.
    ~CDirect3D() override;

    // Slot 3: every texture of g_textureCache, in cache order, drops its device object.
    virtual void ReleaseResources();
    // Slot 4: every texture of g_textureCache, in cache order, rebuilds its device object.
    virtual void RestoreResources();

    // Creates the Direct3D object and the device on hWnd (focus and device window). The
    // caller fills the window-dependent present parameters (m_pp) first. Raises an engine
    // error on failure; what was created before the failing step is kept.
    void Create(HWND hWnd, std::uint32_t iAdapter);

    // True only when CheckDeviceFormat answers D3D_OK for the adapter, device type and
    // desktop format.
    bool IsValidFormat(DWORD usage, D3DRESOURCETYPE resourceType, D3DFORMAT format);

    // The device's Present; a lost device first makes every cached texture drop its
    // device object (ReleaseResources). The result comes back unchanged.
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindow, const void* pDirtyRegion);

    // m_dwFrameTime = timeGetTime(); once at the start of every rendered frame.
    void UpdateFrameTime();

    // A screen-space quad of corners p1..p4 (x, y, z), pre-transformed (rhw 1), in one
    // colour, as a triangle strip P3, P4, P1, P2 with texture coordinates (1, 1), (1, 0),
    // (0, 1), (0, 0). No vertex shader, FVF XYZRHW | DIFFUSE | TEX1; no state is changed:
    // the caller pushes and sets what it needs.
    HRESULT DrawQuad(const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& p3, const D3DXVECTOR3& p4,
                     D3DCOLOR color);
    // As DrawQuad with the caller's texture coordinates, in strip order: t1 goes to p3,
    // t2 to p4, t3 to p1, t4 to p2.
    HRESULT DrawTexturedQuad(const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& p3,
                             const D3DXVECTOR3& p4, const D3DXVECTOR2& t1, const D3DXVECTOR2& t2,
                             const D3DXVECTOR2& t3, const D3DXVECTOR2& t4, D3DCOLOR color);

    IDirect3D9* GetDirect3D() const { return m_spDirect3D; }
    IDirect3DDevice9* GetDevice() const { return m_spDirect3DDevice; }
    ID3DXMatrixStack* GetMatrixStack() const { return m_spMatrixStack; }
    const D3DCAPS9& GetCaps() const { return m_caps; }
    const D3DADAPTER_IDENTIFIER9& GetAdapterIdentifier() const { return m_ai; }
    std::uint32_t GetFrameTime() const { return m_dwFrameTime; }
    std::uint32_t GetStartTime() const { return m_dwStartTime; }

    // The message of a failed Direct3D call: the call, " failed.", then the HRESULT's
    // name, value and description and the line.
    static CString FormatError(const char* call, HRESULT hRes, int line);

    qex::CComPtr<IDirect3D9> m_spDirect3D;
    qex::CComPtr<IDirect3DDevice9> m_spDirect3DDevice;
    D3DTextureStageStateStack m_tss[STAGE_COUNT];
    D3DSamplerStateStack m_samplers[STAGE_COUNT];
    D3DRenderStateStack m_renderStates;
    // World matrices of scene traversal.
    qex::CComPtr<ID3DXMatrixStack> m_spMatrixStack;
    // timeGetTime of the current frame and of the device's creation, milliseconds.
    std::uint32_t m_dwFrameTime = 0;
    std::uint32_t m_dwStartTime = 0;
    D3DCAPS9 m_caps{};
    D3DPRESENT_PARAMETERS m_pp{};
    D3DDISPLAYMODE m_dm{};
    std::uint32_t m_iAdapter = 0;
    D3DDEVTYPE m_devType = D3DDEVTYPE_HAL;
    D3DADAPTER_IDENTIFIER9 m_ai{};
};
