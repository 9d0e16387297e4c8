// The program's entry: the disk's one application object, and main handing control to
// WinMain, whose result is the exit code (1 after a normal close).
#include "disk/Diagnostics.h"
#include "disk/DiskApp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

constexpr const char* USAGE = "usage: musicdisk [--trace-states] [--trace-import]\n"
                              "  --trace-states  write the render-state trace lines (\"Set: ...\", \"Push\")\n"
                              "  --trace-import  write the mesh build's progress lines while the scene loads\n"
                              "(or set DISK_TRACE_STATES=1, DISK_TRACE_IMPORT=1)\n";

// The disk takes no arguments but the switches of its diagnostic output; false (after
// saying why) for anything else.
bool ReadOptions(int argc, char** argv)
{
    DiskDiagnostics asked;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--trace-states") == 0) {
            asked.bTraceStates = true;
        } else if (std::strcmp(argv[i], "--trace-import") == 0) {
            asked.bTraceImport = true;
        } else {
            std::fprintf(stderr, "musicdisk: unknown argument \"%s\"\n%s", argv[i], USAGE);
            return false;
        }
    }
    RequestDiagnostics(asked);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (!ReadOptions(argc, argv))
        return 2;
    if (!HasDisplay()) {
        std::fprintf(stderr,
                     "musicdisk: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                     "Run it in a desktop session, under Xvfb, or with SDL_VIDEODRIVER=offscreen to run unseen.\n");
        return 2;
    }
    // Beyond the switches above the command line is not read; it is handed on empty,
    // as Windows would.
    static char commandLine[1] = "";
    return WinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL);
}
