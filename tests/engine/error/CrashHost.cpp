// crash_host: a small program on the engine that fails as its command line asks, for the
// tests of the crash path. Like the disk, it is the reporter of its own crashes.
//
//   crash_host FAILURE [worker]
//
// FAILURE: error (an engine error), exception (not an engine error), segfault, stdio (a
// fault with standard output's and error's locks held), kernel-lock and windows (a fault
// with the window stand-in's kernel-object or window-registry lock held), static (a
// fault inside a function-local static's initialisation), terminate (an exception out
// of a noexcept function), kill (SIGSEGV sent by another process). With "worker" the
// failure happens in a CThread that the user-interface thread waits for.
//
// In the crash-report mode a headless dialog presses the button CRASH_HOST_PRESS names
// (none: its default; "segfault-in-dialog": a fault of the report's own; "never": no
// answer ever) and prints its edit box as "dialog edit: ..." with <CR><LF> shown. With
// CRASH_HOST_STALL=1 the report never gets as far as opening its display.
#include "engine/app/Application.h"
#include "engine/error/CrashReportMode.h"
#include "engine/error/Error.h"
#include "engine/error/ErrorLog.h"
#include "engine/error/Thread.h"
#include "win32/Sync.h"
#include "win32_testinput/TestInput.h"
#include "win32/Win32.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A store to a page that may not be touched (not a null pointer, which the
// undefined-behaviour checker would stop first).
void Segfault()
{
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

int PressAndShow(HWND dialog, void*)
{
    char text[16384];
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongPtrA(child, GWL_STYLE) & 0xFFFF) != 0x0804)
            continue;
        GetWindowTextA(child, text, sizeof text);
        std::string shown;
        for (const char* c = text; *c; ++c)
            shown += *c == '\r' ? std::string("<CR>") : *c == '\n' ? std::string("<LF>") : std::string(1, *c);
        std::fprintf(stderr, "dialog edit: %s\n", shown.c_str());
    }
    const char* press = std::getenv("CRASH_HOST_PRESS");
    if (press && std::strcmp(press, "segfault-in-dialog") == 0)
        Segfault();
    while (press && std::strcmp(press, "never") == 0)
        pause();
    return press ? std::atoi(press) : 0;
}

int FaultingStatic()
{
    static const int value = [] {
        Segfault();
        return 1;
    }();
    return value;
}

void ThrowFrom() noexcept(false)
{
    throw 7;
}

void (*volatile g_throw)() = ThrowFrom;

void EndsInTerminate() noexcept
{
    g_throw();
}

void Fail(const std::string& failure)
{
    if (failure == "error")
        qex::RaiseError("The song could not be loaded.\nTry another one.");
    if (failure == "exception")
        throw 42;
    if (failure == "segfault")
        Segfault();
    if (failure == "stdio") {
        std::fputs("held\n", stdout); // buffered, never flushed: the lock stays taken
        flockfile(stdout);
        flockfile(stderr);
        Segfault();
    }
    if (failure == "kernel-lock") {
        std::lock_guard<std::mutex> lock(Win32KernelLock());
        Segfault();
    }
    if (failure == "windows")
        Win32HoldWindowRegistry([](void*) { Segfault(); }, nullptr);
    if (failure == "static")
        std::printf("%d\n", FaultingStatic());
    if (failure == "terminate")
        EndsInTerminate();
    if (failure == "kill") {
        const std::string pid = std::to_string(getpid());
        char* const argv[] = {const_cast<char*>("kill"), const_cast<char*>("-SEGV"), const_cast<char*>(pid.c_str()),
                              nullptr};
        pid_t killer = 0;
        if (posix_spawnp(&killer, "kill", nullptr, nullptr, argv, environ) == 0)
            waitpid(killer, nullptr, 0);
        for (;;)
            pause();
    }
}

class FailingThread : public CThread {
public:
    explicit FailingThread(std::string failure) : m_failure(std::move(failure)) {}
    int Run() override
    {
        Fail(m_failure);
        return 0;
    }

private:
    std::string m_failure;
};

class HostApp : public CApplication {
public:
    HostApp(std::string failure, bool worker) : m_failure(std::move(failure)), m_worker(worker) {}
    bool InitInstance() override
    {
        if (m_worker) {
            FailingThread thread(m_failure);
            thread.Start(nullptr, 0, 0, nullptr);
            thread.Stop(true);
        } else {
            Fail(m_failure);
        }
        return false;
    }

private:
    CErrorLog m_errorLog;
    std::string m_failure;
    bool m_worker;
};

} // namespace

int main(int argc, char** argv)
{
    Win32SetHeadlessDialogHook(PressAndShow, nullptr);
    const char* stall = std::getenv("CRASH_HOST_STALL");
    while (argc > 1 && std::strcmp(argv[1], "--crash-report") == 0 && stall && std::strcmp(stall, "1") == 0)
        pause();
    RunCrashReportIfAsked(argc, argv);
    if (argc < 2) {
        std::fputs("usage: crash_host FAILURE [worker]\n", stderr);
        return 2;
    }
    HostApp app(argv[1], argc > 2 && std::strcmp(argv[2], "worker") == 0);
    static char commandLine[1] = "";
    return WinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL);
}
