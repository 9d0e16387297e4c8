// The installed disk's run folder: the content beside the program, or links to it in the
// user's cache where the note data can be written.
#include "app/ContentFolder.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsNoteData(const fs::path& file)
{
    return Lower(file.extension().string()) == ".pd";
}

[[noreturn]] void Fail(const std::string& what, const fs::path& path, const std::error_code& error)
{
    throw std::runtime_error("cannot " + what + " " + path.string() + ": " + error.message());
}

// `link` pointing at `target`, made beside it and renamed over it, so that two disks
// starting at once both end with a good link. True when the link had to be (re)made.
bool EnsureLink(const fs::path& target, const fs::path& link)
{
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(link, error)) && fs::read_symlink(link, error) == target && !error)
        return false;
    if (fs::exists(fs::symlink_status(link, error)) && !fs::is_symlink(fs::symlink_status(link, error)))
        throw std::runtime_error("cannot link " + link.string() + " to the installed " + target.string() +
                                 ": something else is in the way");
    const fs::path temporary = link.parent_path() / (link.filename().string() + ".link-" + std::to_string(getpid()));
    fs::remove(temporary, error);
    fs::create_symlink(target, temporary, error);
    if (error)
        Fail("make the link", temporary, error);
    fs::rename(temporary, link, error);
    if (error) {
        fs::remove(temporary, error);
        Fail("make the link", link, error);
    }
    return true;
}

// Removes the note data of `song` kept in `folder` (any spelling of "<song>.pd").
void DropNoteData(const fs::path& folder, const std::string& song)
{
    const std::string name = Lower(song + ".pd");
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (Lower(entry.path().filename().string()) == name)
            fs::remove(entry.path(), error);
    }
}

// True when `noteData` was written before `song` last changed.
bool OlderThan(const fs::path& noteData, const fs::path& song)
{
    std::error_code error;
    const auto written = fs::last_write_time(noteData, error);
    if (error)
        return false;
    const auto changed = fs::last_write_time(song, error);
    return !error && written < changed;
}

} // namespace

std::optional<fs::path> FindInstalledContent(const fs::path& program, const fs::path& dataFromBin)
{
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(program.parent_path() / dataFromBin / DISK_FOLDER_NAME, error);
    if (error || !fs::is_directory(folder / "tracks", error))
        return std::nullopt;
    return folder;
}

std::optional<fs::path> UserCacheFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && fs::path(cache).is_absolute())
        return fs::path(cache) / DISK_FOLDER_NAME;
    const char* home = std::getenv("HOME");
    if (home && fs::path(home).is_absolute())
        return fs::path(home) / ".cache" / DISK_FOLDER_NAME;
    return std::nullopt;
}

void LinkRunFolder(const fs::path& content, const fs::path& cache)
{
    std::error_code error;
    const fs::path tracks = cache / "tracks";
    fs::create_directories(tracks, error);
    if (error)
        Fail("make the folder", tracks, error);

    // Every installed song and MO3 copy; the note data of a song that changed goes.
    for (const fs::directory_entry& entry : fs::directory_iterator(content / "tracks", error)) {
        if (!entry.is_regular_file(error) || IsNoteData(entry.path()))
            continue;
        const std::string name = entry.path().filename().string();
        const fs::path link = tracks / name;
        const bool remade = EnsureLink(entry.path(), link);
        const fs::path noteData = tracks / (name + ".pd");
        if (remade || OlderThan(noteData, entry.path()))
            DropNoteData(tracks, name);
    }
    if (error)
        Fail("read the folder", content / "tracks", error);
    // Links to songs no longer installed, with their note data.
    for (const fs::directory_entry& entry : fs::directory_iterator(tracks, error)) {
        if (entry.is_symlink(error) && !fs::exists(entry.path(), error)) {
            const std::string name = entry.path().filename().string();
            fs::remove(entry.path(), error);
            DropNoteData(tracks, name);
        }
    }
    if (fs::is_directory(content / "gfx", error))
        EnsureLink(content / "gfx", cache / "gfx");
}

fs::path ChooseRunFolder(const fs::path& content, const std::optional<fs::path>& cache)
{
    if (::access((content / "tracks").c_str(), W_OK) == 0)
        return content;
    if (!cache)
        throw std::runtime_error("nowhere to keep the note data: " + (content / "tracks").string() +
                                 " is read-only and neither XDG_CACHE_HOME nor HOME names a folder");
    LinkRunFolder(content, *cache);
    return *cache;
}
