// Files written under the test process's own temporary folder.
#include "TempFile.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include <unistd.h>

namespace testmodules {

namespace {

// The test process's own folder of temporary files, removed when the process ends.
struct TempFolder {
    TempFolder() : path(std::filesystem::temp_directory_path() / ("disk_test_files_" + std::to_string(getpid()))) {}
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::filesystem::path path;
};

} // namespace

std::string WriteTempFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    static TempFolder folder;
    const std::filesystem::path& dir = folder.path;
    std::filesystem::create_directories(dir);
    std::filesystem::path path = dir / name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path.string();
}

} // namespace testmodules
