// Win32 stand-in: what the display in use can do (driver, shaped windows, a person to ask).
#pragma once

#include "win32/Types.h"

// The SDL video driver in use ("x11", "offscreen", ...), or "" before the display is
// opened or when it cannot be.
const char* Win32VideoDriver();
// True when top-level windows are shaped by their regions on screen.
BOOL Win32HasShapedWindows();
// True when message boxes and dialogs can be shown to a person.
BOOL Win32HasInteractiveDisplay();
