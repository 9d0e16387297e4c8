// The crashed disk on real displays: the crash dialog of its template shown by a fresh
// process of the disk (Xvfb with openbox, real input), its answers, the display going
// while it is up, a fault before the first window, and a Wayland compositor that SDL
// cannot start on (weston's headless one): every round ends, none hangs.
#include "tests/support/ProcessTree.h"
#include "tests/support/Weston.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using namespace xdesktop;
using testsupport::ChildrenOf;

constexpr const char* kDiskFolder = "disk-crash-";
const char* const kTitle = "thornwick - velmor";
const char* const kDialogTitle = "Unhandled Exception";

// The template's dialog in pixels: 240 x 175 dialog units, the edit box at (2, 70) with
// 235 x 78, "&Write dump" at (53, 155) with 65 x 15 (6/4 pixels a unit across, 13/8 down).
constexpr int UnitsX(int units)
{
    return units * 6 / 4;
}
constexpr int UnitsY(int units)
{
    return units * 13 / 4 / 2;
}

class CrashDesktopTest : public ::testing::Test {
protected:
    void StartDisk()
    {
        if (!m_server.Start(ServerSetup{.windowManager = true}))
            GTEST_SKIP() << "Xvfb or openbox cannot be started";
        m_disk.emplace(m_server, kDiskFolder);
        ASSERT_GT(m_disk->Pid(), 0);
        ASSERT_TRUE(WaitFor(
            [&] {
                const Window window = m_server.Find(kTitle);
                return window && m_server.Viewable(window);
            },
            60s))
            << m_disk->Output();
    }
    // Sends SIGSEGV to the disk and waits for its crash dialog on screen.
    Window CrashAndFindDialog()
    {
        ::kill(m_disk->Pid(), SIGSEGV);
        Window dialog = 0;
        WaitFor(
            [&] {
                dialog = m_server.Find(kDialogTitle);
                return dialog && m_server.Viewable(dialog);
            },
            30s);
        return dialog;
    }
    void Key(KeySym key)
    {
        Display* d = m_server.Dpy();
        const KeyCode code = XKeysymToKeycode(d, key);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XSync(d, False);
    }
    // A click on a neutral point of the window gives it the keyboard.
    void Focus(Window window)
    {
        const XRectangle at = m_server.Geometry(window);
        m_server.Click(at.x + at.width / 2, at.y + 4);
        std::this_thread::sleep_for(200ms);
    }
    void ExpectEndsWithMinusOne()
    {
        const std::optional<int> status = m_disk->WaitEnd(20s);
        ASSERT_TRUE(status.has_value()) << "still running: " << m_disk->Output();
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 255) << *status << "\n" << m_disk->Output();
    }

    XServer m_server;
    std::optional<DiskProcess> m_disk;
};

TEST_F(CrashDesktopTest, ASegmentationFaultShowsTheTemplateDialogAndEscapeEndsTheDisk)
{
    StartDisk();
    const pid_t disk = m_disk->Pid();
    const Window dialog = CrashAndFindDialog();
    ASSERT_NE(dialog, 0u) << m_disk->Output();
    // The template's dialog, drawn by the window stand-in: its size, and the white,
    // framed edit box inside the group box.
    const XRectangle at = m_server.Geometry(dialog);
    EXPECT_EQ(at.width, UnitsX(240));
    EXPECT_EQ(at.height, UnitsY(175));
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto edit = m_server.Grab(at.x + UnitsX(2) + 6, at.y + UnitsY(70) + 40, 40, 10);
            return !edit.empty() && (edit.front() & 0xFFFFFF) == 0xFFFFFFu;
        },
        10s))
        << "no white edit box where the template puts it";
    // Shown by a process of its own, a child of the disk.
    EXPECT_EQ(ChildrenOf(disk).size(), 1u);
    Focus(dialog);
    // The edit box read back as a person would take it for a report: Ctrl+C.
    Display* d = m_server.Dpy();
    const KeyCode control = XKeysymToKeycode(d, XK_Control_L);
    std::optional<std::string> copied;
    EXPECT_TRUE(WaitFor(
        [&] {
            XTestFakeKeyEvent(d, control, True, CurrentTime);
            Key(XK_c);
            XTestFakeKeyEvent(d, control, False, CurrentTime);
            XSync(d, False);
            copied = m_server.Clipboard(1s);
            return copied.has_value();
        },
        20s));
    EXPECT_EQ(copied.value_or("(nothing)"), "Unknown error");
    Key(XK_Escape);
    ExpectEndsWithMinusOne();
    EXPECT_EQ(m_disk->Output().find("Unhandled Exception ("), std::string::npos) << m_disk->Output();
}

TEST_F(CrashDesktopTest, WriteDumpSaysDumpsAreDisabledThenTheDiskEnds)
{
    StartDisk();
    const Window dialog = CrashAndFindDialog();
    ASSERT_NE(dialog, 0u) << m_disk->Output();
    const XRectangle at = m_server.Geometry(dialog);
    m_server.Click(at.x + UnitsX(53 + 65 / 2), at.y + UnitsY(155 + 7));
    Window box = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            box = m_server.Find("Error");
            return box && m_server.Viewable(box);
        },
        30s))
        << m_disk->Output();
    EXPECT_TRUE(m_disk->WaitEnd(500ms) == std::nullopt) << "ended before the box was answered";
    Focus(box);
    Key(XK_Return);
    ExpectEndsWithMinusOne();
}

TEST_F(CrashDesktopTest, TheDisplayGoingWhileTheDialogIsUpLeavesNoProcessBehind)
{
    StartDisk();
    const pid_t disk = m_disk->Pid();
    ASSERT_NE(CrashAndFindDialog(), 0u) << m_disk->Output();
    const std::vector<pid_t> reporters = ChildrenOf(disk);
    ASSERT_EQ(reporters.size(), 1u);
    m_server.Kill();
    const std::optional<int> status = m_disk->WaitEnd(20s);
    ASSERT_TRUE(status.has_value()) << "the crashed disk is still there: " << m_disk->Output();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 255) << *status << "\n" << m_disk->Output();
    for (pid_t reporter : reporters)
        EXPECT_TRUE(WaitFor([&] { return testsupport::ProcessGone(reporter); }, 10s)) << "its crash report " << reporter << " is still there";
}

// SDL's video start-up faults before the first window (a library preloaded into the disk
// makes it, as a compositor SDL cannot start on does): the report that shows it faults
// the same way, so the crashed disk says what happened on standard error and ends.
TEST_F(CrashDesktopTest, AFaultBeforeTheFirstWindowEndsWithTheReportOnStandardError)
{
    if (!m_server.Start(ServerSetup{.windowManager = true}))
        GTEST_SKIP() << "Xvfb or openbox cannot be started";
    DiskProcess disk(m_server, kDiskFolder, {}, false,
                     {"LD_PRELOAD=" FAULT_AT_VIDEO_INIT, "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"});
    ASSERT_GT(disk.Pid(), 0);
    const std::optional<int> status = disk.WaitEnd(30s);
    ASSERT_TRUE(status.has_value()) << "still running: " << disk.Output();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 255) << *status << "\n" << disk.Output();
    EXPECT_NE(disk.Output().find("musicdisk: Unhandled Exception (no crash dialog could be shown)\nFault: SIGSEGV"),
              std::string::npos)
        << disk.Output();
}

// weston's headless compositor and no X server: SDL 2.26 faults in its video start-up
// there. The disk ends at once with a word on standard error, never hangs.
// weston's headless compositor offers no seat, where SDL's Wayland driver faults in its
// start-up: the disk looks first and says why it has no display.
TEST(CrashOnWayland, UnderWestonHeadlessTheDiskEndsWithAClearMessage)
{
    Weston weston;
    if (!weston.Start(false))
        GTEST_SKIP() << "weston cannot be started";
    DiskProcess disk(weston.Environment(), kDiskFolder, {}, false, {});
    ASSERT_GT(disk.Pid(), 0);
    const std::optional<int> status = disk.WaitEnd(30s);
    ASSERT_TRUE(status.has_value()) << "still running under weston: " << disk.Output();
    ASSERT_TRUE(WIFEXITED(*status)) << *status << "\n" << disk.Output();
    EXPECT_EQ(WEXITSTATUS(*status), 1) << disk.Output();
    EXPECT_NE(disk.Output().find("the Wayland compositor offers no seat"), std::string::npos) << disk.Output();
    EXPECT_EQ(disk.Output().find("Unhandled Exception"), std::string::npos) << disk.Output();
}

} // namespace
