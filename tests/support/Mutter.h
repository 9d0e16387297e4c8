// mutter, GNOME's compositor, for the desktop tests: natively for Wayland programs, in
// its nested mode, where its output is a window on an X server of the test's. That gives
// a real compositor with a seat: input comes from the X server's test extension and what
// it composites is read back from the X server. (Its headless mode has no input devices,
// and its screen capture needs PipeWire.) A runtime folder and a session bus of its own.
#pragma once

#include "tests/support/XDesktop.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace xdesktop {

class Mutter {
public:
    Mutter() : m_runtime(MakeRuntimeFolder("mutter-runtime-")), m_env(CompositorEnvironment())
    {
        m_env.push_back("XDG_RUNTIME_DIR=" + m_runtime.string());
    }
    ~Mutter()
    {
        End(m_mutter);
        End(m_bus);
        std::filesystem::remove_all(m_runtime);
    }
    Mutter(const Mutter&) = delete;
    Mutter& operator=(const Mutter&) = delete;

    // Starts the session bus and the compositor as a window of X display `xDisplay`;
    // false when either does not come up within 20 s.
    bool Start(const std::string& xDisplay)
    {
        using namespace std::chrono_literals;
        const std::string bus = "unix:path=" + (m_runtime / "bus").string();
        m_bus = Spawn({"dbus-daemon", "--session", "--nofork", "--address=" + bus}, m_env);
        if (!m_bus || !WaitFor([&] { return std::filesystem::exists(m_runtime / "bus"); }, 20s))
            return false;
        std::vector<std::string> env = m_env;
        env.push_back("DISPLAY=" + xDisplay);
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
        const int log = ::open(Log().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        m_mutter = Spawn({"mutter", "--wayland", "--nested", "--no-x11", "--wayland-display=" + kSocket}, env, log);
        if (log >= 0)
            ::close(log);
        return m_mutter && WaitFor([&] { return std::filesystem::exists(m_runtime / kSocket); }, 20s);
    }
    // Whoever runs natively under the compositor: its socket and no X display, sound on
    // the dummy driver.
    std::vector<std::string> Environment() const
    {
        std::vector<std::string> env = m_env;
        env.push_back("WAYLAND_DISPLAY=" + kSocket);
        env.push_back("SDL_AUDIODRIVER=dummy");
        return env;
    }
    // The compositor goes at once, as when it crashes.
    void Kill()
    {
        if (m_mutter > 0) {
            ::kill(m_mutter, SIGKILL);
            ::waitpid(m_mutter, nullptr, 0);
            m_mutter = 0;
        }
    }
    std::string LogText() const
    {
        std::ifstream in(Log());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path Log() const { return m_runtime / "mutter.log"; }

    static inline const std::string kSocket = "wayland-disk-test";
    std::filesystem::path m_runtime;
    std::vector<std::string> m_env;
    pid_t m_bus = 0;
    pid_t m_mutter = 0;
};

} // namespace xdesktop
