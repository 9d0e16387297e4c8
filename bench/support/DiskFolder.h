// A working folder for a benchmark that starts the whole disk: its own temporary folder
// with the run folder's tracks/ linked in, and gfx/ too when the scene is wanted; SDL's
// offscreen video and dummy audio unless asked otherwise.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace benchsupport {

class DiskFolder {
public:
    DiskFolder(const char* runDir, bool withScene)
    {
        namespace fs = std::filesystem;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        m_old = fs::current_path();
        m_dir = fs::temp_directory_path() / ("disk_view_bench_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::create_directory_symlink(fs::path(runDir) / "tracks", m_dir / "tracks");
        if (withScene)
            fs::create_directory_symlink(fs::path(runDir) / "gfx", m_dir / "gfx");
        fs::current_path(m_dir);
    }
    ~DiskFolder()
    {
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_dir);
    }
    DiskFolder(const DiskFolder&) = delete;
    DiskFolder& operator=(const DiskFolder&) = delete;

private:
    std::filesystem::path m_old, m_dir;
};

} // namespace benchsupport
