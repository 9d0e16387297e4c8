// Direct3D 9 stand-in: the process-wide presentation hook and test faults, for its own sources.
#pragma once

#include "d3d9/D3D9.h"

namespace d3d9 {

// A copy of the installed faults (all zero when none are installed).
D3D9TestFaults CurrentFaults();

// Calls the presentation hook, if one is installed; false when none is.
bool HasPresentHook();
void CallPresentHook(HWND window, const void* bgra, int width, int height, int pitch);

}  // namespace d3d9
