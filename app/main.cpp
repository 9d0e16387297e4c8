// The program's entry: the disk's one application object, and main handing control to
// WinMain, whose result is the exit code (1 after a normal close).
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

} // namespace

int main(int argc, char** argv)
{
    if (!HasDisplay()) {
        std::fprintf(stderr,
                     "musicdisk: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                     "Run it in a desktop session, under Xvfb, or with SDL_VIDEODRIVER=offscreen to run unseen.\n");
        return 2;
    }
    // The command line is not read; it is handed on as Windows would.
    static char commandLine[1] = "";
    (void)argc;
    (void)argv;
    return WinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL);
}
