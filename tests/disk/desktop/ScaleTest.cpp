// The disk shown at twice its size on a real X server (Xvfb of its own, openbox where a
// window manager matters): the scale chosen by --scale and by the display's resolution,
// sharp pixels, the shape, and clicks and drags at the display's size.
#include "disk/SkinLayout.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Xlib last: its macros (Bool, None, Status) would rewrite the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#undef Bool
#undef None
#undef Status

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kTitle = "thornwick - velmor";

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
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

void End(pid_t& pid)
{
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        pid = 0;
    }
}

// Xvfb at a given resolution, openbox on it when asked for.
class XServer {
public:
    bool Start(int dpi, bool windowManager)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        m_xvfb = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1000x24", "-dpi",
                        std::to_string(dpi), "-nolisten", "tcp"},
                       Environment());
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
            Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
            if (!m_wm || !WaitFor([&] { return RootHas(check); }, 10s))
                return false;
        }
        return true;
    }
    ~XServer()
    {
        if (m_display)
            XCloseDisplay(m_display);
        End(m_wm);
        End(m_xvfb);
    }
    Display* Dpy() const { return m_display; }
    // The test's environment with this display, the disk's sound on the dummy driver, no
    // session bus.
    std::vector<std::string> Environment() const
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
                entry.rfind("SDL_VIDEODRIVER=", 0) != 0 && entry.rfind("SDL_AUDIODRIVER=", 0) != 0 &&
                entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0)
                env.push_back(entry);
        }
        env.push_back("SDL_AUDIODRIVER=dummy");
        if (!m_name.empty())
            env.push_back("DISPLAY=" + m_name);
        return env;
    }

    Window Find(const char* title) { return FindUnder(DefaultRootWindow(m_display), title); }
    bool Viewable(Window window)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
    }
    // The window's place on the screen and its size.
    XRectangle Geometry(Window window)
    {
        XWindowAttributes attributes{};
        int x = 0, y = 0;
        Window child;
        if (!XGetWindowAttributes(m_display, window, &attributes) ||
            !XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
            return XRectangle{0, 0, 0, 0};
        return XRectangle{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(attributes.width),
                          static_cast<unsigned short>(attributes.height)};
    }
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
    // The window's bounding shape as a mask of width x height (true: part of the window).
    std::vector<bool> Shape(Window window, int width, int height)
    {
        std::vector<bool> mask(static_cast<std::size_t>(width) * height, false);
        int count = 0, ordering = 0;
        XRectangle* rects = XShapeGetRectangles(m_display, window, ShapeBounding, &count, &ordering);
        for (int i = 0; i < count; ++i)
            for (int y = std::max(0, int{rects[i].y}); y < std::min(height, rects[i].y + rects[i].height); ++y)
                for (int x = std::max(0, int{rects[i].x}); x < std::min(width, rects[i].x + rects[i].width); ++x)
                    mask[static_cast<std::size_t>(y) * width + x] = true;
        if (rects)
            XFree(rects);
        return mask;
    }
    // The screen's pixels in a rectangle, row by row.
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
    void MoveTo(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XSync(m_display, False);
        std::this_thread::sleep_for(100ms);
    }
    void Button(bool down)
    {
        XTestFakeButtonEvent(m_display, 1, down ? True : False, CurrentTime);
        XSync(m_display, False);
        std::this_thread::sleep_for(100ms);
    }

private:
    bool RootHas(Atom property)
    {
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(m_display, DefaultRootWindow(m_display), property, 0, 1, False, AnyPropertyType, &type,
                           &format, &count, &after, &data);
        if (data)
            XFree(data);
        return count == 1;
    }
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

// The disk with the given options in a run folder of its own (the build's songs and
// scene linked in), its output in a file; waits for its window on the server.
class Disk {
public:
    Disk(XServer& server, const std::vector<std::string>& options) : m_server(server)
    {
        m_dir = fs::temp_directory_path() / ("disk-scale-" + std::to_string(::getpid()) + "-" + std::to_string(s_count++));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "tracks");
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(DISK_RUN_DIR) / "tracks"))
            fs::create_symlink(entry.path(), m_dir / "tracks" / entry.path().filename());
        if (fs::exists(fs::path(DISK_RUN_DIR) / "gfx"))
            fs::create_directory_symlink(fs::path(DISK_RUN_DIR) / "gfx", m_dir / "gfx");
        const int fd = ::open((m_dir / "output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const fs::path old = fs::current_path();
        fs::current_path(m_dir);
        std::vector<std::string> args{std::string(DISK_RUN_DIR) + "/musicdisk"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<std::string> env = server.Environment();
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        // Off the session bus of whoever runs the tests.
        env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus");
        m_pid = Spawn(args, env, fd);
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
        fs::remove_all(m_dir);
    }
    // True once the window is on screen and drawing its frames (the scroller moves).
    bool Shown()
    {
        if (m_pid <= 0 || !WaitFor([&] { return (m_window = m_server.Find(kTitle)) && m_server.Viewable(m_window); }, 60s))
            return false;
        return WaitFor(
            [&] {
                const auto before = Grab();
                std::this_thread::sleep_for(150ms);
                return !before.empty() && before != Grab();
            },
            10s);
    }
    Window Handle() const { return m_window; }
    XRectangle Geometry() { return m_server.Geometry(m_window); }
    std::vector<unsigned long> Grab()
    {
        const XRectangle at = Geometry();
        return m_server.Grab(at.x, at.y, at.width, at.height);
    }
    // The exit code once the disk has ended within `limit`.
    std::optional<int> WaitEnd(std::chrono::milliseconds limit)
    {
        std::optional<int> code;
        WaitFor(
            [&] {
                int status = 0;
                if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                    m_pid = 0;
                    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                }
                return code.has_value();
            },
            limit);
        return code;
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
    XServer& m_server;
    fs::path m_dir;
    pid_t m_pid = 0;
    Window m_window = 0;
};

// The scale the display's resolution and the options choose, seen as the window's size.
struct ScaleCase {
    int dpi;                  // the X server's resolution (Xvfb -dpi)
    const char* resources;    // the desktop's resources on the root window, or null
    std::vector<std::string> options;
    int scale;
};

class ChosenScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ChosenScaleTest, TheWindowHasTheSkinsSizeTimesTheScale)
{
    const ScaleCase& c = GetParam();
    XServer server;
    if (!server.Start(c.dpi, false))
        GTEST_SKIP() << "Xvfb cannot be started";
    if (c.resources) {
        // What a desktop's settings daemon (or xrdb) leaves on the root window.
        const std::string text = c.resources;
        XChangeProperty(server.Dpy(), DefaultRootWindow(server.Dpy()), XA_RESOURCE_MANAGER, XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
        XSync(server.Dpy(), False);
    }
    Disk disk(server, c.options);
    ASSERT_TRUE(disk.Shown()) << disk.Output();
    const XRectangle size = disk.Geometry();
    EXPECT_EQ(size.width, skin::SKIN_WIDTH * c.scale);
    EXPECT_EQ(size.height, skin::SKIN_HEIGHT * c.scale);
}

std::string CaseName(const ::testing::TestParamInfo<ScaleCase>& info)
{
    std::string name = std::to_string(info.param.dpi) + "dpi";
    if (info.param.resources)
        name += "Xft" + std::to_string(info.index);
    for (const std::string& option : info.param.options)
        name += option == "--scale" ? "Scale" : option;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Displays, ChosenScaleTest,
                         ::testing::Values(ScaleCase{96, nullptr, {}, 1}, ScaleCase{143, nullptr, {}, 1},
                                           ScaleCase{144, nullptr, {}, 2}, ScaleCase{192, nullptr, {}, 2},
                                           ScaleCase{192, nullptr, {"--scale", "1"}, 1},
                                           ScaleCase{96, nullptr, {"--scale", "2"}, 2},
                                           // The desktop's Xft.dpi goes before the server's claim.
                                           ScaleCase{96, "Xft.antialias:\t1\nXft.dpi:\t192\n", {}, 2},
                                           ScaleCase{192, "Xft.dpi: 96\n", {}, 1},
                                           ScaleCase{96, "Xft.dpi:\t144", {"--scale", "1"}, 1}),
                         CaseName);

// At scale 2 under a window manager: every pixel of the disk (artwork and 3D view) a
// 2 x 2 block, the shape the scale-1 shape doubled, a drag moving the window by the
// pointer's travel, and buttons answering at twice their coordinates.
TEST(Scale, TwiceTheSizeIsTheSameDiskWithEveryPixelDoubled)
{
    XServer server;
    if (!server.Start(96, true))
        GTEST_SKIP() << "Xvfb or openbox cannot be started";
    std::vector<bool> single;
    {
        Disk disk(server, {"--scale", "1"});
        ASSERT_TRUE(disk.Shown()) << disk.Output();
        single = server.Shape(disk.Handle(), skin::SKIN_WIDTH, skin::SKIN_HEIGHT);
    }
    Disk disk(server, {"--scale", "2"});
    ASSERT_TRUE(disk.Shown()) << disk.Output();
    const int w = skin::SKIN_WIDTH * 2, h = skin::SKIN_HEIGHT * 2;
    ASSERT_EQ(disk.Geometry().width, w);
    ASSERT_EQ(disk.Geometry().height, h);

    const std::vector<bool> shape = server.Shape(disk.Handle(), w, h);
    int outside = 0, mismatches = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool in = shape[static_cast<std::size_t>(y) * w + x];
            outside += in ? 0 : 1;
            mismatches += in == single[static_cast<std::size_t>(y / 2) * skin::SKIN_WIDTH + x / 2] ? 0 : 1;
        }
    EXPECT_GT(outside, 0) << "the window is shaped";
    EXPECT_EQ(mismatches, 0) << "the shape is the scale-1 shape doubled";

    // Each 2 x 2 block of the window's pixels is one colour, and the 3D view shows more
    // than one colour.
    const std::vector<unsigned long> pixels = disk.Grab();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(w) * h);
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * w + x]; };
    int blurred = 0;
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2)
            if (at(x + 1, y) != at(x, y) || at(x, y + 1) != at(x, y) || at(x + 1, y + 1) != at(x, y))
                ++blurred;
    EXPECT_EQ(blurred, 0) << "blocks of more than one colour";
    const unsigned long viewCentre = at((skin::VIEW_LEFT + skin::VIEW_WIDTH / 2) * 2, (skin::VIEW_TOP + 60) * 2);
    bool varied = false;
    for (int y = skin::VIEW_TOP * 2; y < (skin::VIEW_TOP + skin::VIEW_MASK_HEIGHT) * 2 && !varied; ++y)
        for (int x = skin::VIEW_LEFT * 2; x < (skin::VIEW_LEFT + skin::VIEW_WIDTH) * 2 && !varied; ++x)
            varied = at(x, y) != viewCentre;
    EXPECT_TRUE(varied) << "the 3D view is drawn";

    // Dragged by the bark (one pixel past the previous button) with even and odd travels.
    const int barkX = (skin::kButtons[skin::BUTTON_PREV].left - 1) * 2, barkY = skin::kButtons[skin::BUTTON_PREV].bottom * 2;
    for (const auto& [dx, dy] : {std::pair{100, 60}, std::pair{-41, 37}}) {
        SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
        const XRectangle before = disk.Geometry();
        server.MoveTo(before.x + barkX, before.y + barkY);
        server.Button(true);
        server.MoveTo(before.x + barkX + dx / 2, before.y + barkY + dy / 2);
        server.MoveTo(before.x + barkX + dx, before.y + barkY + dy);
        server.Button(false);
        // The window keeps its own pixel grid: it moves by the travel rounded to whole
        // window pixels, never more than one display pixel off.
        EXPECT_TRUE(WaitFor(
            [&] {
                const XRectangle now = disk.Geometry();
                return std::abs(now.x - (before.x + dx)) <= 1 && std::abs(now.y - (before.y + dy)) <= 1;
            },
            5s))
            << "now at " << disk.Geometry().x << "," << disk.Geometry().y << " from " << before.x << "," << before.y;
    }

    // Buttons at twice their coordinates: minimise, then close.
    const auto click = [&](int button) {
        const XRectangle now = disk.Geometry();
        const skin::CBox& r = skin::kButtons[button];
        server.MoveTo(now.x + (r.left + r.right), now.y + (r.top + r.bottom));
        server.Button(true);
        server.Button(false);
    };
    click(skin::BUTTON_MINIMISE);
    EXPECT_TRUE(WaitFor([&] { return server.Iconic(disk.Handle()); }, 5s)) << "minimised";
    server.Activate(disk.Handle());
    ASSERT_TRUE(WaitFor([&] { return server.Viewable(disk.Handle()) && !server.Iconic(disk.Handle()); }, 5s));
    std::this_thread::sleep_for(300ms);
    click(skin::BUTTON_CLOSE);
    EXPECT_EQ(disk.WaitEnd(20s), 1) << "closed its normal way: " << disk.Output();
}

} // namespace
