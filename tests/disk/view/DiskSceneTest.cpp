// The disk's 3D scene as the start-up builds it from the generated content, and the frame's
// 3D steps, driven frame by frame: the flock from the rand() sequence, the camera on its
// path and its shake, the butterflies' flight and wing beat, the colour fade, the iris;
// and a disk whose scene files or images are missing or damaged.
#include "tests/support/RunFolder.h"

#include "crt/Rand.h"
#include "disk/view/CameraPath.h"
#include "disk/view/ColorGrading.h"
#include "disk/Diagnostics.h"
#include "disk/DiskApp.h"
#include "disk/view/LoopTimeController.h"
#include "disk/player/Playlist.h"
#include "engine/error/Error.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/CameraNode.h"
#include "engine/scene/MeshNode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SkyBoxNode.h"
#include "win32/Win32.h"
#include "d3d9/D3D9.h"
#include "d3d9_hooks/D3D9Hooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// The runtime library's sequence, written out again for the test.
class ReferenceRand {
public:
    int Next()
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }
    float Centred() { return static_cast<float>(Next() - 16383) / 32767.0f; }
    float Unit() { return static_cast<float>(Next()) / 32767.0f; }

private:
    std::uint32_t m_state = 1;
};

D3DXQUATERNION RollQuaternion(float angle)
{
    return D3DXQUATERNION(0.0f, 0.0f, std::sin(angle / 2), std::cos(angle / 2));
}

class DiskSceneTest : public ::testing::Test {
protected:
    // The run folder's gfx/ linked in file by file, so that a test may replace one.
    void LinkContent()
    {
        const fs::path source = fs::path(DISK_RUN_DIR) / "gfx";
        fs::create_directories("gfx");
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
            const fs::path target = fs::path("gfx") / fs::relative(entry.path(), source);
            if (entry.is_directory())
                fs::create_directories(target);
            else
                fs::create_symlink(entry.path(), target);
        }
    }
    void ReplaceContent(const std::string& path, const std::string& bytes)
    {
        fs::remove(path);
        std::ofstream(path, std::ios::binary) << bytes;
    }
    void Start()
    {
        m_app = std::make_unique<CDiskApp>();
        try {
            ASSERT_TRUE(m_app->InitInstance());
        } catch (const qex::CCommonError& error) {
            FAIL() << error.m_strMessage.c_str();
        }
        window = &m_app->GetMainWindow();
    }
    void TearDown() override
    {
        if (window && window->IsAlive())
            window->DestroyWindow();
        window = nullptr;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
        m_app.reset();
    }
    int CountNamed(CSceneNode* node, const char* name)
    {
        int count = std::string(node->m_strName.c_str()) == name ? 1 : 0;
        for (std::size_t i = 0; i < node->GetChildCount(); ++i)
            count += CountNamed(node->GetChild(i), name);
        return count;
    }

    disktest::RunFolder m_folder{"disk_view_"};
    std::unique_ptr<CDiskApp> m_app;
    CMainWindow* window = nullptr;
};

TEST_F(DiskSceneTest, TheFlockFollowsTheRandSequenceFromSeedOne)
{
    LinkContent();
    crt::srand(1);
    const DWORD before = timeGetTime();
    Start();
    const DWORD after = timeGetTime();
    CScene* scene = window->View().GetScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(window->View().GetFlights().size(), 8u);
    // The eight clones hang where the loaded node did, which is gone.
    CSceneNode* root = scene->GetRootNode();
    EXPECT_EQ(CountNamed(root, "Butterfly"), 8);
    ASSERT_EQ(scene->GetSkyBoxes().size(), 1u);
    ASSERT_NE(scene->GetCamera(), nullptr);

    ReferenceRand rand;
    for (const ButterflyFlight& flight : window->View().GetFlights()) {
        CSceneNode& node = *flight.spNode;
        EXPECT_EQ(node.GetParent(), root);
        D3DXVECTOR3 expected(53, 47, 43);
        expected.z += rand.Centred() * 50;
        expected.y += rand.Centred() * 250;
        expected.x += rand.Centred() * 250;
        const D3DXVECTOR3& position = node.m_currentTransform.m_vTranslation;
        EXPECT_NEAR(position.x, expected.x, 1e-3);
        EXPECT_NEAR(position.y, expected.y, 1e-3);
        EXPECT_NEAR(position.z, expected.z, 1e-3);
        EXPECT_FLOAT_EQ(node.m_currentTransform.m_vScale.x, 0.05f);
        EXPECT_FLOAT_EQ(node.m_currentTransform.m_vScale.z, 0.05f);

        const float roll = (static_cast<float>(rand.Next()) * 2 / 32767 - 1) * 6.2831855f;
        const D3DXQUATERNION turn = RollQuaternion(roll);
        const D3DXQUATERNION& rotation = node.m_currentTransform.m_qRotation;
        EXPECT_NEAR(rotation.z, turn.z, 1e-5);
        EXPECT_NEAR(rotation.w, turn.w, 1e-5);

        auto* clock = dynamic_cast<CLoopTimeController*>(node.GetTimeController());
        ASSERT_NE(clock, nullptr);
        EXPECT_FLOAT_EQ(clock->m_fTicksPerMs, 4.8f + rand.Unit() * 0.25f);
        EXPECT_EQ(clock->m_iFirstFrame, 60);
        EXPECT_EQ(clock->m_iLastFrame, 78);
        const DWORD delay = static_cast<DWORD>(rand.Next() % 1000);
        EXPECT_GE(clock->GetSegmentStart() - before, delay);
        EXPECT_LE(clock->GetSegmentStart() - before, delay + (after - before));
        EXPECT_EQ(clock->GetSelectedSegment(), 0);
        for (std::size_t i = 0; i < node.GetChildCount(); ++i)
            EXPECT_EQ(node.GetChild(i)->GetTimeController(), clock);

        const float direction = rand.Next() % 2 == 0 ? 1.0f : -1.0f;
        const D3DXQUATERNION spin = RollQuaternion((rand.Unit() * 0.015f + 0.01f) * direction);
        EXPECT_NEAR(flight.qSpin.z, spin.z, 1e-6);
        EXPECT_NEAR(flight.qSpin.w, spin.w, 1e-6);
        EXPECT_FLOAT_EQ(flight.fBobSpeed, rand.Unit() * 0.044f + 0.012f);
        EXPECT_EQ(flight.fBobPhase, 0.0f);
        EXPECT_FLOAT_EQ(flight.fBaseHeight, expected.z);
    }
    // Nine draws a butterfly, nothing else at start-up.
    EXPECT_EQ(crt::rand(), rand.Next());
}

TEST_F(DiskSceneTest, FramesMoveTheCameraTheFlockAndTheColours)
{
    LinkContent();
    Start();
    window->Player().Stop();
    CCameraNode* camera = window->View().GetCamera();
    ASSERT_NE(camera, nullptr);
    const ButterflyFlight& flight = window->View().GetFlights().at(0);
    const D3DXVECTOR3 start = flight.spNode->m_currentTransform.m_vTranslation;
    CSceneNode* wing = flight.spNode->FindByName("WingLeft", nullptr);
    ASSERT_NE(wing, nullptr);

    // The fade toward the second song's colours starts with its first frame.
    window->Player().NextSong();
    window->Player().Stop();
    const PlaylistEntry& song = g_playlist[1];
    DWORD colorA = 0, colorB = 0, fadeStart = 0;
    window->View().GetGrading(colorA, colorB, fadeStart);
    EXPECT_EQ(fadeStart, 0xFFFFFFFFu);

    D3DXQUATERNION firstWing{};
    int frame = 0;
    bool wingBeat = false;
    for (; frame < 179; ++frame) {
        window->RenderFrame();
        const DWORD now = window->View().GetView()->m_dwFrameTime;
        if (frame == 0) {
            window->View().GetGrading(colorA, colorB, fadeStart);
            EXPECT_EQ(fadeStart, now);
            EXPECT_EQ(colorA, 0xFF000000u);
            firstWing = wing->m_currentTransform.m_qRotation;
        } else if (!(wing->m_currentTransform.m_qRotation == firstWing)) {
            wingBeat = true;
        }
        // No pulses: the camera sits exactly on its path.
        const CameraPose pose = CameraOnPath(window->Skin().GetFrameCount(), window->Skin().GetSpinAngle());
        EXPECT_EQ(camera->GetEye().x, pose.eye.x);
        EXPECT_EQ(camera->m_vTarget.z, pose.target.z);
        if (frame < 178) {
            EXPECT_TRUE(window->View().GetIntro().IsActive()) << frame;
        }
    }
    EXPECT_FALSE(window->View().GetIntro().IsActive());
    EXPECT_TRUE(wingBeat);

    // Each frame one step along the heading, bobbing within 12 of the base height.
    const D3DXVECTOR3 end = flight.spNode->m_currentTransform.m_vTranslation;
    const float travelled = std::hypot(end.x - start.x, end.y - start.y);
    EXPECT_GT(travelled, 5.0f);
    EXPECT_LE(travelled, 179.0f + 1e-3f);
    EXPECT_LE(std::fabs(end.z - flight.fBaseHeight), 12.0f + 1e-4f);
    EXPECT_NEAR(flight.fBobPhase, std::fmod(179 * flight.fBobSpeed, 6.2831855f), 1e-3);
    // The clone's meshes draw where the clone is.
    const CSceneNode* body = flight.spNode->FindByName("ButterflyBody", nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(body->m_mWorld._41, end.x, 1.0);
    EXPECT_NEAR(body->m_mWorld._42, end.y, 1.0);

    // The fade as far as the frame clock has come, and at its end the song's colours.
    window->View().GetGrading(colorA, colorB, fadeStart);
    const DWORD now = window->View().GetView()->m_dwFrameTime;
    const float t = std::fmin(static_cast<float>(now - fadeStart) * FADE_RATE, 1.0f);
    EXPECT_EQ(colorA, FadeColor(0xFF000000, 0xFF000000, song.dwColor1, t));
    EXPECT_EQ(colorB, FadeColor(0xFF000000, 0xFF000000, song.dwColor2, t));
    while (timeGetTime() - fadeStart < 1600)
        Sleep(20);
    window->RenderFrame();
    window->View().GetGrading(colorA, colorB, fadeStart);
    EXPECT_EQ(colorA, song.dwColor1);
    EXPECT_EQ(colorB, song.dwColor2);
}

TEST_F(DiskSceneTest, PulsesShakeTheCamera)
{
    LinkContent();
    Start();
    window->Player().Stop();
    CCameraNode* camera = window->View().GetCamera();
    window->RenderFrame();
    const DWORD now = window->View().GetView()->m_dwFrameTime;
    window->Notes().QueuePulse(now, 5.0f);
    window->Notes().QueuePulse(now, 5.0f);
    window->Notes().QueuePulse(now + 60000, 1.0f);
    const float expected[] = {5.0f, 8.0f, 7.2f};
    for (float shake : expected) {
        window->RenderFrame();
        const CameraPose pose = CameraOnPath(window->Skin().GetFrameCount(), window->Skin().GetSpinAngle());
        const D3DXVECTOR3 eye = camera->GetEye();
        EXPECT_NEAR(std::fabs(eye.x - pose.eye.x), shake, 1e-3);
        EXPECT_NEAR(std::fabs(eye.y - pose.eye.y), shake, 1e-3);
        EXPECT_NEAR(std::fabs(eye.z - pose.eye.z), shake, 1e-3);
        EXPECT_NEAR(camera->m_vTarget.z - pose.target.z, eye.z - pose.eye.z, 1e-3);
        EXPECT_NEAR(window->View().GetShake(), shake - 0.8f, 1e-5);
    }
    // The pulse due in a minute waits.
    EXPECT_EQ(window->Notes().GetPulseCount(), 1u);
}

TEST_F(DiskSceneTest, WithoutContentTheDiskPlaysOnAnEmptyScene)
{
    // No gfx/ at all: nothing loads, no flock, frames still run.
    Start();
    ASSERT_NE(window->View().GetScene(), nullptr);
    EXPECT_TRUE(window->View().GetFlights().empty());
    EXPECT_TRUE(window->View().GetScene()->GetMeshes().empty());
    CSkyBoxNode* sky = window->View().GetScene()->GetSkyBoxes().at(0);
    EXPECT_EQ(sky->GetFace(CSkyBoxNode::FACE_TOP), nullptr);
    EXPECT_NE(window->View().GetGradientTexture(), nullptr);
    for (int i = 0; i < 3; ++i)
        window->RenderFrame();
    EXPECT_FALSE(window->Player().IsStopped());
}

TEST_F(DiskSceneTest, DamagedFilesLeaveOutOnlyThemselves)
{
    LinkContent();
    // A compiled tree whose stream is garbage, a sky face that is no JPEG, a bark image cut
    // short.
    ReplaceContent("gfx/tree6.tkml", std::string("TKMC\x78\xDA", 6) + std::string(200, '\x5A'));
    ReplaceContent("gfx/blissish/top.jpg", "not an image");
    {
        std::ifstream in(fs::path(DISK_RUN_DIR) / "gfx/bark.jpg", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ReplaceContent("gfx/bark.jpg", bytes.substr(0, bytes.size() / 3));
    }
    ::testing::internal::CaptureStderr();
    Start();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    CScene* scene = window->View().GetScene();
    ASSERT_NE(scene, nullptr);
    // The butterflies came from their own file.
    EXPECT_EQ(window->View().GetFlights().size(), 8u);
    EXPECT_EQ(scene->GetSkyBoxes().at(0)->GetFace(CSkyBoxNode::FACE_TOP), nullptr);
    EXPECT_NE(scene->GetSkyBoxes().at(0)->GetFace(CSkyBoxNode::FACE_BOTTOM), nullptr);
    EXPECT_EQ(scene->GetRootNode()->FindByName("Trunk", nullptr), nullptr);
    EXPECT_NE(errors.find("musicdisk: gfx/tree6.tkml could not be loaded, the scene goes on without it: "),
              std::string::npos)
        << errors;
    for (int i = 0; i < 3; ++i)
        window->RenderFrame();
}

TEST_F(DiskSceneTest, AFlockNeedsANodeNamedButterflyWithAParent)
{
    const struct {
        const char* markup;
    } cases[] = {
        // No such node.
        {"<tkml><animation first-frame=60 last-frame=78 frame-rate=30 tick-rate=160/>"
         "<scene id=Meadow><children><group id=Moth/></children></scene></tkml>"},
        // The file's scene itself is named so: the root, with nowhere to put clones.
        {"<tkml><scene id=Butterfly><children><group id=Moth/></children></scene></tkml>"},
    };
    for (const auto& c : cases) {
        fs::create_directories("gfx");
        ReplaceContent("gfx/butterfly.tkml", c.markup);
        crt::srand(1);
        Start();
        EXPECT_TRUE(window->View().GetFlights().empty()) << c.markup;
        EXPECT_NE(window->View().GetScene()->GetRootNode()->FindByName("Moth", nullptr), nullptr);
        // Nothing was drawn from the sequence.
        EXPECT_EQ(crt::rand(), 41);
        window->RenderFrame();
        TearDown();
    }
}

// Trails drawn through the 2D interface leave its stage states queued for restoring; the
// next frame's opaque pass must not draw with them (a white sky, an untextured trunk).
TEST_F(DiskSceneTest, TrailsLeaveTheNextFramesSceneTextured)
{
    LinkContent();
    Start();
    window->Player().Stop();
    struct Captured {
        int white = 0;
        int pixels = 0;
        static void Hook(HWND, const void* bgra, int width, int height, int pitch, void* context)
        {
            auto* self = static_cast<Captured*>(context);
            self->white = 0;
            self->pixels = width * height;
            for (int y = 0; y < height; ++y) {
                const auto* row = static_cast<const std::uint8_t*>(bgra) + static_cast<std::size_t>(y) * pitch;
                for (int x = 0; x < width; ++x)
                    self->white += row[x * 4] > 250 && row[x * 4 + 1] > 250 && row[x * 4 + 2] > 250 ? 1 : 0;
            }
        }
    } captured;
    // Past the iris, then particles that fly and trail.
    while (window->View().GetIntro().IsActive())
        window->RenderFrame();
    for (int note = 0; note < 12; ++note)
        window->Notes().GetNoteFeed().RequestParticle(note, window->View().GetView()->m_dwFrameTime);
    const DWORD start = timeGetTime();
    D3D9SetPresentHook(&Captured::Hook, &captured);
    int framesWithTrails = 0;
    while (timeGetTime() - start < 700) {
        window->RenderFrame();
        framesWithTrails += window->Notes().GetParticleSystem().GetCount() > 0 ? 1 : 0;
        EXPECT_LT(captured.white, captured.pixels / 20) << "white sky after " << framesWithTrails << " frames";
    }
    D3D9SetPresentHook(nullptr, nullptr);
    EXPECT_GT(framesWithTrails, 2);
}

// The opening iris on the running disk, trails flying through it: at frame 30 most of
// the view is still dark around the widening dot; the scene shows through it textured,
// not white, and after it.
TEST_F(DiskSceneTest, TheIrisOpensOnTheSceneAndLeavesItTextured)
{
    LinkContent();
    Start();
    struct Captured {
        int white = 0;
        int dark = 0;
        int pixels = 0;
        static void Hook(HWND, const void* bgra, int width, int height, int pitch, void* context)
        {
            auto* self = static_cast<Captured*>(context);
            self->white = self->dark = 0;
            self->pixels = width * height;
            for (int y = 0; y < height; ++y) {
                const auto* row = static_cast<const std::uint8_t*>(bgra) + static_cast<std::size_t>(y) * pitch;
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t* p = row + x * 4;
                    self->white += p[0] > 250 && p[1] > 250 && p[2] > 250 ? 1 : 0;
                    self->dark += p[0] < 8 && p[1] < 8 && p[2] < 8 ? 1 : 0;
                }
            }
        }
    } captured;
    D3D9SetPresentHook(&Captured::Hook, &captured);
    // Trails through the opening, as a song's first notes draw them.
    for (int note = 0; note < 12; ++note)
        window->Notes().GetNoteFeed().RequestParticle(note, window->View().GetView()->m_dwFrameTime);
    for (int frame = 1; frame <= 30; ++frame)
        window->RenderFrame();
    EXPECT_GT(captured.dark, captured.pixels / 2) << "frame 30";
    int frame = 30;
    while (window->View().GetIntro().IsActive()) {
        if (++frame % 4 == 0)
            window->Notes().GetNoteFeed().RequestParticle(frame % 12, window->View().GetView()->m_dwFrameTime);
        window->RenderFrame();
        if (frame > 60) {
            EXPECT_LT(captured.white, captured.pixels / 20) << "frame " << frame;
        }
    }
    for (int more = 0; more < 3; ++more)
        window->RenderFrame();
    D3D9SetPresentHook(nullptr, nullptr);
    EXPECT_LT(captured.white, captured.pixels / 20) << "after the iris";
    EXPECT_LT(captured.dark, captured.pixels / 20) << "after the iris";
}

// The state stacks' traces and the mesh build's lines reach standard output only when
// asked for, worded as ever.
TEST_F(DiskSceneTest, DiagnosticsOnlyWhenAsked)
{
    LinkContent();
    const struct {
        const char* variable;
        bool states, import;
    } cases[] = {
        {nullptr, false, false},
        {"DISK_TRACE_STATES", true, false},
        {"DISK_TRACE_IMPORT", false, true},
    };
    for (const auto& c : cases) {
        if (c.variable)
            setenv(c.variable, "1", 1);
        ::testing::internal::CaptureStdout();
        Start();
        window->RenderFrame();
        std::fflush(stdout);
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (c.variable)
            unsetenv(c.variable);
        // The view's base cull mode, D3DRS_CULLMODE (22) = D3DCULL_CW (2).
        EXPECT_EQ(out.find("Set: 22=2\n") != std::string::npos, c.states) << (c.variable ? c.variable : "none");
        EXPECT_EQ(out.find("Push\n") != std::string::npos, c.states);
        EXPECT_EQ(out.find("Parsing vertices...\n") != std::string::npos, c.import);
        if (!c.states && !c.import) {
            EXPECT_EQ(out, "");
        }
        TearDown();
    }
    // "0" and "" ask for nothing.
    setenv("DISK_TRACE_STATES", "0", 1);
    setenv("DISK_TRACE_IMPORT", "", 1);
    EXPECT_FALSE(GetDiagnostics().bTraceStates);
    EXPECT_FALSE(GetDiagnostics().bTraceImport);
    unsetenv("DISK_TRACE_STATES");
    unsetenv("DISK_TRACE_IMPORT");
    // The program's options ask as well.
    RequestDiagnostics({true, false});
    EXPECT_TRUE(GetDiagnostics().bTraceStates);
    EXPECT_FALSE(GetDiagnostics().bTraceImport);
    RequestDiagnostics({});
}

} // namespace
