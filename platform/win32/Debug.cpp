// Win32 stand-in for kernel32's debugger output, debugger test and process exit.
#include "win32/Debug.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex g_hookLock;
Win32DebugHook g_hook = nullptr;
void* g_hookContext = nullptr;

bool DebugOutputWanted()
{
    static const bool wanted = [] {
        const char* value = std::getenv("WIN32_DEBUG_OUTPUT");
        return value && std::strcmp(value, "1") == 0;
    }();
    return wanted || IsDebuggerPresent();
}

} // namespace

void OutputDebugStringA(LPCSTR text)
{
    if (!text)
        return;
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        if (g_hook)
            g_hook(text, g_hookContext);
    }
    if (DebugOutputWanted())
        std::fputs(text, stderr);
}

BOOL IsDebuggerPresent()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return FALSE;
    char line[256];
    BOOL traced = FALSE;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            traced = std::atoi(line + 10) != 0 ? TRUE : FALSE;
            break;
        }
    }
    std::fclose(status);
    return traced;
}

void ExitProcess(UINT exitCode)
{
    std::fflush(nullptr);
    _exit(static_cast<int>(exitCode & 0xFF));
}

void Win32SetDebugHook(Win32DebugHook hook, void* context)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_hook = hook;
    g_hookContext = context;
}
