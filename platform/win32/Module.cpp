// Win32 stand-in for kernel32's module calls: the program's own instance handle and path.
#include "win32/Module.h"

#include <cstring>
#include <unistd.h>

namespace {

// Windows programs usually load at this address; any non-null value would do.
HMODULE const kProgram = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x400000));

} // namespace

HMODULE GetModuleHandleA(LPCSTR name)
{
    return name ? nullptr : kProgram;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size)
{
    if ((module && module != kProgram) || !buffer || size == 0)
        return 0;
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return 0;
    DWORD length = static_cast<DWORD>(n) < size - 1 ? static_cast<DWORD>(n) : size - 1;
    std::memcpy(buffer, path, length);
    buffer[length] = '\0';
    return length;
}
