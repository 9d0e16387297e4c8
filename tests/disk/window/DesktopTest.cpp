// The disk on real X servers: its own Xvfb (with openbox where a window manager is needed),
// real input through the X test extension, outcomes read back from the server.
#include "disk/SkinLayout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Xlib last: its macros (Bool, None, Status) would rewrite the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#undef Bool
#undef None
#undef Status

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct ScreenPoint {
    int x, y;
};
using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int outFd = -1)
{
    std::vector<char*> argv, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
        posix_spawn_file_actions_adddup2(&actions, outFd, 2);
    }
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? 0 : pid;
}

// The environment without the display and driver choices of whoever runs the tests.
std::vector<std::string> BaseEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            entry.rfind("SDL_VIDEODRIVER=", 0) != 0 && entry.rfind("SDL_AUDIODRIVER=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("SDL_AUDIODRIVER=dummy");
    return env;
}

// A display of its own: Xvfb on a free number, and openbox on it when asked for.
class XServer {
public:
    bool Start(bool windowManager)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        m_xvfb = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                       BaseEnvironment());
        ::close(fds[1]);
        char number[16] = {};
        const ssize_t n = m_xvfb ? ::read(fds[0], number, sizeof number - 1) : 0;
        ::close(fds[0]);
        if (n <= 0)
            return false;
        m_name = ":" + std::string(number, static_cast<std::size_t>(n));
        m_name.erase(m_name.find_last_not_of('\n') + 1);
        m_display = XOpenDisplay(m_name.c_str());
        if (!m_display)
            return false;
        if (windowManager) {
            m_wm = Spawn({"openbox", "--sm-disable"}, Environment());
            if (!m_wm || !WaitFor([&] { return HasWindowManager(); }, 10s))
                return false;
        }
        return true;
    }
    ~XServer()
    {
        if (m_display)
            XCloseDisplay(m_display);
        for (pid_t pid : {m_wm, m_xvfb}) {
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }

    Display* Dpy() const { return m_display; }
    std::vector<std::string> Environment() const
    {
        std::vector<std::string> env = BaseEnvironment();
        env.push_back("DISPLAY=" + m_name);
        return env;
    }
    // Ends the server and waits until it is gone; the connection of the test goes with it.
    void Kill()
    {
        XCloseDisplay(m_display);
        m_display = nullptr;
        ::kill(m_xvfb, SIGTERM);
        ::waitpid(m_xvfb, nullptr, 0);
        m_xvfb = 0;
    }
    pid_t ServerPid() const { return m_xvfb; }
    void Forget()
    {
        m_display = nullptr;
        m_xvfb = 0;
    }

    bool HasWindowManager()
    {
        Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty(m_display, DefaultRootWindow(m_display), check, 0, 1, False, XA_WINDOW,
                                              &type, &format, &count, &after, &data) == Success &&
                           count == 1;
        if (data)
            XFree(data);
        return found;
    }

    // The client window with this title, or 0.
    Window Find(const char* title)
    {
        return FindUnder(DefaultRootWindow(m_display), title);
    }

    std::optional<ScreenPoint> Position(Window window)
    {
        int x = 0, y = 0;
        Window child;
        if (!XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
            return std::nullopt;
        return ScreenPoint{x, y};
    }
    bool Viewable(Window window)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
    }
    // ICCCM's WM_STATE as the window manager keeps it: IconicState when iconified.
    bool Iconic(Window window)
    {
        Atom state = XInternAtom(m_display, "WM_STATE", False);
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        bool iconic = false;
        if (XGetWindowProperty(m_display, window, state, 0, 2, False, state, &type, &format, &count, &after, &data) ==
                Success &&
            count >= 1 && format == 32)
            iconic = reinterpret_cast<long*>(data)[0] == IconicState;
        if (data)
            XFree(data);
        return iconic;
    }

    // Real input, as a person's pointer makes it.
    void MoveTo(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XSync(m_display, False);
    }
    void Button(bool down)
    {
        XTestFakeButtonEvent(m_display, 1, down ? True : False, CurrentTime);
        XSync(m_display, False);
    }
    void Click(int x, int y)
    {
        MoveTo(x, y);
        std::this_thread::sleep_for(100ms);
        Button(true);
        std::this_thread::sleep_for(100ms);
        Button(false);
    }

    // Asks the window manager to bring the window back, as a task bar does.
    void Activate(Window window)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 2; // from a pager
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &e);
        XSync(m_display, False);
    }

    // The pixels of a rectangle of the screen.
    std::vector<unsigned long> Grab(int x, int y, int width, int height)
    {
        std::vector<unsigned long> pixels;
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image)
            return pixels;
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col)
                pixels.push_back(XGetPixel(image, col, row));
        XDestroyImage(image);
        return pixels;
    }

private:
    Window FindUnder(Window parent, const char* title)
    {
        Window root, up;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, parent, &root, &up, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(m_display, children[i], &name) && name) {
                if (std::strcmp(name, title) == 0)
                    found = children[i];
                XFree(name);
            }
            if (!found)
                found = FindUnder(children[i], title);
        }
        if (children)
            XFree(children);
        return found;
    }

    pid_t m_xvfb = 0;
    pid_t m_wm = 0;
    std::string m_name;
    Display* m_display = nullptr;
};

// A run folder of the test's own (the build's songs and note data linked in) with the
// disk running in it on the given server; its output goes to a file.
class Disk {
public:
    explicit Disk(const XServer& server)
    {
        namespace fs = std::filesystem;
        m_dir = fs::temp_directory_path() / ("disk-desktop-" + std::to_string(::getpid()) + "-" + std::to_string(s_count++));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "tracks");
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(DISK_RUN_DIR) / "tracks"))
            fs::create_symlink(entry.path(), m_dir / "tracks" / entry.path().filename());
        const std::string log = (m_dir / "output.txt").string();
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const fs::path old = fs::current_path();
        fs::current_path(m_dir);
        std::vector<std::string> env = server.Environment();
        // Leak checking at exit is for other tests; here the time to the end counts.
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        m_pid = Spawn({std::string(DISK_RUN_DIR) + "/musicdisk"}, env, fd);
        fs::current_path(old);
        if (fd >= 0)
            ::close(fd);
    }
    ~Disk()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        std::filesystem::remove_all(m_dir);
    }
    pid_t Pid() const { return m_pid; }
    // The exit status once the process has ended within `limit`.
    std::optional<int> WaitEnd(std::chrono::milliseconds limit)
    {
        std::optional<int> status;
        WaitFor(
            [&] {
                int s = 0;
                if (::waitpid(m_pid, &s, WNOHANG) == m_pid) {
                    status = s;
                    m_pid = 0;
                }
                return status.has_value();
            },
            limit);
        return status;
    }
    std::string Output() const
    {
        std::ifstream in(m_dir / "output.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    static inline int s_count = 0;
    std::filesystem::path m_dir;
    pid_t m_pid = 0;
};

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
        if (!m_server.Start(windowManager))
            GTEST_SKIP() << "Xvfb" << (windowManager ? " or openbox" : "") << " cannot be started";
        m_disk.emplace(m_server);
        ASSERT_GT(m_disk->Pid(), 0);
        ASSERT_TRUE(WaitFor(
            [&] {
                m_window = m_server.Find(kTitle);
                return m_window && m_server.Viewable(m_window);
            },
            60s))
            << m_disk->Output();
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
    std::optional<Disk> m_disk;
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
        const int x = at.x + kBarkX, y = at.y + kBarkY;
        m_server.MoveTo(x, y);
        std::this_thread::sleep_for(100ms);
        m_server.Button(true);
        std::this_thread::sleep_for(100ms);
        m_server.MoveTo(x + travel.x / 2, y + travel.y / 2);
        std::this_thread::sleep_for(100ms);
        m_server.MoveTo(x + travel.x, y + travel.y);
        std::this_thread::sleep_for(100ms);
        m_server.Button(false);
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
        if (!server.Start(false))
            GTEST_SKIP() << "Xvfb cannot be started";
        Disk disk(server);
        ASSERT_GT(disk.Pid(), 0);
        Window window = 0;
        ASSERT_TRUE(WaitFor(
            [&] {
                window = server.Find(kTitle);
                return window && server.Viewable(window);
            },
            60s))
            << disk.Output();
        std::this_thread::sleep_for(std::chrono::milliseconds(200 * round));
        if (withSigterm)
            ::kill(disk.Pid(), SIGTERM);
        server.Kill();
        const auto gone = Clock::now();
        const std::optional<int> status = disk.WaitEnd(10s);
        ASSERT_TRUE(status.has_value()) << "still running after the display went: " << disk.Output();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - gone);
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
        if (!server.Start(false))
            GTEST_SKIP() << "Xvfb cannot be started";
        Disk disk(server);
        ASSERT_GT(disk.Pid(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        server.Kill();
        const std::optional<int> status = disk.WaitEnd(60s);
        ASSERT_TRUE(status.has_value()) << "still running without its display: " << disk.Output();
        ASSERT_TRUE(WIFEXITED(*status)) << disk.Output();
    }
}

std::string SignalOrNot(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "SigtermAndServerExit" : "ServerExitAlone";
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayLostTest, ::testing::Bool(), SignalOrNot);

} // namespace
