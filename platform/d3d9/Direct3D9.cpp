// Direct3D 9 stand-in: the Direct3D object (one adapter, its identifier, mode, formats, caps)
// and Direct3DCreate9.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "d3d9/D3D9.h"
#include "d3d9/Device.h"
#include "d3d9/Format.h"
#include "d3d9/GLContext.h"
#include "d3d9/Hooks.h"

namespace d3d9 {
namespace {

// The desktop the device pretends to run on. Off-screen rendering has no real one.
constexpr UINT kDesktopWidth = 1024;
constexpr UINT kDesktopHeight = 768;
constexpr UINT kDesktopRefresh = kDisplayRefreshHz;

// Answers from the adapter info read at call time. HAL counts as present when there is a real one,
// or when the softwareHal setting is on and the reference renderer exists. HAL and REF are the
// only types that can succeed. The checks, the caps query and CreateDevice all ask here, so they
// agree on which types exist.
bool DeviceTypeAvailable(D3DDEVTYPE devType)
{
    const CAdapterInfo& info = GetAdapterInfo();
    if (devType == D3DDEVTYPE_HAL)
        return info.bHalAvailable || (CurrentFaults().softwareHal && info.bRefAvailable);
    if (devType == D3DDEVTYPE_REF)
        return info.bRefAvailable;
    return false;
}

// A stable GUID made from the renderer's name, so that one renderer always reads alike.
GUID RendererGuid(const std::string& renderer)
{
    // Two running hashes over the same bytes supply the 128 bits a GUID needs. Unsigned overflow
    // wraps by definition, so the result is repeatable. Changing a seed or multiplier changes the
    // GUID reported for every renderer. An empty name leaves both seeds as they are.
    std::uint64_t h1 = 1469598103934665603ull;
    std::uint64_t h2 = 0x9E3779B97F4A7C15ull;
    // Reading the bytes as unsigned keeps values above 127 from being sign-extended, which would
    // make the hash depend on the platform's char type.
    for (unsigned char c : renderer) {
        h1 = (h1 ^ c) * 1099511628211ull;
        h2 = (h2 + c) * 0xBF58476D1CE4E5B9ull;
    }
    GUID g{};
    // h1 is cut up without overlap: bits 0-31 go to Data1, 32-47 to Data2 and 48-63 to Data3. The
    // eight bytes of h2 fill Data4, lowest byte first.
    g.Data1 = static_cast<DWORD>(h1);
    g.Data2 = static_cast<WORD>(h1 >> 32);
    g.Data3 = static_cast<WORD>(h1 >> 48);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = static_cast<BYTE>(h2 >> (8 * i));
    return g;
}

// Starts from a zeroed structure, so a capability that is not set below reads as unsupported. It
// does not check that the device type exists; callers do that first. GetDeviceCaps and
// CreateDevice both use it, so a device is given the same caps that the query reports.
D3DCAPS9 MakeCaps(UINT adapter, D3DDEVTYPE devType)
{
    const CAdapterInfo& info = GetAdapterInfo();
    D3DCAPS9 c{};
    c.DeviceType = devType;
    c.AdapterOrdinal = adapter;
    c.Caps2 = 0;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_CAPS;
    c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY |
                D3DDEVCAPS_DRAWPRIMTLVERTEX;
    // The test is on the type asked for, so a HAL that really renders in software still claims
    // these bits. REF goes without them, in line with CreateDevice, which accepts only software
    // vertex processing for it.
    if (devType == D3DDEVTYPE_HAL)
        c.DevCaps |= D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                          D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_SEPARATEALPHABLEND;
    c.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_SCISSORTEST;
    c.ZCmpCaps = D3DPCMPCAPS_ALL;
    c.SrcBlendCaps = D3DPBLENDCAPS_ALL;
    c.DestBlendCaps = D3DPBLENDCAPS_ALL;
    c.AlphaCmpCaps = D3DPCMPCAPS_ALL;
    c.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND;
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
    c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                          D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                           D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV;
    // The renderer's limit is capped at 8192: a limit of 16384 is reported as 8192, while 4096
    // stays 4096.
    const DWORD maxSize = static_cast<DWORD>(std::min(info.iMaxTextureSize, 8192));
    c.MaxTextureWidth = maxSize;
    c.MaxTextureHeight = maxSize;
    c.MaxTextureRepeat = 8192;
    c.MaxTextureAspectRatio = maxSize;
    c.MaxAnisotropy = 1;
    c.MaxVertexW = 1e10f;
    c.GuardBandLeft = -8192.0f;
    c.GuardBandTop = -8192.0f;
    c.GuardBandRight = 8192.0f;
    c.GuardBandBottom = 8192.0f;
    c.FVFCaps = 8;  // texture coordinate sets
    // Bit n stands for texture operation n + 1, so clearing bits 21 and 22 removes operations 22
    // and 23, and the mask becomes 0x039FFFFF.
    c.TextureOpCaps = 0x03FFFFFF & ~(0x00200000u | 0x00400000u);  // every op but bump mapping
    // Eight stages and eight textures match the fixed array sizes in CFixedFunctionDesc and the
    // generated shaders. Raising either value means enlarging those arrays too.
    c.MaxTextureBlendStages = 8;
    c.MaxSimultaneousTextures = 8;
    c.VertexProcessingCaps = D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                             D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    // The light arrays in the generated vertex shader have eight entries, so this must not exceed
    // kMaxLights.
    c.MaxActiveLights = 8;
    c.MaxUserClipPlanes = 0;
    // The vertex shader generator takes one weight and one index component per matrix from a vec4,
    // which limits blending to four. The highest index, 255, is the last entry of the 256-matrix
    // uniform blocks.
    c.MaxVertexBlendMatrices = 4;
    c.MaxVertexBlendMatrixIndex = 255;
    c.MaxPointSize = 1.0f;
    c.MaxPrimitiveCount = 0x00FFFFFF;
    c.MaxVertexIndex = 0x00FFFFFF;
    c.MaxStreams = 1;
    c.MaxStreamStride = 255;
    // Version 0.0 for both shader kinds tells applications to use the fixed-function pipeline.
    c.VertexShaderVersion = D3DVS_VERSION(0, 0);
    c.PixelShaderVersion = D3DPS_VERSION(0, 0);
    c.MasterAdapterOrdinal = adapter;
    c.AdapterOrdinalInGroup = 0;
    c.NumberOfAdaptersInGroup = 1;
    c.NumSimultaneousRTs = 1;
    return c;
}

// Holds no state of its own: each answer is worked out from GetAdapterInfo and CurrentFaults
// during the call. Adapter 0 is the only one, and methods that take an adapter number reject
// others with D3DERR_INVALIDCALL.
class CDirect3D9 final : public CComObject<IDirect3D9> {
public:
    UINT GetAdapterCount() override { return 1; }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* pIdentifier) override
    {
        if (adapter != 0 || !pIdentifier)
            return D3DERR_INVALIDCALL;
        // Arguments are checked before the simulated fault, and a failing fault returns before the
        // caller's structure is touched. A success code here changes nothing.
        const HRESULT fault = CurrentFaults().adapterIdentifier;
        if (FAILED(fault))
            return fault;
        const CAdapterInfo& info = GetAdapterInfo();
        // The HAL renderer's name wins when there is a real HAL; otherwise the reference
        // renderer's name is used for both the description and the GUID.
        const std::string& renderer = info.bHalAvailable ? info.sHalRenderer : info.sRefRenderer;
        *pIdentifier = {};
        std::snprintf(pIdentifier->Driver, sizeof pIdentifier->Driver, "%s", "libEGL (OpenGL 3.3 core)");
        // snprintf cuts a long name to the field and still ends it with a zero. Passing the name
        // through "%s" keeps a percent sign in it from being read as a format.
        std::snprintf(pIdentifier->Description, sizeof pIdentifier->Description, "%s",
                      renderer.empty() ? "No OpenGL renderer" : renderer.c_str());
        std::snprintf(pIdentifier->DeviceName, sizeof pIdentifier->DeviceName, "%s", "\\\\.\\DISPLAY1");
        pIdentifier->DriverVersion.QuadPart = 0;
        const D3D9TestFaults faults = CurrentFaults();
        pIdentifier->DeviceIdentifier = faults.overrideDeviceIdentifier ? faults.deviceIdentifier : RendererGuid(renderer);
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* pMode) override
    {
        if (adapter != 0 || !pMode)
            return D3DERR_INVALIDCALL;
        const HRESULT fault = CurrentFaults().adapterDisplayMode;
        if (FAILED(fault))
            return fault;
        *pMode = {kDesktopWidth, kDesktopHeight, kDesktopRefresh, D3DFMT_X8R8G8B8};
        return D3D_OK;
    }

    // The display must be X8R8G8B8, the format GetAdapterDisplayMode reports. D3DFMT_UNKNOWN
    // passes as a back-buffer format because CreateDevice can choose one.
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE devType, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL) override
    {
        if (adapter != 0)
            return D3DERR_INVALIDCALL;
        if (!DeviceTypeAvailable(devType) || adapterFormat != D3DFMT_X8R8G8B8 ||
            (backBufferFormat != D3DFMT_X8R8G8B8 && backBufferFormat != D3DFMT_A8R8G8B8 &&
             backBufferFormat != D3DFMT_UNKNOWN))
            return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE devType, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE rType, D3DFORMAT checkFormat) override
    {
        if (adapter != 0)
            return D3DERR_INVALIDCALL;
        if (!DeviceTypeAvailable(devType) || adapterFormat != D3DFMT_X8R8G8B8)
            return D3DERR_NOTAVAILABLE;
        const D3D9TestFaults faults = CurrentFaults();
        // Up to two formats can be made to look missing. D3DFMT_UNKNOWN marks an unused slot and
        // so must not match anything.
        for (D3DFORMAT unavailable : {faults.unavailableFormat, faults.unavailableFormat2}) {
            if (unavailable != D3DFMT_UNKNOWN && checkFormat == unavailable)
                return D3DERR_NOTAVAILABLE;
        }
        if (rType == D3DRTYPE_TEXTURE || rType == D3DRTYPE_SURFACE) {
            // Depth usage is decided first and returns at once, so the later tests do not apply to
            // it. The four depth formats are offered for surfaces only; a depth texture is
            // reported as unavailable.
            if (usage & D3DUSAGE_DEPTHSTENCIL) {
                return (checkFormat == D3DFMT_D16 || checkFormat == D3DFMT_D24S8 || checkFormat == D3DFMT_D24X8 ||
                        checkFormat == D3DFMT_D32) && rType == D3DRTYPE_SURFACE
                           ? D3D_OK
                           : D3DERR_NOTAVAILABLE;
            }
            if (usage & D3DUSAGE_RENDERTARGET)
                return D3DERR_NOTAVAILABLE;
            // A zero pixel size in the format table is taken to mean that the format is not
            // supported.
            return GetFormatInfo(checkFormat).bytesPerPixel ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        return D3DERR_NOTAVAILABLE;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE devType, D3DCAPS9* pCaps) override
    {
        if (adapter != 0 || !pCaps)
            return D3DERR_INVALIDCALL;
        if (!DeviceTypeAvailable(devType))
            return D3DERR_NOTAVAILABLE;
        *pCaps = MakeCaps(adapter, devType);
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE devType, HWND hFocusWindow, DWORD flags,
                         D3DPRESENT_PARAMETERS* pParams, IDirect3DDevice9** ppDevice) override
    {
        if (!ppDevice)
            return D3DERR_INVALIDCALL;
        *ppDevice = nullptr;
        if (adapter != 0 || !pParams)
            return D3DERR_INVALIDCALL;
        // Exactly one way of processing vertices must be asked for.
        const DWORD processing = flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                          D3DCREATE_MIXED_VERTEXPROCESSING);
        // Comparing the masked bits with each single flag rejects both no flag and a combination:
        // software together with hardware equals none of the three values.
        if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
            processing != D3DCREATE_MIXED_VERTEXPROCESSING)
            return D3DERR_INVALIDCALL;
        const D3D9TestFaults faults = CurrentFaults();
        // The hook runs before the availability check, so it can fail creation even for a device
        // type that does not exist. If it returns success, the normal checks still follow.
        if (faults.createDevice) {
            const HRESULT fault = faults.createDevice(devType, flags, faults.createDeviceContext);
            if (FAILED(fault))
                return fault;
        }
        if (!DeviceTypeAvailable(devType))
            return D3DERR_NOTAVAILABLE;
        // The reference rasterizer transforms vertices in software only.
        if (devType == D3DDEVTYPE_REF && processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING)
            return D3DERR_INVALIDCALL;
        if (pParams->BackBufferFormat == D3DFMT_UNKNOWN && !pParams->Windowed)
            return D3DERR_INVALIDCALL;
        CDevice* device = nullptr;
        // A HAL made up for tests renders with the software rasterizer.
        const bool madeUpHal = devType == D3DDEVTYPE_HAL && !GetAdapterInfo().bHalAvailable;
        // Create receives the type the application asked for as well as the type that does the
        // rendering. The caps are built for the requested type, so a made-up HAL still presents
        // itself as a HAL.
        const HRESULT hr = CDevice::Create(this, adapter, devType, madeUpHal ? D3DDEVTYPE_REF : devType, hFocusWindow,
                                           flags, pParams, MakeCaps(adapter, devType), &device);
        // The caller's parameters and device pointer are written only on success. After a failure
        // here *ppDevice stays null, as set at the top.
        if (SUCCEEDED(hr)) {
            // Windowed devices report the back-buffer format they chose.
            D3DPRESENT_PARAMETERS& pp = *pParams;
            if (pp.BackBufferFormat == D3DFMT_UNKNOWN)
                pp.BackBufferFormat = D3DFMT_X8R8G8B8;
            // A request for zero back buffers is reported back as one.
            if (pp.BackBufferCount == 0)
                pp.BackBufferCount = 1;
            *ppDevice = device;
        }
        return hr;
    }
};

}  // namespace
}  // namespace d3d9

IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    // A wrong SDK version and the simulated failure look the same to the caller: a null pointer,
    // with no error code.
    if (sdkVersion != D3D_SDK_VERSION || d3d9::CurrentFaults().failDirect3DCreate9)
        return nullptr;
    return new d3d9::CDirect3D9();
}
