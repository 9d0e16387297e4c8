// The disk on a real X server of the test's own: Xvfb on a free display number (with
// openbox where a window manager matters), real input through the X test extension,
// outcomes read back from the server; the disk as a child process in a run folder of
// its own. Needs X11, Xtst and Xext.
#pragma once

#include "tests/support/SpawnProgram.h"

#include <algorithm>
#include <chrono>
#include <csignal>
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
#include <X11/extensions/shape.h>
#undef Bool
#undef None
#undef Status

extern char** environ;

namespace xdesktop {

inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Starts a program (looked up on PATH) with exactly this environment; its standard
// output and error go to `outFd` when given. 0 when it cannot be started.
inline pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int outFd = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
        posix_spawn_file_actions_adddup2(&actions, outFd, 2);
    }
    const pid_t pid = testsupport::SpawnProgram(args, env, &actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The test's environment for a compositor and its clients: without the displays, the
// SDL drivers, the runtime folder and the session bus the test itself may have.
inline std::vector<std::string> CompositorEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            entry.rfind("SDL_VIDEODRIVER=", 0) != 0 && entry.rfind("SDL_AUDIODRIVER=", 0) != 0 &&
            entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 && entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0)
            env.push_back(entry);
    }
    return env;
}

// A fresh runtime folder (mode 0700, as XDG_RUNTIME_DIR must be) named `prefix`-pid-n.
inline std::filesystem::path MakeRuntimeFolder(const std::string& prefix)
{
    namespace fs = std::filesystem;
    static int count = 0;
    const fs::path folder =
        fs::temp_directory_path() / (prefix + std::to_string(::getpid()) + "-" + std::to_string(count++));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    return folder;
}

// Ends a child with SIGTERM and waits for it.
inline void End(pid_t& pid)
{
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        pid = 0;
    }
}

struct ScreenPoint {
    int x, y;
};

// What the server is made of.
struct ServerSetup {
    int width = 1024;
    int height = 768;
    int dpi = 0; // 0: Xvfb's own
    bool windowManager = false;
};

// Windows come and go while the tests look at them (the disk's own, dialogs, the window
// manager's frames): a look at one just gone is no failure. Xlib's default would end
// the test's process there and leave its server and disk behind.
inline int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

class XServer {
public:
    bool Start(const ServerSetup& setup)
    {
        XSetErrorHandler(IgnoreXErrors);
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                      std::to_string(setup.width) + "x" + std::to_string(setup.height) + "x24"};
        if (setup.dpi > 0)
            args.insert(args.end(), {"-dpi", std::to_string(setup.dpi)});
        args.insert(args.end(), {"-nolisten", "tcp"});
        m_xvfb = Spawn(args, Environment());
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
        if (setup.windowManager) {
            m_wm = Spawn({"openbox", "--sm-disable"}, Environment());
            if (!m_wm || !WaitFor([&] { return HasWindowManager(); }, std::chrono::seconds(10)))
                return false;
        }
        return true;
    }
    // A server that something else started (XWayland of a compositor): only talked to.
    bool Attach(const std::string& name)
    {
        XSetErrorHandler(IgnoreXErrors);
        m_name = name;
        m_display = XOpenDisplay(m_name.c_str());
        return m_display != nullptr;
    }
    ~XServer()
    {
        if (m_display)
            XCloseDisplay(m_display);
        End(m_wm);
        End(m_xvfb);
    }

    Display* Dpy() const { return m_display; }
    // The display's name (":N").
    const std::string& Name() const { return m_name; }
    // The test's environment with this display, sound on the dummy driver and no session
    // bus of whoever runs the tests.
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
    // Ends the server and waits until it is gone; the test's connection goes with it.
    void Kill()
    {
        XCloseDisplay(m_display);
        m_display = nullptr;
        End(m_xvfb);
    }
    pid_t ServerPid() const { return m_xvfb; }
    // For a server that ended without the test: nothing left to close.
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
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty(m_display, DefaultRootWindow(m_display), check, 0, 1, False, XA_WINDOW,
                                              &type, &format, &count, &after, &data) == Success &&
                           count == 1;
        if (data)
            XFree(data);
        return found;
    }

    // The client window with this title, or 0.
    Window Find(const char* title) { return FindUnder(DefaultRootWindow(m_display), title); }
    // The window with this title once it is on screen, or 0 when it is not within `limit`.
    Window WaitForViewable(const char* title, std::chrono::milliseconds limit)
    {
        Window window = 0;
        if (!WaitFor([&] { return (window = Find(title)) != 0 && Viewable(window); }, limit))
            return 0;
        return window;
    }
    std::optional<ScreenPoint> Position(Window window)
    {
        int x = 0, y = 0;
        Window child;
        if (!XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
            return std::nullopt;
        return ScreenPoint{x, y};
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

    // The CLIPBOARD selection as UTF-8 text, asked of its owner; nothing when there is no
    // owner or it does not answer within `limit`.
    std::optional<std::string> Clipboard(std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        const Atom clipboard = XInternAtom(m_display, "CLIPBOARD", False);
        const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        const Atom target = XInternAtom(m_display, "DISK_TEST_CLIPBOARD", False);
        const Window requestor =
            XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        XConvertSelection(m_display, clipboard, utf8, target, requestor, CurrentTime);
        XFlush(m_display);
        std::optional<std::string> text;
        bool answered = false;
        WaitFor(
            [&] {
                XEvent e;
                while (!answered && XCheckTypedWindowEvent(m_display, requestor, SelectionNotify, &e)) {
                    answered = true;
                    if (e.xselection.property == 0)
                        break;
                    Atom type;
                    int format;
                    unsigned long count = 0, after;
                    unsigned char* data = nullptr;
                    if (XGetWindowProperty(m_display, requestor, target, 0, 1 << 20, True, AnyPropertyType, &type,
                                           &format, &count, &after, &data) == Success &&
                        data)
                        text = std::string(reinterpret_cast<char*>(data), count);
                    if (data)
                        XFree(data);
                }
                return answered;
            },
            limit);
        XDestroyWindow(m_display, requestor);
        return text;
    }

    // Real input, as a person's pointer makes it; each event is followed by `inputPause`.
    void MoveTo(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XSync(m_display, False);
        std::this_thread::sleep_for(inputPause);
    }
    void Button(bool down)
    {
        XTestFakeButtonEvent(m_display, 1, down ? True : False, CurrentTime);
        XSync(m_display, False);
        std::this_thread::sleep_for(inputPause);
    }
    // Presses at `from`, moves halfway and the whole `travel`, lets go; `pause` after
    // each step.
    void Drag(ScreenPoint from, ScreenPoint travel,
              std::chrono::milliseconds pause = std::chrono::milliseconds(100))
    {
        MoveTo(from.x, from.y);
        std::this_thread::sleep_for(pause);
        Button(true);
        std::this_thread::sleep_for(pause);
        MoveTo(from.x + travel.x / 2, from.y + travel.y / 2);
        std::this_thread::sleep_for(pause);
        MoveTo(from.x + travel.x, from.y + travel.y);
        std::this_thread::sleep_for(pause);
        Button(false);
    }
    void Click(int x, int y)
    {
        MoveTo(x, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Button(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Button(false);
    }

    std::chrono::milliseconds inputPause{0};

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

// The disk as a child process on the server, with these options, in a run folder of its
// own (the build's songs linked in, and its scene when `withScene`); its output goes to
// a file of the folder. `extraEnv` adds to (or, by name, overrides) the server's
// environment.
class DiskProcess {
public:
    DiskProcess(const XServer& server, const std::string& prefix, const std::vector<std::string>& options = {},
                bool withScene = false, const std::vector<std::string>& extraEnv = {})
        : DiskProcess(server.Environment(), prefix, options, withScene, extraEnv)
    {
    }
    DiskProcess(std::vector<std::string> env, const std::string& prefix, const std::vector<std::string>& options,
                bool withScene, const std::vector<std::string>& extraEnv)
    {
        namespace fs = std::filesystem;
        m_dir = fs::temp_directory_path() / (prefix + std::to_string(::getpid()) + "-" + std::to_string(s_count++));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "tracks");
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(DISK_RUN_DIR) / "tracks"))
            fs::create_symlink(entry.path(), m_dir / "tracks" / entry.path().filename());
        if (withScene && fs::exists(fs::path(DISK_RUN_DIR) / "gfx"))
            fs::create_directory_symlink(fs::path(DISK_RUN_DIR) / "gfx", m_dir / "gfx");
        const int fd = ::open((m_dir / "output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const fs::path old = fs::current_path();
        fs::current_path(m_dir);
        std::vector<std::string> args{std::string(DISK_RUN_DIR) + "/musicdisk"};
        args.insert(args.end(), options.begin(), options.end());
        // Leak checking at exit is for other tests; here the time to the end counts.
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus");
        for (const std::string& extra : extraEnv) {
            const std::string name = extra.substr(0, extra.find('=') + 1);
            env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; }),
                      env.end());
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        m_pid = Spawn(args, env, fd);
        fs::current_path(old);
        if (fd >= 0)
            ::close(fd);
    }
    ~DiskProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        std::filesystem::remove_all(m_dir);
    }
    pid_t Pid() const { return m_pid; }
    // The wait status once the process has ended within `limit`.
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

} // namespace xdesktop
