// Tests of the disk's window: a run folder of the test's own (the songs and MO3 copies
// linked in, note data made on first use) as the working folder, headless video and
// audio drivers.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace disktest {

class RunFolder {
public:
    RunFolder()
    {
        namespace fs = std::filesystem;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        m_oldDir = fs::current_path();
        m_dir = fs::temp_directory_path() / ("disk_window_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "tracks");
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(DISK_RUN_DIR) / "tracks")) {
            if (entry.path().extension() != ".pd")
                fs::create_symlink(entry.path(), m_dir / "tracks" / entry.path().filename());
        }
        fs::current_path(m_dir);
    }
    ~RunFolder()
    {
        std::filesystem::current_path(m_oldDir);
        std::filesystem::remove_all(m_dir);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

private:
    std::filesystem::path m_oldDir;
    std::filesystem::path m_dir;
};

} // namespace disktest
