// Win32 stand-in for kernel32's GetFullPathNameA on Windows-style paths.
#include "win32/Path.h"

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart)
{
    if (!path || !*path)
        return 0;
    std::string full = path;
    for (char& c : full) {
        if (c == '\\')
            c = '/';
    }
    if (full[0] != '/') {
        std::vector<char> cwd(4096);
        if (!::getcwd(cwd.data(), cwd.size()))
            return 0;
        full = std::string(cwd.data()) + "/" + full;
    }
    // Split into components, dropping empty and "." ones and letting ".." climb; at the
    // root ".." stays at the root, as on Windows.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= full.size()) {
        std::size_t end = full.find('/', start);
        if (end == std::string::npos)
            end = full.size();
        std::string part = full.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    if (result.empty())
        result.assign(1, '/');
    // A trailing separator names a folder and is kept, as Windows keeps it.
    char last = path[std::strlen(path) - 1];
    if ((last == '/' || last == '\\') && result != "/")
        result += "/";
    if (!buffer || size < result.size() + 1)
        return static_cast<DWORD>(result.size() + 1);
    std::memcpy(buffer, result.c_str(), result.size() + 1);
    if (filePart) {
        std::size_t slash = result.find_last_of('/');
        *filePart = slash + 1 < result.size() ? buffer + slash + 1 : nullptr;
    }
    return static_cast<DWORD>(result.size());
}
