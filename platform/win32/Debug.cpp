// Win32 stand-in for kernel32's debugger output, debugger test and process exit.
#include "win32/Debug.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
    // Asked on the crash path too, where the failed thread may hold the heap's or
    // stdio's locks: plain system calls into a buffer on the stack.
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FALSE;
    char text[4096];
    std::size_t size = 0;
    for (;;) {
        const ssize_t n = ::read(fd, text + size, sizeof text - 1 - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size += static_cast<std::size_t>(n);
        if (size == sizeof text - 1)
            break;
    }
    ::close(fd);
    text[size] = '\0';
    const char* line = std::strstr(text, "\nTracerPid:");
    if (!line)
        return FALSE;
    line += 11;
    while (*line == ' ' || *line == '\t')
        ++line;
    return *line >= '1' && *line <= '9' ? TRUE : FALSE;
}

void ExitProcess(UINT exitCode)
{
    // What the program wrote to standard output and error goes out first, unless another
    // thread holds their locks (a thread that failed inside a printf keeps them for
    // ever): the exit never waits for it.
    for (FILE* stream : {stdout, stderr}) {
        if (ftrylockfile(stream) == 0) {
            fflush_unlocked(stream);
            funlockfile(stream);
        }
    }
    _exit(static_cast<int>(exitCode & 0xFF));
}

void Win32SetDebugHook(Win32DebugHook hook, void* context)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_hook = hook;
    g_hookContext = context;
}
