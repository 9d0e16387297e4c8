// Win32 stand-in, SDL side: the display's scale and the resolution that decides it.
#include "win32/DisplayScale.h"
#include "win32/DisplayState.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int MAX_SCALE = 8;
// From this resolution on a window's pixels are too small to read at their own size.
constexpr double DOUBLING_DPI = 144.0;

// "Xft.dpi" in the resource string the desktop sets on the root window (what desktops
// change when the person asks for larger text and pictures); 0 when it is not there.
double ResourceDpi(const char* resources)
{
    if (!resources)
        return 0.0;
    const char* key = "Xft.dpi:";
    for (const char* line = resources; line && *line;) {
        if (std::strncmp(line, key, std::strlen(key)) == 0)
            return std::strtod(line + std::strlen(key), nullptr); // strtod skips the blanks
        line = std::strchr(line, '\n');
        if (line)
            ++line;
    }
    return 0.0;
}

// The X display's resolution as the desktop sets it (Xft.dpi), or else as the server
// reports the screen's size in millimetres (Xvfb's -dpi; real servers often claim 96
// whatever the screen). 0 when neither says.
void X11Dpi(double& desktop, double& core)
{
    desktop = core = 0.0;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    desktop = ResourceDpi(XResourceManagerString(display));
    const int screen = DefaultScreen(display);
    const int millimetres = DisplayWidthMM(display, screen);
    if (millimetres > 0)
        core = DisplayWidth(display, screen) * 25.4 / millimetres;
    XCloseDisplay(display);
}

} // namespace

int Win32ChooseScale(int requested, bool x11)
{
    if (requested >= 1 && requested <= MAX_SCALE)
        return requested;
    // The desktop's setting first, then the screen's physical size as SDL reads it,
    // then the X server's own claim.
    double desktop = 0.0, core = 0.0;
    if (x11)
        X11Dpi(desktop, core);
    double dpi = desktop;
    float horizontal = 0.0f;
    if (dpi <= 0.0 && SDL_GetDisplayDPI(0, nullptr, &horizontal, nullptr) == 0)
        dpi = horizontal;
    if (dpi <= 0.0)
        dpi = core;
    return dpi >= DOUBLING_DPI ? 2 : 1;
}

void Win32SetDisplayScale(int scale)
{
    Win32DisplayState& s = Win32Display();
    std::lock_guard<std::mutex> lock(s.lock);
    if (!s.tried)
        s.requestedScale = scale >= 1 && scale <= MAX_SCALE ? scale : 0;
}

int Win32DisplayScale()
{
    return Win32Display().scale;
}
