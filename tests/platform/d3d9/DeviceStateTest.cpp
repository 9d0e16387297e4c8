// Device creation, capabilities, state defaults, presentation hook and injected faults;
// the profiler's event marks and the draw hook.
#include <bit>
#include <string>
#include <utility>
#include <vector>

#include "DeviceFixture.h"

#include "d3d9_hooks/D3D9Hooks.h"

namespace d3d9test {
namespace {

using StateDefaultsTest = DeviceTest;

// The table is checked against the device the fixture has just made. ASSERT_EQ ends the test at
// the first state the device refuses to read, while EXPECT_EQ lets the remaining states be
// compared after a wrong value.
TEST_F(StateDefaultsTest, RenderStatesStartAtDirect3DsDocumentedDefaults)
{
    struct Case {
        D3DRENDERSTATETYPE state;
        // States travel as raw DWORDs, so a float state is listed by its bit pattern: 1.0f is
        // 0x3F800000 and 64.0f is 0x42800000. A plain cast to DWORD would give 1 and 64 and not
        // match.
        DWORD value;
    };
    const Case cases[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},  // the device has an automatic depth buffer
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_ALPHATESTENABLE, FALSE},
        {D3DRS_LASTPIXEL, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ALPHAREF, 0},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_FOGEND, std::bit_cast<DWORD>(1.0f)},
        {D3DRS_STENCILMASK, 0xFFFFFFFFu},
        {D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_AMBIENT, 0},
        {D3DRS_COLORVERTEX, TRUE},
        {D3DRS_LOCALVIEWER, TRUE},
        {D3DRS_NORMALIZENORMALS, FALSE},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
        {D3DRS_POINTSIZE_MAX, std::bit_cast<DWORD>(64.0f)},
        {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
        {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_POSITIONDEGREE, D3DDEGREE_CUBIC},
        {D3DRS_NORMALDEGREE, D3DDEGREE_LINEAR},
        {D3DRS_SCISSORTESTENABLE, FALSE},
        {D3DRS_BLENDFACTOR, 0xFFFFFFFFu},
        {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
    };
    for (const Case& c : cases) {
        // The filler equals no value in the table, so a getter that returned D3D_OK without
        // writing the result would fail the comparison.
        DWORD value = 0xDEADBEEF;
        ASSERT_EQ(m_pDevice->GetRenderState(c.state, &value), D3D_OK) << c.state;
        EXPECT_EQ(value, c.value) << "render state " << c.state;
    }

    // Without a depth buffer, ZENABLE starts false.
    CreateDevice(8, 8, false);
    // This reads from the device created on the line before, so any pointer or state taken from
    // the earlier device no longer applies here.
    DWORD z = 0xDEADBEEF;
    ASSERT_EQ(m_pDevice->GetRenderState(D3DRS_ZENABLE, &z), D3D_OK);
    EXPECT_EQ(z, static_cast<DWORD>(D3DZB_FALSE));
}

// Walks the id range by number instead of by name, so an undefined id that becomes readable, or a
// defined one that is refused, shifts the count.
TEST_F(StateDefaultsTest, ReadableRenderStatesOfTheCapturedRangeAreExactlyTheDefinedOnes)
{
    // The state stacks read ids 7..173 and skip the ones the device refuses.
    int readable = 0;
    for (DWORD id = 7; id <= 173; ++id) {
        DWORD value = 0;
        if (m_pDevice->GetRenderState(static_cast<D3DRENDERSTATETYPE>(id), &value) == D3D_OK)
            ++readable;
    }
    EXPECT_EQ(readable, 70);  // D3DRENDERSTATETYPE has 70 members from 7 to 173
    // 0 and 6 lie below the first defined state, 10, 138 and 144 are gaps inside the range, and
    // 256 and 100000 lie past the end of the enumeration. The getter and the setter must both
    // refuse them, so neither may use an id as a table index before checking it.
    for (DWORD id : {0u, 6u, 10u, 138u, 144u, 256u, 100000u}) {
        DWORD value = 0;
        EXPECT_EQ(m_pDevice->GetRenderState(static_cast<D3DRENDERSTATETYPE>(id), &value), D3DERR_INVALIDCALL) << id;
        EXPECT_EQ(m_pDevice->SetRenderState(static_cast<D3DRENDERSTATETYPE>(id), 1), D3DERR_INVALIDCALL) << id;
    }
    // After the refused writes a defined state must still be stored and read back. CW differs from
    // the default CCW, so a setter that did nothing would be noticed.
    ASSERT_EQ(m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW), D3D_OK);
    DWORD cull = 0;
    m_pDevice->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CW));
}

TEST_F(StateDefaultsTest, SamplerAndStageStatesStartAtTheirDefaults)
{
    for (DWORD sampler = 0; sampler < 8; ++sampler) {
        DWORD v = 0;
        m_pDevice->GetSamplerState(sampler, D3DSAMP_ADDRESSU, &v);
        EXPECT_EQ(v, static_cast<DWORD>(D3DTADDRESS_WRAP));
        m_pDevice->GetSamplerState(sampler, D3DSAMP_MAGFILTER, &v);
        EXPECT_EQ(v, static_cast<DWORD>(D3DTEXF_POINT));
        m_pDevice->GetSamplerState(sampler, D3DSAMP_MIPFILTER, &v);
        EXPECT_EQ(v, static_cast<DWORD>(D3DTEXF_NONE));
        m_pDevice->GetSamplerState(sampler, D3DSAMP_MAXANISOTROPY, &v);
        EXPECT_EQ(v, 1u);
    }
    // A disabled colour operation ends the stage cascade, so with these defaults stage 0 alone
    // shapes the pixel: it modulates colour and passes the alpha of its first argument through.
    for (DWORD stage = 0; stage < 8; ++stage) {
        DWORD v = 0;
        m_pDevice->GetTextureStageState(stage, D3DTSS_COLOROP, &v);
        EXPECT_EQ(v, static_cast<DWORD>(stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE));
        m_pDevice->GetTextureStageState(stage, D3DTSS_ALPHAOP, &v);
        EXPECT_EQ(v, static_cast<DWORD>(stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE));
        m_pDevice->GetTextureStageState(stage, D3DTSS_COLORARG1, &v);
        EXPECT_EQ(v, D3DTA_TEXTURE);
        m_pDevice->GetTextureStageState(stage, D3DTSS_COLORARG2, &v);
        EXPECT_EQ(v, D3DTA_CURRENT);
        m_pDevice->GetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, &v);
        // By default a stage reads the texture coordinate set of its own number, so stage 3
        // expects 3.
        EXPECT_EQ(v, stage);
        m_pDevice->GetTextureStageState(stage, D3DTSS_CONSTANT, &v);
        EXPECT_EQ(v, 0xFFFFFFFFu);
    }
    // Stage ids 12..21 and 25 do not exist; stage 8 and sampler 16 neither.
    DWORD v = 0;
    // Each comparison adds 1 or 0. Of the 28 ids tried, ten (12 to 21) and one more (25) are
    // refused, which leaves 17. D3DTSS_CONSTANT, read in the loop above, has id 32 and lies
    // outside this count.
    int stageReadable = 0;
    for (DWORD id = 1; id <= 28; ++id)
        stageReadable += m_pDevice->GetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(id), &v) == D3D_OK;
    EXPECT_EQ(stageReadable, 17);
    EXPECT_EQ(m_pDevice->GetTextureStageState(8, D3DTSS_COLOROP, &v), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->SetTextureStageState(8, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->GetSamplerState(16, D3DSAMP_MINFILTER, &v), D3DERR_INVALIDCALL);
    // Sampler state ids end at 13, so 14 is the first undefined one.
    EXPECT_EQ(m_pDevice->GetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(14), &v), D3DERR_INVALIDCALL);
    // D3DDMAPSAMPLER is 256, far above the refused sampler 16, yet it is valid. The range check
    // therefore can't be a single upper limit.
    EXPECT_EQ(m_pDevice->GetSamplerState(D3DDMAPSAMPLER, D3DSAMP_MINFILTER, &v), D3D_OK);
}

TEST_F(StateDefaultsTest, TransformsViewportAndLightsStartAsDirect3DsDo)
{
    // Zeroed first, so the 1.0 expected on the diagonal can only come from the device. World
    // matrix 200 has not been set by this test and must already be the identity.
    D3DMATRIX m{};
    ASSERT_EQ(m_pDevice->GetTransform(D3DTS_WORLDMATRIX(200), &m), D3D_OK);
    EXPECT_EQ(m._11, 1.0f);
    EXPECT_EQ(m._41, 0.0f);
    D3DVIEWPORT9 vp{};
    // Without a SetViewport call the viewport spans the whole back buffer.
    ASSERT_EQ(m_pDevice->GetViewport(&vp), D3D_OK);
    EXPECT_EQ(vp.Width, kWidth);
    EXPECT_EQ(vp.Height, kHeight);
    EXPECT_EQ(vp.MaxZ, 1.0f);
    D3DLIGHT9 light{};
    // Reading a light that was neither set nor enabled fails. Enabling index 2 creates a light
    // there, white and directional along +z by Direct3D's rules, so the read that failed for 0
    // succeeds for 2.
    EXPECT_EQ(m_pDevice->GetLight(0, &light), D3DERR_INVALIDCALL);
    ASSERT_EQ(m_pDevice->LightEnable(2, TRUE), D3D_OK);  // a default light appears
    ASSERT_EQ(m_pDevice->GetLight(2, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Direction.z, 1.0f);
    // One pixel wider than the render target is enough to be refused; the height still fits, so
    // the width alone is tested.
    const D3DVIEWPORT9 tooBig{0, 0, kWidth + 1, kHeight, 0.0f, 1.0f};
    EXPECT_EQ(m_pDevice->SetViewport(&tooBig), D3DERR_INVALIDCALL);
}

// Works without the fixture, because it tests the steps that come before a device exists. What is
// expected of a HAL device depends on the renderer found at run time, while the reference device
// must be created in either case.
TEST(Direct3DCreationTest, OnlyTheRendererThatExistsCanBeCreated)
{
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // A version number other than the header's gives null, not an object.
    EXPECT_EQ(Direct3DCreate9(30), nullptr);
    D3DADAPTER_IDENTIFIER9 id{};
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    // llvmpipe and softpipe are Mesa's software rasterisers. On any other renderer the HAL checks
    // below are skipped, since a HAL device could then exist.
    const bool software = std::string(id.Description).find("llvmpipe") != std::string::npos ||
                          std::string(id.Description).find("softpipe") != std::string::npos;
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    // Adapter 0 is the only one, so index 1 is already out of range.
    EXPECT_EQ(d3d->GetAdapterDisplayMode(1, &mode), D3DERR_INVALIDCALL);

    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 16;
    pp.BackBufferHeight = 16;
    pp.BackBufferFormat = mode.Format;
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    IDirect3DDevice9* device = nullptr;
    if (software) {
        // The fallback chain of the device wrapper: every HAL attempt fails here.
        for (DWORD flags : {D3DCREATE_MIXED_VERTEXPROCESSING, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                            D3DCREATE_SOFTWARE_VERTEXPROCESSING})
            EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, flags, &pp, &device), D3DERR_NOTAVAILABLE);
        // The three failed attempts must leave the output pointer null, so a caller can go on to
        // its next fallback with the same variable.
        EXPECT_EQ(device, nullptr);
        D3DCAPS9 caps{};
        EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3DERR_NOTAVAILABLE);
    }
    // Fatal on failure, because everything after this line goes through the device pointer.
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
    D3DCAPS9 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(caps.MaxTextureBlendStages, 8u);
    EXPECT_EQ(caps.MaxActiveLights, 8u);
    // Four matrices go with three stored weights, the fourth weight being one minus their sum.
    EXPECT_EQ(caps.MaxVertexBlendMatrices, 4u);
    EXPECT_GE(caps.MaxTextureWidth, 2048u);
    // The format query must be able to say both yes and no: A8 is offered, A4R4G4B4 is not.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, mode.Format, 0, D3DRTYPE_TEXTURE, D3DFMT_A8), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, mode.Format, 0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4),
              D3DERR_NOTAVAILABLE);
    // Device and Direct3D object hold each other's count as Direct3D 9 does.
    EXPECT_EQ(device->Release(), 0u);
    // The device has to be released first. Its last release gives back the reference it holds on
    // the Direct3D object, and only then can this call return 0.
    EXPECT_EQ(d3d->Release(), 0u);
}

// Every case starts again from the same good parameters and breaks one thing, so a refusal can be
// traced to that one change.
TEST(Direct3DCreationTest, BadPresentParametersAreRefused)
{
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS good{};
    good.BackBufferWidth = 16;
    good.BackBufferHeight = 16;
    good.Windowed = TRUE;
    good.SwapEffect = D3DSWAPEFFECT_DISCARD;
    IDirect3DDevice9* device = nullptr;
    // The parameters are taken by value because CreateDevice receives a pointer it may write
    // through; the caller's copy stays as it was for the next case.
    auto tryCreate = [&](D3DPRESENT_PARAMETERS pp, DWORD flags) {
        return d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, flags, &pp, &device);
    };
    D3DPRESENT_PARAMETERS pp = good;
    pp.BackBufferWidth = 0;
    EXPECT_EQ(tryCreate(pp, D3DCREATE_SOFTWARE_VERTEXPROCESSING), D3DERR_INVALIDCALL);
    pp = good;
    // 1 << 20 is 1048576 rows, while the width stays at a valid 16.
    pp.BackBufferHeight = 1u << 20;
    EXPECT_EQ(tryCreate(pp, D3DCREATE_SOFTWARE_VERTEXPROCESSING), D3DERR_INVALIDCALL);
    pp = good;
    pp.EnableAutoDepthStencil = TRUE;
    // A8R8G8B8 is a colour format and can't serve as a depth buffer. The format matters here
    // because EnableAutoDepthStencil is switched on.
    pp.AutoDepthStencilFormat = D3DFMT_A8R8G8B8;
    EXPECT_EQ(tryCreate(pp, D3DCREATE_SOFTWARE_VERTEXPROCESSING), D3DERR_INVALIDCALL);
    EXPECT_EQ(tryCreate(good, 0), D3DERR_INVALIDCALL);  // no vertex processing named
    // Exactly one way of vertex processing has to be named: none was refused above, and two at
    // once are refused here.
    EXPECT_EQ(tryCreate(good, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device, nullptr);
    d3d->Release();
}

// Base for tests that inject faults. The faults are set through a free function and not through a
// device, so they outlast the objects of a test and have to be taken away again.
class FaultTest : public ::testing::Test {
protected:
    // GoogleTest runs this even when a failed ASSERT has left the test body early, so the next
    // test starts without faults.
    void TearDown() override { D3D9SetTestFaults(nullptr); }
};

TEST_F(FaultTest, InjectedFaultsFailTheCallsTheDeviceWrapperChecks)
{
    D3D9TestFaults faults{};
    faults.failDirect3DCreate9 = true;
    D3D9SetTestFaults(&faults);
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);

    // Clearing the struct before the new fields are set drops the earlier fault; otherwise
    // Direct3DCreate9 would go on returning null.
    faults = {};
    // The two codes differ, so each call is seen to return its own field and not one shared error.
    faults.adapterDisplayMode = D3DERR_NOTAVAILABLE;
    faults.adapterIdentifier = D3DERR_INVALIDCALL;
    D3D9SetTestFaults(&faults);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DDISPLAYMODE mode{};
    D3DADAPTER_IDENTIFIER9 id{};
    EXPECT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3DERR_INVALIDCALL);

    // A device without A8 textures, and one that names itself by a chosen GUID.
    faults = {};
    // The Direct3D object was created under the earlier faults, yet these apply to it as well.
    // Faults are looked up when a call is made, not fixed when the object is created.
    faults.unavailableFormat = D3DFMT_A8;
    faults.overrideDeviceIdentifier = true;
    faults.deviceIdentifier = {0xD7B71EE2, 0x0F0D, 0x11CF, {0x01, 0x60, 0xC7, 0x39, 0xCA, 0xC2, 0xC8, 0x35}};
    D3D9SetTestFaults(&faults);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8),
              D3DERR_NOTAVAILABLE);
    // The counterpart: a format that is not named stays available.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8), D3D_OK);
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_TRUE(id.DeviceIdentifier == faults.deviceIdentifier);

    // A second format can be taken away as well.
    faults.unavailableFormat2 = D3DFMT_A8R8G8B8;
    // The struct was not cleared this time, so A8 is still withheld and A8R8G8B8 is added to it.
    // X8R8G8B8 below shows that the rest remain.
    D3D9SetTestFaults(&faults);
    for (D3DFORMAT format : {D3DFMT_A8, D3DFMT_A8R8G8B8})
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, format),
                  D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8), D3D_OK);
    d3d->Release();
}

// Plays through a device wrapper's fallback from mixed to hardware processing. With softwareHal
// set, a HAL device can be created even where the renderer is a software one.
TEST_F(FaultTest, MadeUpHalRefusingMixedProcessingAcceptsHardwareProcessing)
{
    D3D9TestFaults faults{};
    faults.softwareHal = true;
    // A lambda without captures converts to a plain function pointer, so the list of attempts has
    // to come in through the context pointer. The returned code decides the attempt: an error is
    // passed on to the caller of CreateDevice, D3D_OK lets creation go ahead.
    faults.createDevice = [](D3DDEVTYPE, DWORD flags, void* context) -> HRESULT {
        static_cast<std::vector<DWORD>*>(context)->push_back(flags);
        return (flags & D3DCREATE_MIXED_VERTEXPROCESSING) ? D3DERR_NOTAVAILABLE : D3D_OK;
    };
    std::vector<DWORD> attempts;
    // The callback casts this pointer back to a vector of DWORD, so the type here and the cast
    // there must change together.
    faults.createDeviceContext = &attempts;
    D3D9SetTestFaults(&faults);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 8;
    pp.BackBufferHeight = 8;
    pp.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &pp, &device),
              D3DERR_NOTAVAILABLE);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
    // Comparing the whole list checks order and number: one callback per CreateDevice call, with
    // the flags exactly as the caller passed them.
    EXPECT_EQ(attempts, (std::vector<DWORD>{D3DCREATE_MIXED_VERTEXPROCESSING, D3DCREATE_HARDWARE_VERTEXPROCESSING}));
    D3DDEVICE_CREATION_PARAMETERS params{};
    // The device must report the type and flags of the attempt that succeeded, not those of the
    // refused one.
    device->GetCreationParameters(&params);
    EXPECT_EQ(params.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(params.BehaviorFlags, D3DCREATE_HARDWARE_VERTEXPROCESSING);
    device->Release();
    d3d->Release();
}

// Holds plain values copied out of the frame, so nothing here points into the pixel memory once
// the hook has returned.
struct PresentedFrame {
    int calls = 0;
    HWND window = nullptr;
    int width = 0, height = 0, pitch = 0;
    // On a little-endian machine the bytes B, G, R, A read as one DWORD give 0xAARRGGBB, the
    // layout of a D3DCOLOR, so both can be compared with clear colours directly.
    DWORD topLeft = 0, bottomRight = 0;
};

void RecordFrame(HWND window, const void* bgra, int width, int height, int pitch, void* context)
{
    auto* frame = static_cast<PresentedFrame*>(context);
    ++frame->calls;
    frame->window = window;
    frame->width = width;
    frame->height = height;
    frame->pitch = pitch;
    const auto* bytes = static_cast<const std::uint8_t*>(bgra);
    std::memcpy(&frame->topLeft, bytes, 4);
    // Rows are stepped by pitch in bytes and not by width. For the 20 by 10 frame below that is 9
    // * 80 + 19 * 4 = 796, the last four of 800 bytes.
    std::memcpy(&frame->bottomRight, bytes + (height - 1) * pitch + (width - 1) * 4, 4);
}

TEST_F(FaultTest, PresentHandsTheFrameToTheHookAndReportsALostDevice)
{
    PresentedFrame frame;
    D3D9SetPresentHook(RecordFrame, &frame);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 20;
    pp.BackBufferHeight = 10;
    pp.Windowed = TRUE;
    // A made-up handle that is only compared, to show that the hook receives the window given to
    // CreateDevice.
    HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234));
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
    // The right and bottom edges are exclusive: the rectangle covers x 10 to 19 and y 5 to 9, so
    // it contains the last pixel but not the first.
    const D3DRECT bottomRight{10, 5, 20, 10};
    // The full clear must come first, or it would paint over the rectangle. A frame handed over
    // upside down would then show 0xFF102030 in its last pixel and fail.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
    device->Clear(1, &bottomRight, D3DCLEAR_TARGET, 0xFF405060, 1.0f, 0);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(frame.calls, 1);
    EXPECT_EQ(frame.window, window);
    EXPECT_EQ(frame.width, 20);
    EXPECT_EQ(frame.height, 10);
    // 20 pixels of 4 bytes, with no padding between rows.
    EXPECT_EQ(frame.pitch, 80);
    EXPECT_EQ(frame.topLeft, 0xFF102030u);
    EXPECT_EQ(frame.bottomRight, 0xFF405060u);

    D3D9TestFaults faults{};
    faults.deviceLost = true;
    D3D9SetTestFaults(&faults);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    // Still 1: a Present that reports a lost device does not reach the hook.
    EXPECT_EQ(frame.calls, 1);
    D3D9SetTestFaults(nullptr);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    // The hook holds a pointer to the local frame, so it is removed before that goes out of scope.
    D3D9SetPresentHook(nullptr, nullptr);
    device->Release();
    d3d->Release();
}

using HookTest = DeviceTest;

struct SeenEvents {
    std::vector<std::pair<std::u16string, int>> marks;  // name ("" at an end) and level
};

void SeeEvent(LPCWSTR name, int level, void* context)
{
    // An end mark comes with a null name, and building a string from a null pointer is undefined,
    // so it is stored as an empty string.
    static_cast<SeenEvents*>(context)->marks.emplace_back(name ? std::u16string(name) : std::u16string(), level);
}

// BeginEvent returns the level it opens, counted from 0, and EndEvent the level it closes, so
// nested calls give 0, 1, 1, 0.
TEST_F(HookTest, EventMarksNestAndReachTheHookOnlyWhileItListens)
{
    EXPECT_EQ(D3DPERF_EndEvent(), -1) << "no event is open";
    // The status follows the hook: zero while nobody listens, nonzero once one is set. A program
    // can use it to decide whether marks are worth sending.
    EXPECT_EQ(D3DPERF_GetStatus(), 0u);
    SeenEvents seen;
    D3D9SetEventHook(SeeEvent, &seen);
    EXPECT_NE(D3DPERF_GetStatus(), 0u);
    EXPECT_EQ(D3DPERF_BeginEvent(0xFFFF0000, u"frame"), 0);
    EXPECT_EQ(D3DPERF_BeginEvent(0, u"pass"), 1);
    EXPECT_EQ(D3DPERF_EndEvent(), 1);
    EXPECT_EQ(D3DPERF_EndEvent(), 0);
    // One end too many returns -1 and must not push the level below zero; the next BeginEvent,
    // further down, still gets 0.
    EXPECT_EQ(D3DPERF_EndEvent(), -1);
    D3D9SetEventHook(nullptr, nullptr);
    // Levels are counted without a listener too, but neither call is recorded.
    EXPECT_EQ(D3DPERF_BeginEvent(0, u"unheard"), 0);
    EXPECT_EQ(D3DPERF_EndEvent(), 0);
    // Four marks for seven calls made after the hook was set: the surplus end and the unheard pair
    // are missing.
    const std::vector<std::pair<std::u16string, int>> expected = {{u"frame", 0}, {u"pass", 1}, {u"", 1}, {u"", 0}};
    EXPECT_EQ(seen.marks, expected);
}

struct SeenDraw {
    int calls = 0;
    D3D9DrawCall call{};
    std::vector<ColorVertex> vertices;
    std::vector<std::uint16_t> indices;
};

void SeeDraw(const D3D9DrawCall& call, void* context)
{
    auto& seen = *static_cast<SeenDraw*>(context);
    ++seen.calls;
    // This copies the pointers in the call but not the data behind them, so the vertices and
    // indices go into vectors of their own for checking after the draw.
    seen.call = call;
    const auto* v = static_cast<const ColorVertex*>(call.vertices);
    seen.vertices.assign(v, v + call.vertexCount);
    // Reading the indices as 16-bit values fits the index buffer of the test, which also checks
    // that indices32 is false.
    const auto* i = static_cast<const std::uint16_t*>(call.indices);
    seen.indices.assign(i, i + call.indexCount);
}

// The recorder of a frame replays what the hook hands it: vertex 0 must be the one index
// 0 means after the base vertex and the stream offset, and the indices those the draw reads.
TEST_F(HookTest, DrawHookSeesTheVerticesAndIndicesTheDrawReads)
{
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    // Seven is exactly enough: stream offset 1, base vertex 2 and highest index 3 add up to vertex
    // 6, the last one.
    ASSERT_EQ(m_pDevice->CreateVertexBuffer(7 * sizeof(ColorVertex), 0, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, D3DPOOL_MANAGED,
                                            &vb, nullptr),
              D3D_OK);
    ASSERT_EQ(m_pDevice->CreateIndexBuffer(5 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    auto* vertices = static_cast<ColorVertex*>(data);
    // The low colour byte holds the vertex number, so the test can tell which vertices the hook
    // was given. The positions play no part in the checks.
    for (int i = 0; i < 7; ++i)
        vertices[i] = {static_cast<float>(i * 8), static_cast<float>(i * 6), 0, 1, 0xFF000000u | static_cast<D3DCOLOR>(i)};
    vb->Unlock();
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
    // The two leading sixes sit before the start index of the draw, so they appear in the result
    // only if the start is ignored.
    const std::uint16_t indices[5] = {6, 6, 0, 3, 2};
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();

    SeenDraw seen;
    D3D9SetDrawHook(SeeDraw, &seen);
    ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
    m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    m_pDevice->SetStreamSource(0, vb, sizeof(ColorVertex), sizeof(ColorVertex));
    m_pDevice->SetIndices(ib);
    // From index 2 on, moved by 2 vertices, past a stream offset of one vertex.
    EXPECT_EQ(m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 4, 2, 1), D3D_OK);
    m_pDevice->EndScene();
    // The same draw is repeated without the hook; it must still succeed and leave the call count
    // at 1.
    D3D9SetDrawHook(nullptr, nullptr);
    EXPECT_EQ(m_pDevice->BeginScene(), D3D_OK);
    EXPECT_EQ(m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 4, 2, 1), D3D_OK);
    m_pDevice->EndScene();

    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.call.device, m_pDevice);
    EXPECT_EQ(seen.call.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(seen.call.primitiveCount, 1u);
    EXPECT_EQ(seen.call.fvf, static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
    EXPECT_EQ(seen.call.stride, sizeof(ColorVertex));
    EXPECT_FALSE(seen.call.indices32);
    // The indices arrive as stored, without the base vertex added, because the vertex pointer has
    // already been moved.
    EXPECT_EQ(seen.indices, (std::vector<std::uint16_t>{0, 3, 2}));
    // The count is the highest index plus one, so vertex 1 is included though no index names it.
    // The colours must then run 3, 4, 5, 6.
    ASSERT_EQ(seen.vertices.size(), 4u) << "indices up to 3";
    for (std::size_t i = 0; i < seen.vertices.size(); ++i)
        EXPECT_EQ(seen.vertices[i].color & 0xFF, 3 + i) << "stream offset 1 and base vertex 2 come first";
    ib->Release();
    vb->Release();
}

}  // namespace
}  // namespace d3d9test
