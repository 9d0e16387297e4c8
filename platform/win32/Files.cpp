// Win32 stand-in for Windows file names: either separator, case-insensitive names.
#include "win32/Files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace {

// Follows symbolic links, so a dangling one counts as missing, as does a path whose stat fails for
// another reason.
bool Exists(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

// The name in `directory` equal to `component` but for ASCII case, or `component`.
std::string MatchComponent(const std::string& directory, const std::string& component)
{
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!dir)
        return component;
    std::string found = component;
    // Where several names differ only in case, the first one readdir returns wins, and that order
    // is not defined.
    while (dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, component.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

std::string Win32ResolvePath(const char* path)
{
    if (!path)
        return std::string();
    std::string unix(path);
    for (char& c : unix) {
        if (c == '\\')
            c = '/';
    }
    // An exact match skips the directory scans below.
    if (unix.empty() || Exists(unix))
        return unix;

    std::string resolved;
    std::size_t pos = 0;
    if (unix[0] == '/') {
        resolved = "/";
        pos = 1;
    }
    while (pos <= unix.size()) {
        std::size_t slash = unix.find('/', pos);
        if (slash == std::string::npos)
            slash = unix.size();
        std::string component = unix.substr(pos, slash - pos);
        if (!component.empty()) {
            std::string candidate = resolved + component;
            // With data/snd.wav on disk, "Data\Snd.wav" becomes "data", then "data/" plus
            // "snd.wav": each directory must be resolved before the next name is looked up in it.
            if (component != "." && component != ".." && !Exists(candidate))
                candidate = resolved + MatchComponent(resolved, component);
            resolved = candidate;
            if (slash < unix.size())
                resolved += '/';
        }
        pos = slash + 1;
    }
    return resolved;
}

FILE* Win32Fopen(const char* path, const char* mode)
{
    if (!path || !mode)
        return nullptr;
    // A name with no match keeps its own spelling, so a write mode can create a new file inside a
    // directory matched without regard to case.
    return std::fopen(Win32ResolvePath(path).c_str(), mode);
}
