// CDirect3D on a real window and device: creation and its fall-through to REF, the failure
// messages, formats, the frame clock, quads read back and presented into the window.
#include "RenderFixture.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace rendertest {
namespace {

// Drives the Direct3D wrapper from its empty state through creation, failure, format queries and
// drawing to the release at process exit. The creation cases steer Direct3D through a
// D3D9TestFaults record, which has to be installed before Create runs, and one of its hooks
// reports every CreateDevice attempt to a script. The drawing cases change render states through
// the wrapper's stacks, where values set on a pushed level need a Flush before the draw, and then
// compare pixels read back from the back buffer or the window. Reference counts are checked along
// the way, since Release returning 0 shows that nothing else still holds the object.
TEST(CDirect3DDefaults, ConstructorLeavesEverythingEmpty)
{
    CErrorLog log;
    auto* d3d = new CDirect3D;
    EXPECT_EQ(d3d->GetRefCount(), 1);
    EXPECT_EQ(d3d->GetDirect3D(), nullptr);
    EXPECT_EQ(d3d->GetDevice(), nullptr);
    EXPECT_EQ(d3d->GetMatrixStack(), nullptr);
    EXPECT_EQ(d3d->m_pp.BackBufferCount, 1u);
    EXPECT_EQ(d3d->m_pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(d3d->m_pp.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(d3d->m_pp.PresentationInterval, D3DPRESENT_INTERVAL_ONE);
    EXPECT_EQ(d3d->m_pp.BackBufferWidth, 0u);
    EXPECT_EQ(d3d->m_pp.Windowed, FALSE);
    EXPECT_EQ(d3d->m_pp.hDeviceWindow, nullptr);
    // Zero levels means no state has been captured. A successful Create turns this into one base
    // level per stack.
    EXPECT_EQ(d3d->m_renderStates.GetLevelCount(), 0u);
    EXPECT_EQ(d3d->m_samplers[7].GetLevelCount(), 0u);
    EXPECT_EQ(d3d->m_tss[0].GetOwner(), nullptr);
    // Nothing to ask and nothing to draw on yet.
    EXPECT_FALSE(d3d->IsValidFormat(0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8));
    // Without a device, Present answers with an error code instead of raising, so a caller has to
    // look at the result.
    EXPECT_EQ(d3d->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    // The constructor's own reference is the only one, so a single Release takes the count from 1
    // to 0.
    EXPECT_EQ(d3d->Release(), 0);
}

TEST_F(RenderTest, CreateKeepsTheAdapterDeviceAndCapturedStates)
{
    // The two clock readings bracket the creation. The start time has to fall between them, and
    // equality is allowed because the clock counts whole milliseconds.
    const DWORD before = timeGetTime();
    ASSERT_TRUE(CreateDirect3D());
    const DWORD after = timeGetTime();

    ASSERT_NE(Device(), nullptr);
    EXPECT_NE(m_pD3D->GetMatrixStack(), nullptr);
    EXPECT_EQ(m_pD3D->m_iAdapter, 0u);
    EXPECT_EQ(m_pD3D->m_dm.Format, D3DFMT_X8R8G8B8);
    // The back buffer takes the format of the current display mode, not one chosen by the caller.
    EXPECT_EQ(m_pD3D->m_pp.BackBufferFormat, m_pD3D->m_dm.Format);
    EXPECT_EQ(m_pD3D->m_pp.BackBufferWidth, static_cast<UINT>(kViewWidth));
    EXPECT_NE(m_pD3D->m_ai.Description[0], '\0');
    EXPECT_EQ(m_pD3D->m_caps.DeviceType, m_pD3D->m_devType);
    EXPECT_EQ(m_pD3D->m_caps.MaxTextureBlendStages, 8u);

    // The focus window is the device window.
    D3DDEVICE_CREATION_PARAMETERS creation{};
    ASSERT_EQ(Device()->GetCreationParameters(&creation), D3D_OK);
    EXPECT_EQ(creation.hFocusWindow, m_hView);
    EXPECT_EQ(creation.DeviceType, m_pD3D->m_devType);
    EXPECT_EQ(creation.BehaviorFlags & D3DCREATE_MULTITHREADED, 0u);

    // Creation starts both clocks from the same value, so the first frame sees no elapsed time.
    // UpdateFrameTime then moves only the frame time on, which the second bracket checks.
    EXPECT_EQ(m_pD3D->m_dwStartTime, m_pD3D->m_dwFrameTime);
    EXPECT_LE(before, m_pD3D->m_dwStartTime);
    EXPECT_LE(m_pD3D->m_dwStartTime, after);
    const DWORD t0 = timeGetTime();
    m_pD3D->UpdateFrameTime();
    EXPECT_LE(t0, m_pD3D->m_dwFrameTime);
    EXPECT_LE(m_pD3D->m_dwFrameTime, timeGetTime());

    // Every stack is bound with one base level holding the device's values.
    for (int n = 0; n < CDirect3D::STAGE_COUNT; ++n) {
        EXPECT_EQ(m_pD3D->m_tss[n].GetOwner(), m_pD3D);
        EXPECT_EQ(m_pD3D->m_tss[n].m_dwStage, static_cast<std::uint32_t>(n));
        EXPECT_EQ(m_pD3D->m_tss[n].GetLevelCount(), 1u);
        EXPECT_EQ(m_pD3D->m_samplers[n].m_dwStage, static_cast<std::uint32_t>(n));
        EXPECT_EQ(m_pD3D->m_samplers[n].GetLevelCount(), 1u);
        // The base level was read from the device, so nothing may be waiting to be written back to
        // it.
        EXPECT_EQ(m_pD3D->m_samplers[n].GetPending().GetCount(), 0u);
    }
    // A sample of Direct3D 9 default values, spread over the three kinds of stack and several
    // stages. Stage 0 modulates while stage 1 is disabled, and the texture coordinate index equals
    // the stage number, so a capture that read one stage for all would show up here.
    struct Expected {
        const CSmartStack* stack;
        std::uint32_t id;
        std::uint32_t value;
    } expected[] = {
        {&m_pD3D->m_renderStates, D3DRS_CULLMODE, D3DCULL_CCW},
        {&m_pD3D->m_renderStates, D3DRS_ZENABLE, D3DZB_TRUE},
        {&m_pD3D->m_renderStates, D3DRS_LIGHTING, TRUE},
        {&m_pD3D->m_renderStates, D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu},
        {&m_pD3D->m_tss[0], D3DTSS_COLOROP, D3DTOP_MODULATE},
        {&m_pD3D->m_tss[1], D3DTSS_COLOROP, D3DTOP_DISABLE},
        {&m_pD3D->m_tss[3], D3DTSS_TEXCOORDINDEX, 3},
        {&m_pD3D->m_samplers[0], D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},
        {&m_pD3D->m_samplers[5], D3DSAMP_MAGFILTER, D3DTEXF_POINT},
    };
    for (const Expected& e : expected) {
        std::uint32_t value = 0;
        EXPECT_TRUE(e.stack->m_levels[0]->Find(e.id, value)) << e.id;
        EXPECT_EQ(value, e.value) << e.id;
        // The captured value must also be in the stack's record of what the device holds. If the
        // two disagreed at the start, a later comparison against that record would go wrong.
        EXPECT_TRUE(e.stack->GetOnDevice().HasValue(e.id, e.value)) << e.id;
    }
    // Ids the device does not define are left out; ids past the range are not read.
    EXPECT_FALSE(m_pD3D->m_renderStates.m_levels[0]->Has(10));
    EXPECT_FALSE(m_pD3D->m_renderStates.m_levels[0]->Has(D3DRS_SCISSORTESTENABLE));
    // D3DTSS_RESULTARG is id 28 and is captured, while D3DTSS_CONSTANT is id 32 and is not, so the
    // range read for a texture stage ends between them.
    EXPECT_FALSE(m_pD3D->m_tss[0].m_levels[0]->Has(D3DTSS_CONSTANT));
    EXPECT_TRUE(m_pD3D->m_tss[0].m_levels[0]->Has(D3DTSS_RESULTARG));
    EXPECT_TRUE(m_pD3D->m_samplers[0].m_levels[0]->Has(D3DSAMP_DMAPOFFSET));
}

// Records each CreateDevice attempt and refuses the ones the case names.
struct CreationScript {
    // Attempts in the order they were made, refused ones included.
    std::vector<std::pair<D3DDEVTYPE, DWORD>> attempts;
    // The second member is a mask of behaviour flags, not an exact value: a pair matches when the
    // device type is equal and at least one flag is shared.
    std::vector<std::pair<D3DDEVTYPE, DWORD>> refused;
    // Kept apart from refError so that a case can tell which device type's error ends up in the
    // message.
    HRESULT halError = D3DERR_NOTAVAILABLE;
    HRESULT refError = D3DERR_NOTAVAILABLE;

    // Static because the hook is a plain function pointer; the script itself comes back through
    // the context pointer.
    static HRESULT Ask(D3DDEVTYPE devType, DWORD flags, void* context)
    {
        auto* self = static_cast<CreationScript*>(context);
        // Recorded before the refusal is looked up, so a refused attempt still counts.
        self->attempts.emplace_back(devType, flags);
        for (const auto& r : self->refused) {
            if (r.first == devType && (flags & r.second))
                return devType == D3DDEVTYPE_HAL ? self->halError : self->refError;
        }
        // Success here only lets the attempt go ahead. In the case without a hardware device
        // nothing is refused by the script, yet the HAL attempts still fail and creation moves on
        // to REF.
        return D3D_OK;
    }
};

// Each case compares the full list of attempts, so both the order and the stopping point are
// fixed. With only mixed processing refused, the script sees HAL mixed, then HAL hardware, and the
// list must end there because the second attempt succeeded.
TEST_F(RenderTest, CreationFallsThroughHalAttemptsToRef)
{
    using Attempts = std::vector<std::pair<D3DDEVTYPE, DWORD>>;
    const std::pair<D3DDEVTYPE, DWORD> halMixed{D3DDEVTYPE_HAL, D3DCREATE_MIXED_VERTEXPROCESSING},
        halHardware{D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING},
        halSoftware{D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        refSoftware{D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING};
    struct Case {
        const char* name;
        bool offerHal;  // a HAL on the software renderer, as a machine with hardware has
        Attempts refused;
        Attempts expectedAttempts;
    } cases[] = {
        {"no hardware device", false, {}, {halMixed, halHardware, halSoftware, refSoftware}},
        {"every HAL attempt refused", true, {halMixed, halHardware, halSoftware},
         {halMixed, halHardware, halSoftware, refSoftware}},
        {"HAL refusing mixed processing", true, {halMixed}, {halMixed, halHardware}},
        {"HAL with software processing only", true, {halMixed, halHardware}, {halMixed, halHardware, halSoftware}},
        {"HAL with mixed processing", true, {}, {halMixed}},
    };
    // Without the made-up HAL, this machine must have no hardware renderer for the first case.
    IDirect3D9* probe = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(probe, nullptr);
    D3DCAPS9 halCaps{};
    // A real HAL would accept the first attempt, and the case that expects to reach REF could not
    // hold on such a machine.
    const bool hardwareHal = probe->GetDeviceCaps(0, D3DDEVTYPE_HAL, &halCaps) == D3D_OK;
    probe->Release();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.offerHal && hardwareHal) {
            std::printf("skipped \"%s\": this machine has a hardware renderer\n", c.name);
            continue;
        }
        CreationScript script;
        script.refused = c.refused;
        D3D9TestFaults faults{};
        faults.softwareHal = c.offerHal;
        faults.createDevice = CreationScript::Ask;
        // The context points at a script local to this pass, so the hook has to be taken out again
        // before the pass ends.
        faults.createDeviceContext = &script;
        D3D9SetTestFaults(&faults);
        ASSERT_TRUE(CreateDirect3D());
        D3D9SetTestFaults(nullptr);

        EXPECT_EQ(script.attempts, c.expectedAttempts);
        // The last expected attempt is the one that succeeded, so the device must report exactly
        // its type and flags.
        const auto& last = c.expectedAttempts.back();
        EXPECT_EQ(m_pD3D->m_devType, last.first);
        D3DDEVICE_CREATION_PARAMETERS creation{};
        ASSERT_EQ(Device()->GetCreationParameters(&creation), D3D_OK);
        EXPECT_EQ(creation.DeviceType, last.first);
        // Compared for equality, not as a mask, so an extra creation flag would also fail the
        // case.
        EXPECT_EQ(creation.BehaviorFlags, last.second);
        EXPECT_EQ(m_pD3D->Release(), 0);
        // The object is gone once its count reaches 0. Clearing the pointer keeps the next pass,
        // and whatever runs after the loop, from using it.
        m_pD3D = nullptr;
    }
}

TEST_F(RenderTest, CreationFailuresRaiseTheirMessages)
{
    // Static so that the captureless lambda in the table can name it; only such a lambda converts
    // to the function pointer that the table stores.
    static CreationScript refuseAll;
    // The mask 0xE0 joins the software (0x20), hardware (0x40) and mixed (0x80) vertex processing
    // flags, so every attempt on either device type is refused.
    refuseAll.refused = {{D3DDEVTYPE_HAL, 0xE0}, {D3DDEVTYPE_REF, 0xE0}};
    // HAL attempts keep the default D3DERR_NOTAVAILABLE. Finding the out of memory text in the
    // message therefore proves that the error came from REF.
    refuseAll.refError = D3DERR_OUTOFVIDEOMEMORY;
    struct Case {
        const char* name;
        void (*fault)(D3D9TestFaults& faults);
        const char* message;
        // The identifier is read before the device is made, so it is filled in for failures from
        // CreateDevice onwards and empty for earlier ones.
        bool identifierRead;
        // The capabilities are asked of the device itself, so when that call fails the device
        // already exists and stays with the object.
        bool deviceKept;
    } cases[] = {
        {"Direct3DCreate9", [](D3D9TestFaults& f) { f.failDirect3DCreate9 = true; },
         "Failed to create IDirect3D interface", false, false},
        {"GetAdapterDisplayMode", [](D3D9TestFaults& f) { f.adapterDisplayMode = D3DERR_INVALIDCALL; },
         "m_spDirect3D->GetAdapterDisplayMode(iAdapter, &m_dm) failed.\nError:\t\tD3DERR_INVALIDCALL (0x8876086c)\n"
         "Description:\tInvalid call.\nFile:\t\t.\\Direct3D+31\n",
         false, false},
        {"GetAdapterIdentifier", [](D3D9TestFaults& f) { f.adapterIdentifier = D3DERR_NOTAVAILABLE; },
         "m_spDirect3D->GetAdapterIdentifier(iAdapter, 0, &m_ai) failed.\nError:\t\tD3DERR_NOTAVAILABLE (0x8876086a)\n"
         "Description:\tThis device does not support the queried technique.\nFile:\t\t.\\Direct3D+32\n",
         false, false},
        {"CreateDevice",
         [](D3D9TestFaults& f) {
             f.createDevice = CreationScript::Ask;
             f.createDeviceContext = &refuseAll;
             f.softwareHal = true;
         },
         "hRes failed.\nError:\t\tD3DERR_OUTOFVIDEOMEMORY (0x8876017c)\nDescription:\tDirect3D does not have enough "
         "display memory to perform the operation.\nFile:\t\t.\\Direct3D+49\n",
         true, false},
        {"GetDeviceCaps", [](D3D9TestFaults& f) { f.deviceCaps = D3DERR_DEVICELOST; },
         "m_spDirect3DDevice->GetDeviceCaps(&m_caps) failed.\nError:\t\tD3DERR_DEVICELOST (0x88760868)\n"
         "Description:\tThe device has been lost but cannot be reset at this time.\nFile:\t\t.\\Direct3D+53\n",
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3D9TestFaults faults{};
        c.fault(faults);
        D3D9SetTestFaults(&faults);
        // Create is called by hand further down so that its exception can be caught here and the
        // half-built object examined afterwards.
        CDirect3D* d3d = NewDirect3D();
        // Equal to none of the expected messages, so a Create that raises nothing fails the
        // comparison.
        std::string message = "(nothing raised)";
        try {
            d3d->Create(m_hView, 0);
        } catch (const qex::CCommonError& error) {
            // Copied into a string because the exception object ends with the catch block.
            message = error.m_strMessage.c_str();
        }
        D3D9SetTestFaults(nullptr);
        EXPECT_EQ(message, c.message);
        const std::vector<qex::CErrorData> logged = m_log.GetErrors();
        ASSERT_FALSE(logged.empty());
        // Raising an error also writes it to the log, and the newest entry must carry the same
        // text as the exception.
        EXPECT_STREQ(logged.back().m_strMessage.c_str(), c.message);
        EXPECT_EQ(d3d->m_ai.Description[0] != '\0', c.identifierRead);
        EXPECT_EQ(d3d->GetDevice() != nullptr, c.deviceKept);
        // Nothing after the failing step ran.
        EXPECT_EQ(d3d->GetMatrixStack(), nullptr);
        EXPECT_EQ(d3d->m_renderStates.GetLevelCount(), 0u);
        // A failed Create does not use up the caller's reference; it still has to be released, and
        // it must be the only one left.
        EXPECT_EQ(d3d->Release(), 0);
    }
    // The REF attempt was the last one and its error is the one reported.
    ASSERT_FALSE(refuseAll.attempts.empty());
    EXPECT_EQ(refuseAll.attempts.back().first, D3DDEVTYPE_REF);
}

// Each row changes one thing. A8 is asked for twice with the same arguments, and only its
// availability in the fault record turns the answer from true to false.
TEST_F(RenderTest, IsValidFormatIsTrueOnlyForD3DOk)
{
    ASSERT_TRUE(CreateDirect3D());
    struct Case {
        const char* name;
        DWORD usage;
        D3DFORMAT format;
        D3DFORMAT unavailable;
        UINT adapter;
        bool valid;
    } cases[] = {
        {"A8R8G8B8 texture", 0, D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN, 0, true},
        {"A8 texture", 0, D3DFMT_A8, D3DFMT_UNKNOWN, 0, true},
        {"A8 not available", 0, D3DFMT_A8, D3DFMT_A8, 0, false},
        {"render-target texture", D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN, 0, false},
        {"invalid call (no such adapter)", 0, D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3D9TestFaults faults{};
        faults.unavailableFormat = c.unavailable;
        D3D9SetTestFaults(&faults);
        // IsValidFormat takes its adapter from this member and not from an argument, so writing it
        // is the way to ask about adapter 3, which does not exist.
        m_pD3D->m_iAdapter = c.adapter;
        EXPECT_EQ(m_pD3D->IsValidFormat(c.usage, D3DRTYPE_TEXTURE, c.format), c.valid);
    }
    // The last row leaves the adapter at 3; this puts back the one the device was created on.
    m_pD3D->m_iAdapter = 0;
}

// A 2 × 2 managed texture: texel (u, v) has colour kTexels[v][u].
constexpr std::uint32_t kTexels[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}};

// Hands the caller a reference to release, or null when creation failed. Failures are noted with
// EXPECT because the ASSERT macros cannot be used in a function that returns a value.
IDirect3DTexture9* MakeQuadrantTexture(IDirect3DDevice9* device)
{
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    if (!texture)
        return nullptr;
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (int v = 0; v < 2; ++v)
        for (int u = 0; u < 2; ++u) {
            // The table holds colours without alpha, so full opacity is added: 0xFF0000 becomes
            // 0xFFFF0000.
            const std::uint32_t argb = 0xFF000000u | kTexels[v][u];
            // Rows are stepped by the pitch, which may be larger than the 8 bytes two texels need.
            // Texel (1, 1) is written at Pitch + 4.
            std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + v * lr.Pitch + u * 4, &argb, 4);
        }
    texture->UnlockRect(0);
    return texture;
}

// Pixel centres lie on whole coordinates in Direct3D 9, so a square from -0.5 to 31.5 covers
// pixels 0 to 31 exactly.
TEST_F(RenderTest, QuadsMapCornersAndTextureCoordinatesInStripOrder)
{
    ASSERT_TRUE(CreateDirect3D());
    IDirect3DTexture9* texture = MakeQuadrantTexture(Device());
    ASSERT_NE(texture, nullptr);

    // Corners as the disk passes them: P1 bottom-left, P2 top-left, P3 bottom-right,
    // P4 top-right; a 32 × 32 square at the origin.
    const D3DXVECTOR3 p1(-0.5f, 31.5f, 0), p2(-0.5f, -0.5f, 0), p3(31.5f, 31.5f, 0), p4(31.5f, -0.5f, 0);
    // The coordinates do not land on the corner with the same number: t1 goes to P3, t2 to P4, t3
    // to P1 and t4 to P2. In the half-turn row t1 is (0, 0) and shows at the bottom right, while
    // t4 is (1, 1) and shows at the top left. DrawQuad picks coordinates that show the texture
    // upright.
    struct Case {
        const char* name;
        bool textured;
        D3DXVECTOR2 t1, t2, t3, t4;
        // Texels (u, v) seen in the top-left, top-right, bottom-left and bottom-right quarters.
        int seen[4][2];
    } cases[] = {
        {"DrawQuad", false, {}, {}, {}, {}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"DrawTexturedQuad, turned half way", true, {0, 0}, {0, 1}, {1, 0}, {1, 1}, {{1, 1}, {0, 1}, {1, 0}, {0, 0}}},
        {"DrawTexturedQuad, mirrored", true, {0, 1}, {0, 0}, {1, 1}, {1, 0}, {{1, 0}, {0, 0}, {1, 1}, {0, 1}}},
    };
    // The changes go on a level of their own, so one Pop brings back the captured defaults.
    // Culling is off so that winding plays no part, and depth testing is off because the loop
    // clears only the colour target.
    m_pD3D->m_renderStates.Push();
    m_pD3D->m_renderStates.Set(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pD3D->m_renderStates.Set(D3DRS_ZENABLE, D3DZB_FALSE);
    m_pD3D->m_renderStates.Flush();
    ASSERT_EQ(Device()->SetTexture(0, texture), D3D_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
        ASSERT_EQ(Device()->BeginScene(), D3D_OK);
        const HRESULT hr = c.textured ? m_pD3D->DrawTexturedQuad(p1, p2, p3, p4, c.t1, c.t2, c.t3, c.t4, 0xFFFFFFFF)
                                      : m_pD3D->DrawQuad(p1, p2, p3, p4, 0xFFFFFFFF);
        EXPECT_EQ(hr, D3D_OK);
        ASSERT_EQ(Device()->EndScene(), D3D_OK);
        DWORD fvf = 0;
        Device()->GetFVF(&fvf);
        // 0x144 is D3DFVF_XYZRHW (0x004), D3DFVF_DIFFUSE (0x040) and D3DFVF_TEX1 (0x100): corners
        // already in screen space, a colour and one set of texture coordinates.
        EXPECT_EQ(fvf, 0x144u);
        const auto pixels = ReadBackBuffer();
        // Each texel fills 16 × 16 pixels, so these points sit in the middle of a quarter, well
        // away from the borders between texels.
        const int centres[4][2] = {{8, 8}, {24, 8}, {8, 24}, {24, 24}};
        // The seen table stores (u, v) but the texel table is indexed by row first, hence the
        // swapped subscripts.
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(At(pixels, centres[q][0], centres[q][1]), kTexels[c.seen[q][1]][c.seen[q][0]]) << "quarter " << q;
        EXPECT_EQ(At(pixels, 40, 8), 0u);
        EXPECT_EQ(At(pixels, 8, 40), 0u);
    }
    // The device holds a reference to a bound texture, so it is unbound before the test lets go of
    // its own.
    Device()->SetTexture(0, nullptr);
    texture->Release();
    m_pD3D->m_renderStates.Pop();
    // Pop needs a Flush as well before the device is sure to have the old values, and the next
    // check relies on them.
    m_pD3D->m_renderStates.Flush();
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
}

TEST_F(RenderTest, AQuadInTheFrameReachesTheWindowThroughPresent)
{
    ASSERT_TRUE(CreateDirect3D());
    constexpr std::uint32_t kColor = 0x20C040;
    // A frame as the disk renders one.
    m_pD3D->UpdateFrameTime();
    ASSERT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(Device()->BeginScene(), D3D_OK);
    m_pD3D->m_renderStates.Push();
    // P1, P2 and P3 as passed run clockwise on the screen, yet the quad must survive this mode.
    // The strip is therefore drawn with the opposite winding, and the default D3DCULL_CCW would
    // drop it.
    m_pD3D->m_renderStates.Set(D3DRS_CULLMODE, D3DCULL_CW);
    m_pD3D->m_renderStates.Set(D3DRS_ZENABLE, D3DZB_FALSE);
    m_pD3D->m_renderStates.Flush();
    // Pixels 8..39 × 4..35.
    EXPECT_EQ(m_pD3D->DrawQuad(D3DXVECTOR3(8, 36, 0), D3DXVECTOR3(8, 4, 0), D3DXVECTOR3(40, 36, 0),
                               D3DXVECTOR3(40, 4, 0), 0xFF000000 | kColor),
              D3D_OK);
    m_pD3D->m_renderStates.Pop();
    ASSERT_EQ(Device()->EndScene(), D3D_OK);

    // Read before Present, because a swap chain with the discard effect does not keep the back
    // buffer's contents afterwards.
    const auto pixels = ReadBackBuffer();
    // Here the edges run through pixel centres, and the fill rule gives a quad its left and top
    // edges but not its right and bottom ones. Pixel 8 is therefore inside and pixel 40 outside,
    // and the probes sit on both sides of each edge.
    const struct {
        int x, y;
        bool inside;
    } probes[] = {{8, 4, true}, {39, 35, true}, {20, 20, true}, {7, 20, false},
                  {40, 20, false}, {20, 3, false}, {20, 36, false}, {60, 44, false}};
    for (const auto& p : probes)
        EXPECT_EQ(At(pixels, p.x, p.y), p.inside ? kColor : 0u) << p.x << "," << p.y;

    ASSERT_EQ(m_pD3D->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // The picture covers the whole top window, while the device draws into a view inside it. A
    // probe is found by adding the view's offset and stepping rows by the top window's width.
    const auto window = ReadWindow();
    for (const auto& p : probes)
        EXPECT_EQ(window[static_cast<std::size_t>(kViewY + p.y) * kTopWidth + kViewX + p.x], p.inside ? kColor : 0u)
            << p.x << "," << p.y;
}

// The disk lets go of its view before it ends, but the texture cache keeps its reference
// until static destruction: the device is then destroyed after everything else.
TEST(CDirect3DExit, TheCacheReleasesTheLastDeviceReferenceAtProcessExit)
{
    // In this style the child process runs the test program afresh instead of carrying on from a
    // fork, so it has its own window, device and static objects.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Leaving through std::exit runs the static destructors, which is where the cache drops the
    // last reference; a crash there would spoil the exit code. The count can still be read after
    // Release because the cache holds the object, and a count other than 1 ends with code 2.
    EXPECT_EXIT(
        {
            ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
            WNDCLASSEXA info{};
            info.cbSize = sizeof info;
            info.lpfnWndProc = TestWindowProc;
            info.lpszClassName = "RenderExitWindow";
            RegisterClassExA(&info);
            HWND top = CreateWindowExA(0, "RenderExitWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr,
                                       nullptr, nullptr, nullptr);
            auto* d3d = new CDirect3D;
            d3d->m_pp.Windowed = TRUE;
            d3d->m_pp.BackBufferWidth = 40;
            d3d->m_pp.BackBufferHeight = 30;
            d3d->m_pp.EnableAutoDepthStencil = TRUE;
            d3d->Create(top, 0);
            g_textureCache.SetDirect3D(d3d);
            d3d->GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
            d3d->Present(nullptr, nullptr, nullptr, nullptr);
            d3d->Release();
            std::exit(d3d->GetRefCount() == 1 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace rendertest
