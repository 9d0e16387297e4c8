// Direct3D 9 stand-in: where its sources meet the hooks and faults of tests and
// benchmarks. The slots live here, read at every present, draw and event mark; only the
// hook library (platform_d3d9_hooks, d3d9_hooks/D3D9Hooks.h) fills them, and the program
// does not link it, so in the program they keep their defaults.
#pragma once

#include "d3d9/D3D9.h"
#include "win32/Present.h"

#include <atomic>
#include <mutex>

// Receives each presented frame: 32-bit BGRA pixels (D3DFMT_X8R8G8B8 layout), rows from
// the top, pitch in bytes. The pointer is valid only during the call.
using D3D9PresentHook = void (*)(HWND window, const void* bgra, int width, int height, int pitch,
                                 void* context);

// Receives each BeginEvent (name set, level it starts at) and EndEvent (name null, level
// of the event that ends), on the thread that marked it, before the mark returns. A
// benchmark uses it to finish the GL work at each boundary and time the sections.
using D3D9EventHook = void (*)(LPCWSTR name, int level, void* context);

// One draw as the device is about to send it to OpenGL, for recording a frame: the
// bytes it reads in the stand-in's layout and what the device state does not tell.
// States, transforms, material and lights are read through `device` in the hook. The
// pointers are valid only during the call.
struct D3D9DrawCall {
    IDirect3DDevice9* device;
    D3DPRIMITIVETYPE type;
    UINT primitiveCount;
    DWORD fvf;
    UINT stride;            // bytes from one vertex to the next
    const void* vertices;   // vertex 0 of the draw (indices count from it)
    UINT vertexCount;       // vertices from there the draw may read
    const void* indices;    // null for a draw without indices
    UINT indexCount;
    bool indices32;         // 32-bit indices, else 16-bit
    UINT texture;           // OpenGL name of stage 0's texture (0: none), in the device's
                            // context, which is current during the call
};
using D3D9DrawHook = void (*)(const D3D9DrawCall& call, void* context);

// Faults injected for tests. Zero-initialised means "no fault".
struct D3D9TestFaults {
    bool failDirect3DCreate9;       // Direct3DCreate9 returns null
    HRESULT adapterDisplayMode;     // returned by GetAdapterDisplayMode when failing
    HRESULT adapterIdentifier;      // returned by GetAdapterIdentifier when failing
    HRESULT deviceCaps;             // returned by IDirect3DDevice9::GetDeviceCaps when failing
    // Asked before each CreateDevice; a failing result is returned instead of creating.
    HRESULT (*createDevice)(D3DDEVTYPE devType, DWORD behaviorFlags, void* context);
    void* createDeviceContext;
    bool deviceLost;                // Present and TestCooperativeLevel report D3DERR_DEVICELOST
    bool softwareHal;               // HAL is offered on a software renderer too
    D3DFORMAT unavailableFormat;    // CheckDeviceFormat answers D3DERR_NOTAVAILABLE for it
    D3DFORMAT unavailableFormat2;   // ... and for this one too (a device offering neither)
    bool overrideDeviceIdentifier;  // GetAdapterIdentifier reports deviceIdentifier
    GUID deviceIdentifier;
};

namespace d3d9 {

// Frames go to the window stand-in, which composites them into the device window, until
// a test or benchmark installs a hook of its own; removing that hook puts the window back.
constexpr D3D9PresentHook kWindowPresentHook = Win32PresentHook;

// Event marks and draws happen many times a frame: without a hook they cost one atomic
// load, and only a listening hook takes the lock.
struct HookSlots {
    std::mutex lock;
    D3D9PresentHook present = kWindowPresentHook;
    void* presentContext = nullptr;
    D3D9TestFaults faults{};
    std::atomic<bool> eventHooked{false};
    D3D9EventHook event = nullptr;
    void* eventContext = nullptr;
    std::atomic<bool> drawHooked{false};
    D3D9DrawHook draw = nullptr;
    void* drawContext = nullptr;
};
// Constant-initialised (no constructor runs), so it is ready before any static object
// of the program draws.
extern HookSlots g_hooks;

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
