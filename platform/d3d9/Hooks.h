// Direct3D 9 stand-in: the process-wide presentation hook and test faults, for its own sources.
#pragma once

#include "d3d9/D3D9.h"

namespace d3d9 {

// A copy of the installed faults (all zero when none are installed).
D3D9TestFaults CurrentFaults();

// True when frames go anywhere: the window stand-in, or a hook a test installed.
bool HasPresentHook();
// Hands a presented frame to the presentation hook.
void CallPresentHook(HWND window, const void* bgra, int width, int height, int pitch);

// True when a draw hook is installed (cheap: checked at every draw).
bool HasDrawHook();
// Hands a draw about to be sent to the draw hook, if one is installed.
void CallDrawHook(const D3D9DrawCall& call);

}  // namespace d3d9
