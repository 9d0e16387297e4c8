// The program's entry: the disk's one application object, and main handing control to
// WinMain, whose result is the exit code (1 after a normal close).
#include "app/CommandLine.h"
#include "app/ContentFolder.h"
#include "disk/Diagnostics.h"
#include "disk/DiskApp.h"
#include "engine/error/CrashReportMode.h"
#include "mpris/DiskMediaControls.h"
#include "win32/DisplayScale.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

namespace {

CDiskApp theApp;

// A window needs somewhere to appear: an X or Wayland display, or SDL's offscreen
// driver asked for by name (tests, screenshots).
bool HasDisplay()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver)
        return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// An installed disk runs in its installed content (or in the links to it that keep its
// note data in the user's cache), from whatever folder it was started in. Anywhere
// else, the build's run folder included, it runs in the working folder, as the system
// always has. False (after saying why) when the installed disk has nowhere to run.
bool EnterContentFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return true;
    const std::optional<std::filesystem::path> content = FindInstalledContent(program, DISK_DATA_FROM_BIN);
    if (!content)
        return true;
    try {
        std::filesystem::current_path(ChooseRunFolder(*content, UserCacheFolder()));
        return true;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "musicdisk: %s\n", failure.what());
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // A crashed disk shows its crash dialog from a fresh copy of this program.
    RunCrashReportIfAsked(argc, argv);
    const CommandLine options = ReadCommandLine(argc, argv);
    switch (options.action) {
    case CommandLine::Action::Help:
        std::fputs(Usage(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(VersionLine().c_str(), stdout);
        return 0;
    case CommandLine::Action::Refuse:
        std::fprintf(stderr, "musicdisk: %s\nTry \"musicdisk --help\" for the options.\n", options.error.c_str());
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    DiskDiagnostics asked;
    asked.bTraceStates = options.bTraceStates;
    asked.bTraceImport = options.bTraceImport;
    RequestDiagnostics(asked);

    if (!HasDisplay()) {
        std::fprintf(stderr,
                     "musicdisk: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                     "Run it in a desktop session, under Xvfb, or with SDL_VIDEODRIVER=offscreen to run unseen.\n");
        return 2;
    }
    if (!EnterContentFolder())
        return 2;
    Win32SetDisplayScale(options.iScale);
    // The desktop's media controls, for as long as the disk runs; without a session bus
    // they stay quiet.
    CDiskMediaControls mediaControls(theApp);
    // Beyond the options above the command line is not read; it is handed on empty,
    // as Windows would.
    static char commandLine[1] = "";
    return WinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL);
}
