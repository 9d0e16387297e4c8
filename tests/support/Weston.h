// weston's headless compositor for the desktop tests: a runtime folder of its own, its
// socket, XWayland on a free display number when asked for, and screenshots of what it
// composites (weston-screenshooter, which weston offers only with --debug). Needs libpng.
#pragma once

#include "tests/support/XDesktop.h"

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace xdesktop {

// Pixels as 0xAARRGGBB, row by row.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

class Weston {
public:
    Weston() : m_runtime(MakeRuntimeFolder("disk-weston-")), m_env(CompositorEnvironment())
    {
        m_env.push_back("XDG_RUNTIME_DIR=" + m_runtime.string());
    }
    ~Weston()
    {
        End(m_weston);
        std::filesystem::remove_all(m_runtime);
    }
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    // Starts the compositor (1024 x 768), with XWayland when `xwayland`; false when it
    // does not come up within 20 s.
    bool Start(bool xwayland)
    {
        using namespace std::chrono_literals;
        std::vector<std::string> args{"weston",         "--backend=headless-backend.so", "--use-pixman",
                                      "--width=1024",   "--height=768",                  "--socket=" + kSocket,
                                      "--log=" + Log().string()};
        if (xwayland)
            args.insert(args.end(), {"--xwayland", "--debug"});
        m_weston = Spawn(args, m_env);
        if (!m_weston || !WaitFor([&] { return std::filesystem::exists(m_runtime / kSocket); }, 20s))
            return false;
        if (xwayland) {
            // "xserver listening on display :N" once XWayland's sockets are open.
            const std::string listening = "listening on display :";
            if (!WaitFor(
                    [&] {
                        const std::string log = LogText();
                        const std::size_t at = log.find(listening);
                        if (at == std::string::npos)
                            return false;
                        const std::size_t from = at + listening.size() - 1;
                        const std::size_t to = log.find_first_not_of("0123456789", from + 1);
                        if (to == std::string::npos || to == from + 1)
                            return false;
                        m_xDisplay = log.substr(from, to - from);
                        return true;
                    },
                    20s))
                return false;
        }
        return true;
    }
    // Whoever runs under the compositor: its socket (and XWayland's display when there is
    // one), sound on the dummy driver.
    std::vector<std::string> Environment() const
    {
        std::vector<std::string> env = m_env;
        env.push_back("WAYLAND_DISPLAY=" + kSocket);
        env.push_back("SDL_AUDIODRIVER=dummy");
        if (!m_xDisplay.empty())
            env.push_back("DISPLAY=" + m_xDisplay);
        return env;
    }
    const std::string& XDisplay() const { return m_xDisplay; }
    std::string LogText() const
    {
        std::ifstream in(Log());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // What the compositor shows now (weston-screenshooter's PNG, read back).
    std::optional<Screenshot> Shoot()
    {
        namespace fs = std::filesystem;
        using namespace std::chrono_literals;
        const fs::path folder = m_runtime / ("shot-" + std::to_string(m_shots++));
        fs::create_directories(folder);
        const fs::path old = fs::current_path();
        fs::current_path(folder); // the shooter writes into its working folder
        std::vector<std::string> env = m_env;
        env.push_back("WAYLAND_DISPLAY=" + kSocket);
        pid_t shooter = Spawn({"weston-screenshooter"}, env);
        fs::current_path(old);
        int status = 0;
        if (!shooter || !WaitFor([&] { return ::waitpid(shooter, &status, WNOHANG) == shooter; }, 20s)) {
            End(shooter);
            return std::nullopt;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".png")
                return ReadPng(entry.path());
        }
        return std::nullopt;
    }

private:
    static std::optional<Screenshot> ReadPng(const std::filesystem::path& file)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, file.c_str()))
            return std::nullopt;
        image.format = PNG_FORMAT_BGRA; // little-endian 0xAARRGGBB words
        Screenshot shot;
        shot.width = static_cast<int>(image.width);
        shot.height = static_cast<int>(image.height);
        shot.pixels.resize(static_cast<std::size_t>(shot.width) * shot.height);
        if (!png_image_finish_read(&image, nullptr, shot.pixels.data(), 0, nullptr)) {
            png_image_free(&image);
            return std::nullopt;
        }
        return shot;
    }
    std::filesystem::path Log() const { return m_runtime / "weston.log"; }

    static inline const std::string kSocket = "wayland-disk-test";
    std::filesystem::path m_runtime;
    std::vector<std::string> m_env;
    std::string m_xDisplay;
    pid_t m_weston = 0;
    int m_shots = 0;
};

} // namespace xdesktop
