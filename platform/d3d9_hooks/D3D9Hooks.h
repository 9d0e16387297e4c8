// Direct3D 9 stand-in, for tests and benchmarks only: hooks of their own for presented
// frames, event marks and draws, and faults a real OpenGL driver cannot be made to show.
// The program does not link this library; the types are in d3d9/Hooks.h.
#pragma once

#include "d3d9/Hooks.h"

// Frames go to `hook` instead of the window stand-in; null puts the window stand-in back.
void D3D9SetPresentHook(D3D9PresentHook hook, void* context);

// Installs a process-wide hook called at each D3DPERF_BeginEvent and D3DPERF_EndEvent;
// null removes it.
void D3D9SetEventHook(D3D9EventHook hook, void* context);

// Installs a hook called at every draw just before it goes to OpenGL; null removes it.
void D3D9SetDrawHook(D3D9DrawHook hook, void* context);

// Installs (copies) the faults; null clears them.
void D3D9SetTestFaults(const D3D9TestFaults* pFaults);
