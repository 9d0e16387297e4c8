// The disk on real X servers: its own Xvfb (with openbox where a window manager is needed),
// real input through the X test extension, outcomes read back from the server.
#include "disk/skin/SkinLayout.h"
#include "tests/support/XDesktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace xdesktop;

constexpr const char* kDiskFolder = "disk-desktop-";

const char* const kTitle = "thornwick - velmor";
// A point of the bark, one pixel past the previous button: it drags the window.
constexpr int kBarkX = 384;
constexpr int kBarkY = 81;

class DesktopTest : public ::testing::TestWithParam<bool> {
protected:
    // Starts the server (with openbox when `windowManager`) and the disk, and waits for
    // its window to be on screen.
    void StartDisk(bool windowManager)
    {
        if (!m_server.Start(ServerSetup{.windowManager = windowManager}))
            GTEST_SKIP() << "Xvfb" << (windowManager ? " or openbox" : "") << " cannot be started";
        m_disk.emplace(m_server, kDiskFolder);
        ASSERT_GT(m_disk->Pid(), 0);
        m_window = m_server.WaitForViewable(kTitle, 60s);
        ASSERT_NE(m_window, 0u) << m_disk->Output();
    }
    ScreenPoint Where()
    {
        std::optional<ScreenPoint> at = m_server.Position(m_window);
        return at.value_or(ScreenPoint{-9999, -9999});
    }
    // True when the scroller moves: the disk is drawing frames.
    bool Animating()
    {
        return WaitFor(
            [&] {
                const ScreenPoint at = Where();
                const auto& s = skin::kScroller;
                const auto before = m_server.Grab(at.x + s.left, at.y + s.top, s.Width(), s.Height());
                std::this_thread::sleep_for(150ms);
                const auto after = m_server.Grab(at.x + s.left, at.y + s.top, s.Width(), s.Height());
                return !before.empty() && before != after;
            },
            5s);
    }
    void ClickButton(int button)
    {
        const ScreenPoint at = Where();
        const auto& r = skin::kButtons[button];
        m_server.Click(at.x + (r.left + r.right) / 2, at.y + (r.top + r.bottom) / 2);
    }

    XServer m_server;
    std::optional<DiskProcess> m_disk;
    Window m_window = 0;
};

std::string WithOrWithout(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "UnderOpenbox" : "WithoutWindowManager";
}

TEST_P(DesktopTest, DragsMoveTheWindowByTheMouseTravelAndButtonsFollow)
{
    StartDisk(GetParam());
    if (IsSkipped() || HasFatalFailure())
        return;
    // Input from here on meets a disk past its start-up, drawing its frames.
    ASSERT_TRUE(Animating());
    const ScreenPoint travels[] = {{50, 40}, {-50, -40}, {-120, 35}, {7, -93}, {200, 150}};
    ScreenPoint at = Where();
    for (const ScreenPoint& travel : travels) {
        SCOPED_TRACE(std::to_string(travel.x) + "," + std::to_string(travel.y));
        m_server.Drag(ScreenPoint{at.x + kBarkX, at.y + kBarkY}, travel);
        const ScreenPoint expected{at.x + travel.x, at.y + travel.y};
        EXPECT_TRUE(WaitFor(
            [&] {
                const ScreenPoint now = Where();
                return now.x == expected.x && now.y == expected.y;
            },
            5s))
            << "at " << Where().x << "," << Where().y << ", expected " << expected.x << "," << expected.y;
        // The window stays where it was let go.
        std::this_thread::sleep_for(200ms);
        at = Where();
        EXPECT_EQ(at.x, expected.x);
        EXPECT_EQ(at.y, expected.y);
    }
    // The close button answers where it is drawn now: the disk ends its normal way.
    ClickButton(skin::BUTTON_CLOSE);
    const std::optional<int> status = m_disk->WaitEnd(20s);
    ASSERT_TRUE(status.has_value()) << "the close button was not answered";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
}

TEST_P(DesktopTest, MinimiseIconifiesWhereTheWindowManagerDoesAndAnimatesWhereNothingDoes)
{
    const bool windowManager = GetParam();
    StartDisk(windowManager);
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(Animating());
    ClickButton(skin::BUTTON_MINIMISE);
    if (windowManager) {
        EXPECT_TRUE(WaitFor([&] { return m_server.Iconic(m_window) && !m_server.Viewable(m_window); }, 5s))
            << "iconified";
        m_server.Activate(m_window);
        EXPECT_TRUE(WaitFor([&] { return m_server.Viewable(m_window); }, 5s)) << "restored";
        EXPECT_TRUE(Animating()) << "frames start again";
        // Iconified again, with no frames to draw, the disk waits for messages alone:
        // a SIGTERM still ends it at once.
        ClickButton(skin::BUTTON_MINIMISE);
        ASSERT_TRUE(WaitFor([&] { return m_server.Iconic(m_window); }, 5s));
        std::this_thread::sleep_for(300ms);
        ::kill(m_disk->Pid(), SIGTERM);
        const std::optional<int> status = m_disk->WaitEnd(1s);
        ASSERT_TRUE(status.has_value()) << "a SIGTERM while iconified";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
        return;
    } else {
        // Nothing iconifies: the window stays on screen and keeps drawing its frames.
        std::this_thread::sleep_for(500ms);
        EXPECT_TRUE(m_server.Viewable(m_window));
        EXPECT_TRUE(Animating()) << "frames go on";
    }
    ClickButton(skin::BUTTON_CLOSE);
    EXPECT_TRUE(m_disk->WaitEnd(20s).has_value());
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopTest, ::testing::Bool(), WithOrWithout);

// The test's own connection plays the part of an EWMH window manager that takes moves:
// it names a check window and lists _NET_WM_MOVERESIZE, and hears the client messages
// sent to the root window (without taking over the windows, which then map themselves).
class MoveTakerTest : public DesktopTest {
protected:
    void Announce()
    {
        Display* d = m_server.Dpy();
        const Window root = DefaultRootWindow(d);
        m_check = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
        const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
        XChangeProperty(d, root, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&m_check), 1);
        XChangeProperty(d, m_check, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&m_check), 1);
        Atom supported = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
        XChangeProperty(d, root, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&supported), 1);
        XSelectInput(d, root, SubstructureNotifyMask);
        XSync(d, False);
    }
    // The window manager goes and leaves its list behind (its check window with it).
    void Leave()
    {
        XDestroyWindow(m_server.Dpy(), m_check);
        XSync(m_server.Dpy(), False);
    }
    // The move requests heard so far.
    std::vector<XClientMessageEvent> MoveRequests()
    {
        Display* d = m_server.Dpy();
        const Atom moveResize = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
        std::vector<XClientMessageEvent> heard;
        XSync(d, False);
        XEvent e;
        while (XCheckTypedEvent(d, ClientMessage, &e)) {
            if (e.xclient.message_type == moveResize)
                heard.push_back(e.xclient);
        }
        return heard;
    }

    Window m_check = 0;
};

TEST_F(MoveTakerTest, APressOnTheArtworkIsHandedToAWindowManagerThatTakesMovesAndOnlyToALiveOne)
{
    StartDisk(false);
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(Animating());
    Announce();
    const ScreenPoint at = Where();
    const ScreenPoint press{at.x + kBarkX, at.y + kBarkY};
    m_server.Drag(press, ScreenPoint{60, 30});
    std::vector<XClientMessageEvent> heard;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const XClientMessageEvent& e : MoveRequests())
                heard.push_back(e);
            return !heard.empty();
        },
        5s))
        << "no _NET_WM_MOVERESIZE";
    ASSERT_EQ(heard.size(), 1u);
    const XClientMessageEvent& move = heard.front();
    EXPECT_EQ(move.window, m_window);
    EXPECT_EQ(move.format, 32);
    EXPECT_EQ(move.data.l[0], press.x) << "the move starts where the pointer was pressed";
    EXPECT_EQ(move.data.l[1], press.y);
    EXPECT_EQ(move.data.l[2], 8) << "_NET_WM_MOVERESIZE_MOVE";
    EXPECT_EQ(move.data.l[3], 1) << "by the first button";
    // The window manager moved nothing, and the disk did not move the window itself.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Where().x, at.x);
    EXPECT_EQ(Where().y, at.y);
    // A press on a button is the disk's own: nothing is handed over.
    ClickButton(skin::BUTTON_PAUSE);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(MoveRequests().empty());

    // Gone, its list left behind: the disk drags by the pointer's travel again.
    Leave();
    m_server.Drag(press, ScreenPoint{60, 30});
    EXPECT_TRUE(WaitFor(
        [&] {
            const ScreenPoint now = Where();
            return now.x == at.x + 60 && now.y == at.y + 30;
        },
        5s))
        << "at " << Where().x << "," << Where().y;
    EXPECT_TRUE(MoveRequests().empty());
    // Presses still reach the buttons after a press that was handed over.
    ClickButton(skin::BUTTON_CLOSE);
    const std::optional<int> status = m_disk->WaitEnd(20s);
    ASSERT_TRUE(status.has_value()) << "the close button was not answered";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
}

// The display goes away under the running disk: the server alone, or a SIGTERM as the
// server exits (a log-off). Each round the disk ends its normal way instead of spinning
// on (how soon is measured by hand, not asserted: a loaded machine may take longer).
class DisplayLostTest : public DesktopTest {};

TEST_P(DisplayLostTest, TheDiskEndsInEveryRound)
{
    const bool withSigterm = GetParam();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        XServer server;
        if (!server.Start(ServerSetup{}))
            GTEST_SKIP() << "Xvfb cannot be started";
        DiskProcess disk(server, kDiskFolder);
        ASSERT_GT(disk.Pid(), 0);
        ASSERT_NE(server.WaitForViewable(kTitle, 60s), 0u) << disk.Output();
        std::this_thread::sleep_for(std::chrono::milliseconds(200 * round));
        if (withSigterm)
            ::kill(disk.Pid(), SIGTERM);
        server.Kill();
        const auto gone = std::chrono::steady_clock::now();
        const std::optional<int> status = disk.WaitEnd(10s);
        ASSERT_TRUE(status.has_value()) << "still running after the display went: " << disk.Output();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - gone);
        std::printf("round %d: ended %lld ms after the display went\n", round, static_cast<long long>(took.count()));
        ASSERT_TRUE(WIFEXITED(*status)) << disk.Output();
        EXPECT_EQ(WEXITSTATUS(*status), 1) << "the normal way out: " << disk.Output();
        EXPECT_EQ(disk.Output().find("XIO"), std::string::npos) << disk.Output();
    }
}

// The server goes while the disk is still starting (before or while it opens its
// window): it must not play on unseen, so it ends too, once its start-up is done.
TEST(DisplayLostAtStart, TheDiskEndsInsteadOfPlayingUnseen)
{
    for (int delayMs : {0, 300}) {
        SCOPED_TRACE("after " + std::to_string(delayMs) + " ms");
        XServer server;
        if (!server.Start(ServerSetup{}))
            GTEST_SKIP() << "Xvfb cannot be started";
        DiskProcess disk(server, kDiskFolder);
        ASSERT_GT(disk.Pid(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        server.Kill();
        const std::optional<int> status = disk.WaitEnd(60s);
        ASSERT_TRUE(status.has_value()) << "still running without its display: " << disk.Output();
        ASSERT_TRUE(WIFEXITED(*status)) << disk.Output();
    }
}

// The server goes at moments a listener's session may end: the window iconified (no
// frames drawn, the disk waiting for messages alone) or in the middle of a drag (the
// button held on the artwork). The disk ends each time, its normal way.
class DisplayLostWhileTest : public DesktopTest {};

TEST_P(DisplayLostWhileTest, TheDiskEnds)
{
    const bool minimised = GetParam();
    StartDisk(true);
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(Animating());
    if (minimised) {
        ClickButton(skin::BUTTON_MINIMISE);
        ASSERT_TRUE(WaitFor([&] { return m_server.Iconic(m_window); }, 5s));
        std::this_thread::sleep_for(300ms);
    } else {
        const ScreenPoint at = Where();
        m_server.MoveTo(at.x + kBarkX, at.y + kBarkY);
        std::this_thread::sleep_for(100ms);
        m_server.Button(true);
        std::this_thread::sleep_for(100ms);
        m_server.MoveTo(at.x + kBarkX + 30, at.y + kBarkY + 20);
        std::this_thread::sleep_for(200ms);
    }
    m_server.Kill();
    const auto gone = std::chrono::steady_clock::now();
    const std::optional<int> status = m_disk->WaitEnd(10s);
    ASSERT_TRUE(status.has_value()) << "still running after the display went: " << m_disk->Output();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - gone);
    std::printf("ended %lld ms after the display went\n", static_cast<long long>(took.count()));
    ASSERT_TRUE(WIFEXITED(*status)) << m_disk->Output();
    EXPECT_EQ(WEXITSTATUS(*status), 1) << "the normal way out: " << m_disk->Output();
}

std::string MinimisedOrMidDrag(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Minimised" : "MidDrag";
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayLostWhileTest, ::testing::Bool(), MinimisedOrMidDrag);

std::string SignalOrNot(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "SigtermAndServerExit" : "ServerExitAlone";
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayLostTest, ::testing::Bool(), SignalOrNot);

} // namespace
