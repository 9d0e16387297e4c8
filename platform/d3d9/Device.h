// Direct3D 9 stand-in: the rendering device, an OpenGL context drawing into a framebuffer
// object of the back buffer's size.
#pragma once

#include <chrono>

#include <array>
#include <map>
#include <memory>
#include <vector>

#include <epoxy/gl.h>

#include "d3d9/FixedFunction.h"
#include "d3d9/Fvf.h"
#include "d3d9/GLContext.h"
#include "d3d9/Resources.h"
#include "d3d9/StateDefaults.h"

namespace d3d9 {

// The refresh rate of the one display mode the adapter reports, in hertz.
constexpr UINT kDisplayRefreshHz = 60;

// Device state that the application sets is kept in plain members, and PrepareDraw and its helpers
// turn it into OpenGL state for a draw. The three dirty flags below are the link between the two:
// code that changes a matrix, sampler or render state without raising the matching flag risks a
// draw with the old values.
class CDevice final : public CComObject<IDirect3DDevice9> {
public:
    // glType picks the renderer (HAL or REF), devType is what the device reports.
    static HRESULT Create(IDirect3D9* pD3D, UINT adapter, D3DDEVTYPE devType, D3DDEVTYPE glType, HWND hFocusWindow,
                          DWORD flags,
                          D3DPRESENT_PARAMETERS* pParams, const D3DCAPS9& caps, CDevice** ppDevice);
    ~CDevice() override;

    // IDirect3DDevice9
    HRESULT TestCooperativeLevel() override;
    HRESULT GetDirect3D(IDirect3D9** ppD3D9) override;
    HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* pMode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const void* pDirtyRegion) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** ppBackBuffer) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override;
    HRESULT UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                          IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
    HRESULT GetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* pRects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* pMatrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* pMatrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* pMatrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override;
    HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* pLight) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* pLight) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* pEnable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* pValue) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** ppTexture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* pTexture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* pValue) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* pValue) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetScissorRect(const RECT* pRect) override;
    HRESULT GetScissorRect(RECT* pRect) override;
    HRESULT SetSoftwareVertexProcessing(BOOL software) override;
    BOOL GetSoftwareVertexProcessing() override;
    // D3D9 counts primitives here, not vertices, while OpenGL counts vertices. Four triangles need
    // 12 vertices as a list but 6 as a strip or fan.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) override;
    // baseVertexIndex is signed and is added to each index after it is read, so index 3 with a
    // base of 100 fetches vertex 103. minVertexIndex is relative to that base as well.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex, UINT minVertexIndex,
                                 UINT numVertices, UINT startIndex, UINT primCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount, const void* pVertexStreamZeroData,
                            UINT vertexStreamZeroStride) override;
    // The index format is a parameter because the indices come from the caller's memory, with no
    // index buffer to state whether they are 16 or 32 bits wide.
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertices,
                                   UINT primitiveCount, const void* pIndexData, D3DFORMAT indexDataFormat,
                                   const void* pVertexStreamZeroData, UINT vertexStreamZeroStride) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* pFVF) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* pShader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* pShader) override;
    HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* pStreamData, UINT offsetInBytes,
                            UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override;

    // For the resources of this device.
    void MakeCurrent() { m_gl->MakeCurrent(); }
    // Returns a reference into the device, valid only as long as the device itself.
    const D3DCAPS9& Caps() const { return m_caps; }
    // Number of fixed-function programs generated so far (for tests and benchmarks).
    std::size_t ProgramCount() const { return m_programs.Size(); }
    // Reads the back buffer into BGRA rows, top row first.
    void ReadBackBuffer(std::uint8_t* pDest, UINT pitch);
    // Sleeps until the display's next refresh unless presentation is immediate.
    void WaitForRefresh();

private:
    // Private, so outside code has to go through Create, which can report failure as an HRESULT. A
    // freshly constructed object has no context yet, and MakeCurrent would dereference a null
    // m_gl.
    CDevice() = default;
    bool CreateFramebuffer();
    void DestroyFramebuffer();

    // Drawing (DeviceDraw.cpp).
    HRESULT PrepareDraw(DWORD fvf, UINT stride, const CFvfLayout& layout);
    // base is an integer because OpenGL takes an attribute's position as a byte offset when a
    // vertex buffer is bound.
    void BindVertexLayout(const CFvfLayout& layout, UINT stride, std::uintptr_t base);
    // Hands the draw to the draw hook (only called when one is installed).
    void RecordDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT stride, const void* pVertices, UINT vertexCount,
                    const void* pIndices, UINT indexCount, bool b32);
    void ApplyRenderStates();
    void ApplySamplers();
    void UploadMatrices();
    // OpenGL stores plain uniform values in each program object, so values set on one program do
    // not carry over when another is selected.
    void SetUniforms(const CProgram& program);
    // Const, so it derives the description from the layout and current state without touching the
    // dirty flags.
    CFixedFunctionDesc BuildDesc(const CFvfLayout& layout) const;

    // Declared first so that it is destroyed last: members go in reverse order, and m_programs is
    // therefore torn down while the context object still exists.
    std::unique_ptr<CGLContext> m_gl;
    // A raw pointer, so no reference is released automatically when the device goes away.
    IDirect3D9* m_pD3D = nullptr;
    D3DPRESENT_PARAMETERS m_pp{};
    D3DDEVICE_CREATION_PARAMETERS m_creation{};
    D3DCAPS9 m_caps{};
    CStateTables m_states;
    bool m_bInScene = false;
    BOOL m_bSoftwareVP = FALSE;

    // The empty braces give all-zero matrices, not identity. Identity has to be written explicitly
    // before a draw relies on a transform the application never set.
    D3DMATRIX m_view{};
    D3DMATRIX m_proj{};
    std::array<D3DMATRIX, 8> m_texMatrices{};
    // Starts empty, unlike the fixed texture array above, so it must be sized before any element
    // is indexed.
    std::vector<D3DMATRIX> m_world;  // kMaxWorldMatrices
    // Starts at 1 so that world matrix 0 counts even if it was never set. Setting matrix 3 makes
    // this 4, and setting matrix 1 afterwards leaves it at 4.
    int m_worldUsed = 1;             // highest world matrix set + 1
    // Starts true so that the first draw does not depend on matrices that were never uploaded.
    bool m_bMatricesDirty = true;
    D3DVIEWPORT9 m_viewport{};
    RECT m_scissor{};
    D3DMATERIAL9 m_material{};
    // Neither field has an initializer. A slot created through the map's operator[] is zeroed and
    // disabled, but a local CLightSlot declared without braces holds garbage.
    struct CLightSlot {
        D3DLIGHT9 light;
        // Kept apart from the light's values, so switching a light off and on again need not lose
        // them.
        bool bEnabled;
    };
    // A map because D3D9 light indices are arbitrary DWORDs: using lights 0 and 5000 costs two
    // entries. Look up with find when only reading, since operator[] inserts a missing light.
    std::map<DWORD, CLightSlot> m_lights;

    // Null means that no texture is set on that stage.
    std::array<CTexture*, kStageCount> m_textures{};
    DWORD m_fvf = 0;
    CVertexBuffer* m_pStream = nullptr;
    // In bytes, like the stride. With offset 64 and stride 32, vertex 10 begins at byte 64 + 10 *
    // 32 = 384.
    UINT m_streamOffset = 0;
    UINT m_streamStride = 0;
    CIndexBuffer* m_pIndices = nullptr;

    CSurface* m_pBackBuffer = nullptr;
    // Zero means "not created" for the object names below. The OpenGL delete calls ignore zero,
    // but binding framebuffer 0 selects the context's default framebuffer instead.
    GLuint m_fbo = 0;
    GLuint m_colorRb = 0;
    GLuint m_depthRb = 0;
    GLuint m_vao = 0;
    GLuint m_streamVbo = 0;
    GLuint m_streamIbo = 0;
    GLuint m_matrixUbo[2] = {};
    std::array<GLuint, kStageCount> m_samplers{};
    // Both flags start true because a new context holds OpenGL's defaults, which differ from those
    // of D3D9.
    bool m_bSamplersDirty = true;
    bool m_bRenderStatesDirty = true;
    CProgramCache m_programs;
    // A member rather than a local, so its capacity can be reused from one frame to the next.
    std::vector<std::uint8_t> m_presentBuffer;
    // When the next refresh of the display is due (Present waits for it).
    std::chrono::steady_clock::time_point m_nextRefresh{};
};

}  // namespace d3d9
