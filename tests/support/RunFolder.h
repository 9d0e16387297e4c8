// A run folder of the test's own as the working folder: the disk's songs and MO3 copies
// linked in from the build's run folder, no note data yet (the disk makes it on first
// use), so a test may damage files without touching the shared run folder. Video and
// audio go to SDL's headless drivers (a video driver already chosen is kept).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace disktest {

class RunFolder {
public:
    explicit RunFolder(const std::string& prefix)
    {
        namespace fs = std::filesystem;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        m_oldDir = fs::current_path();
        m_dir = fs::temp_directory_path() / (prefix + std::to_string(getpid()));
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

    // A file of tracks/.
    std::filesystem::path Track(const std::string& name) const { return m_dir / "tracks" / name; }

private:
    std::filesystem::path m_oldDir;
    std::filesystem::path m_dir;
};

} // namespace disktest
