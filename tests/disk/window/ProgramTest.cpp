// The whole disk, headless: WinMain runs the real loop on the test's thread while a
// driver thread clicks through the display's input path and looks at the window's
// state on the loop's thread.
#include "tests/support/DiskSession.h"
#include "tests/support/RunProgram.h"

#include "disk/DiskApp.h"
#include "disk/skin/SkinLayout.h"
#include "win32_testinput/TestInput.h"
#include "win32/Win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The disk in the test's process, one fresh run folder a test.
class ProgramTest : public ::testing::Test, protected disktest::DiskSession {
protected:
    ProgramTest() : DiskSession("disk_window_") {}
    using DiskSession::Run; // the program's run, not the test's

    // Minimises the window with its button and waits until the frames have stopped (the
    // pause takes effect through the queue); the frame count they stopped at.
    unsigned MinimiseAndWaitForTheFramesToStop()
    {
        const CRect& minimise = skin::kButtons[skin::BUTTON_MINIMISE];
        Click(minimise.left + 3, minimise.top + 3);
        EXPECT_TRUE(Eventually([](CMainWindow& w) { return IsIconic(w.GetHandle()) != FALSE; }));
        unsigned frames = Read<unsigned>([](CMainWindow& w) { return w.Skin().GetFrameCount(); });
        for (int i = 0; i < 50; ++i) {
            std::this_thread::sleep_for(100ms);
            const unsigned now = Read<unsigned>([](CMainWindow& w) { return w.Skin().GetFrameCount(); });
            if (now == frames)
                break;
            frames = now;
        }
        return frames;
    }
};

TEST_F(ProgramTest, StartsCentredPlaysAndClosesWithExitCodeOne)
{
    const int result = Run([&] {
        OnUi([&] {
            EXPECT_STREQ(Window().ClassData().lpszClassName, "MusicDisk");
            WNDCLASSEXA registered{};
            registered.cbSize = sizeof registered;
            EXPECT_TRUE(GetClassInfoExA(nullptr, "MusicDisk", &registered));
            EXPECT_EQ(registered.style & CS_OWNDC, static_cast<UINT>(CS_OWNDC));
            EXPECT_STREQ(Window().GetText().c_str(), "thornwick - velmor");
            RECT desk;
            GetWindowRect(GetDesktopWindow(), &desk);
            RECT r;
            GetWindowRect(Hwnd(), &r);
            EXPECT_EQ(r.right - r.left, 530);
            EXPECT_EQ(r.bottom - r.top, 356);
            EXPECT_EQ(r.left, (desk.right - desk.left) / 2 - 530 / 2);
            EXPECT_EQ(r.top, (desk.bottom - desk.top) / 2 - 356 / 2);
            EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(Hwnd(), GWL_STYLE)) & 0x86000000u, 0x86000000u);
            EXPECT_TRUE(GetWindowLongA(Hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
            EXPECT_EQ(Window().Player().GetSong(), 0);
            EXPECT_FALSE(Window().Player().IsPaused());
            EXPECT_EQ(Window().Player().GetVolume(), 0.75f);
        });
        EXPECT_TRUE(Eventually([](CMainWindow& w) { return w.Skin().GetFrameCount() > 10; })) << "frames run";
        Click(skin::kButtons[skin::BUTTON_CLOSE].left + 5, skin::kButtons[skin::BUTTON_CLOSE].top + 5);
    });
    EXPECT_EQ(result, 1);
    // The sound library was freed: it opens again.
    EXPECT_TRUE(BASS_Init(0, 48000, 0, nullptr, nullptr));
    BASS_Free();
}

TEST_F(ProgramTest, ButtonsRunTheirCommandsOnReleaseIncludingTheirEdges)
{
    Run([&] {
        const CRect& prev = skin::kButtons[skin::BUTTON_PREV];
        Click(prev.right, prev.bottom); // the edge counts
        EXPECT_TRUE(Eventually([](CMainWindow& w) { return w.Player().GetSong() == 29 && !w.Player().IsPaused(); }));
        const CRect& next = skin::kButtons[skin::BUTTON_NEXT];
        Click(next.left, next.top);
        EXPECT_TRUE(Eventually([](CMainWindow& w) { return w.Player().GetSong() == 0; }));
        const CRect& pause = skin::kButtons[skin::BUTTON_PAUSE];
        Click(pause.left + 3, pause.top + 3);
        EXPECT_TRUE(Eventually([](CMainWindow& w) { return w.Player().IsPaused() && !w.Player().IsStopped(); }));
        const CRect& play = skin::kButtons[skin::BUTTON_PLAY];
        Click(play.left + 3, play.top + 3);
        EXPECT_TRUE(Eventually([](CMainWindow& w) { return !w.Player().IsPaused(); }));
        const CRect& stop = skin::kButtons[skin::BUTTON_STOP];
        Click(stop.left + 3, stop.top + 3);
        EXPECT_TRUE(Eventually([](CMainWindow& w) { return w.Player().IsStopped(); }));
        // Pressed on play, released over pause: pause runs (and starts the stopped song).
        Move(play.left + 3, play.top + 3);
        Button(play.left + 3, play.top + 3, true);
        Move(pause.left + 3, pause.top + 3);
        Button(pause.left + 3, pause.top + 3, false);
        EXPECT_TRUE(Eventually([](CMainWindow& w) { return !w.Player().IsStopped() && !w.Player().IsPaused(); }));
        EXPECT_EQ(Read<int>([](CMainWindow& w) { return w.GetHotButton(); }), skin::BUTTON_PAUSE);
    });
}

TEST_F(ProgramTest, OnePixelPastAButtonDragsTheWindow)
{
    Run([&] {
        const CRect& prev = skin::kButtons[skin::BUTTON_PREV];
        const int x = prev.right + 1;
        const int y = prev.bottom;
        RECT before{};
        OnUi([&] { GetWindowRect(Hwnd(), &before); });
        Move(x, y);
        Button(x, y, true);
        // The drag starts when the press is dispatched; moves translated before that are
        // plain moves, so the move goes again until the window follows.
        EXPECT_TRUE(Eventually([&](CMainWindow& w) {
            RECT now;
            GetWindowRect(w.GetHandle(), &now);
            if (now.left == before.left + 10 && now.top == before.top + 7)
                return true;
            Win32PushMouseMove(w.GetHandle(), x + 10 - (now.left - before.left), y + 7 - (now.top - before.top));
            return false;
        })) << "dragged";
        Button(x + 10, y + 7, false);
        EXPECT_EQ(Read<int>([](CMainWindow& w) { return w.Player().GetSong(); }), 0) << "no command ran";
    });
}

// Press, moves and release all reach the display's queue while a frame is drawn (a
// loaded machine, a quick drag): they are translated in one look, before the press's
// posted message starts the drag. The window still goes where the pointer was let go,
// and stays there when the pointer moves on with its button up.
TEST_F(ProgramTest, ADragWhoseReleaseCameBeforeItsPressWasDispatchedStillMovesTheWindow)
{
    Run([&] {
        const CRect& prev = skin::kButtons[skin::BUTTON_PREV];
        const int x = prev.right + 1;
        const int y = prev.bottom;
        RECT before{};
        OnUi([&] { GetWindowRect(Hwnd(), &before); });
        Input([&] {
            Win32PushMouseMove(Hwnd(), x, y);
            Win32PushMouseButton(Hwnd(), x, y, 0, TRUE, 1);
            Win32PushMouseMove(Hwnd(), x + 20, y + 9);
            Win32PushMouseButton(Hwnd(), x + 20, y + 9, 0, FALSE, 1);
        });
        RECT after{};
        OnUi([&] { GetWindowRect(Hwnd(), &after); });
        EXPECT_EQ(after.left, before.left + 20);
        EXPECT_EQ(after.top, before.top + 9);
        // The pointer moves on, its button up: the window stays.
        Move(x + 60, y + 40);
        RECT later{};
        OnUi([&] { GetWindowRect(Hwnd(), &later); });
        EXPECT_EQ(later.left, after.left);
        EXPECT_EQ(later.top, after.top);
        EXPECT_EQ(Read<int>([](CMainWindow& w) { return w.Player().GetSong(); }), 0) << "no command ran";
    });
}

TEST_F(ProgramTest, HitTestsHoldWithTheWindowPartlyOffTheScreen)
{
    Run([&] {
        OnUi([&] {
            SetWindowPos(Hwnd(), nullptr, -400, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            const CRect& prev = skin::kButtons[skin::BUTTON_PREV];
            // Screen coordinates left of the screen travel as negative 16-bit words.
            const auto at = [](int x, int y) {
                return static_cast<LPARAM>(MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
            };
            EXPECT_EQ(SendMessageA(Hwnd(), WM_NCHITTEST, 0, at(-400 + prev.left + 2, 40 + prev.top + 2)), HTCLIENT);
            EXPECT_EQ(SendMessageA(Hwnd(), WM_NCHITTEST, 0, at(-400 + 300, 40 + 200)), HTCAPTION);
        });
    });
}

TEST_F(ProgramTest, SliderFollowsADragAndIgnoresAPlainClick)
{
    Run([&] {
        const CRect& slider = skin::kVolumeSlider;
        const int y = slider.top + 4;
        Click(slider.left + 10, y);
        EXPECT_EQ(Read<float>([](CMainWindow& w) { return w.Player().GetVolume(); }), 0.75f) << "a click changes nothing";
        Move(slider.left + 10, y);
        Button(slider.left + 10, y, true);
        Move(slider.left + 30, y);
        EXPECT_TRUE(Eventually([](CMainWindow& w) { return w.Player().GetVolume() == 0.5f; }));
        EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_GVOL_MUSIC), 50u);
        Move(slider.right, y);
        EXPECT_TRUE(Eventually([](CMainWindow& w) { return w.Player().GetVolume() == 1.0f; }));
        EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_GVOL_MUSIC), 100u);
        Move(slider.left - 0, y);
        EXPECT_TRUE(Eventually([](CMainWindow& w) { return w.Player().GetVolume() == 0.0f; }));
        Button(slider.left, y, false);
    });
}

TEST_F(ProgramTest, TimeDisplayTogglesOnEveryPress)
{
    Run([&] {
        const CRect& t = skin::kTimeText;
        Click(t.left + 10, t.top + 3);
        EXPECT_TRUE(Eventually([](CMainWindow& w) { return w.Skin().IsShowingRemaining(); }));
        Click(t.right, t.bottom);
        EXPECT_TRUE(Eventually([](CMainWindow& w) { return !w.Skin().IsShowingRemaining(); }));
    });
}

TEST_F(ProgramTest, MinimisedItStopsRenderingAndTheMusicPlaysOn)
{
    Run([&] {
        const unsigned frames = MinimiseAndWaitForTheFramesToStop();
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(Read<unsigned>([](CMainWindow& w) { return w.Skin().GetFrameCount(); }), frames) << "frames while minimised";
        EXPECT_FALSE(Read<bool>([](CMainWindow& w) { return w.Player().IsPaused(); })) << "the music goes on";
        OnUi([&] { ShowWindow(Hwnd(), SW_RESTORE); });
        EXPECT_TRUE(Eventually([&](CMainWindow& w) { return w.Skin().GetFrameCount() > frames + 5; })) << "frames again";
    });
}

// The music plays on while the window is minimised, and its pulse rows queue pulses
// that no frame takes: once the frames resume, those are past their notes and must not
// shake the camera at its cap for as many frames as there are pulses.
TEST_F(ProgramTest, PulsesQueuedWhileMinimisedDoNotShakeTheCameraAfterARestore)
{
    Run([&] {
        EXPECT_TRUE(Eventually([](CMainWindow& w) { return w.Skin().GetFrameCount() > 5; }));
        const unsigned frames = MinimiseAndWaitForTheFramesToStop();
        // A song's worth of pulse rows while nothing is drawn, as the note handler queues
        // them from the mixing thread: 200 pulses, due over the next second.
        const DWORD start = timeGetTime();
        for (DWORD i = 0; i < 200; ++i)
            OnUi([&] { Window().Notes().QueuePulse(start + i * 5, 5.0f); });
        std::this_thread::sleep_for(1500ms);
        OnUi([&] { ShowWindow(Hwnd(), SW_RESTORE); });
        EXPECT_TRUE(Eventually([&](CMainWindow& w) { return w.Skin().GetFrameCount() > frames + 20; })) << "frames again";
        // Taken one a frame, 180 would still wait; the song's own rows may queue a few.
        EXPECT_LT(Read<std::size_t>([](CMainWindow& w) { return w.Notes().GetPulseCount(); }), 10u);
    });
}

// A minimise and a restore that come faster than the loop handles the pause: the pause
// lands when the view has already been painted in sight again, and must not stop the
// frames for good.
TEST_F(ProgramTest, APauseThatLandsWithTheViewInSightLeavesTheFramesRunning)
{
    Run([&] {
        EXPECT_TRUE(Eventually([](CMainWindow& w) { return w.Skin().GetFrameCount() > 10; }));
        OnUi([&] { g_pApp->PauseFramePump(); });
        const unsigned frames = Read<unsigned>([](CMainWindow& w) { return w.Skin().GetFrameCount(); });
        EXPECT_TRUE(Eventually([&](CMainWindow& w) { return w.Skin().GetFrameCount() > frames + 10; })) << "frames go on";
    });
}

TEST_F(ProgramTest, TheEndOfASongPlaysTheNext)
{
    Run([&] {
        // What the sound library's end sync does, from a thread of its own.
        std::thread([&] { CModulePlayer::SyncEndProc(1, 2, 3, &Window()); }).join();
        EXPECT_TRUE(Eventually([](CMainWindow& w) { return w.Player().GetSong() == 1 && !w.Player().IsPaused(); }));
    });
}

} // namespace

namespace {

// The program itself, with no display to open its window on.
TEST(Program, WithoutADisplaySaysSoAndFails)
{
    const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \"") + DISK_RUN_DIR +
                                "/musicdisk\"";
    const testsupport::ProgramRun run = testsupport::RunProgram(command, testsupport::StandardError::Merge);
    ASSERT_TRUE(run.started);
    const std::string& output = run.out;
    ASSERT_TRUE(run.exited) << output;
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(output.find("no display"), std::string::npos) << output;
}

} // namespace
