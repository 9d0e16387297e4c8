// Direct3D 9 stand-in on OpenGL 3.3 core through EGL (libepoxy), in one include.
//
// What is emulated:
//   - IDirect3D9: one adapter; HAL is a hardware OpenGL renderer (refused when only a
//     software rasterizer exists), REF is Mesa's software rasterizer (llvmpipe), found as
//     a software EGL device or the surfaceless display when that one is software.
//   - IDirect3DDevice9: an EGL context (surfaceless) rendering into an off-screen
//     framebuffer of the back buffer's size. Render, sampler and texture-stage states
//     with Direct3D 9's documented defaults; transforms, lights, materials, vertex
//     blending (up to three weights, indexed matrices 0..255), pre-transformed vertices,
//     alpha test, blending, depth, culling (clockwise front faces), scissor, viewport;
//     the fixed-function stages become GLSL programs generated from the states and
//     cached by them. Draws from client memory and from vertex/index buffers.
//   - Textures (A8R8G8B8, X8R8G8B8, R5G6B5, A8) in the default, managed and
//     system-memory pools, surfaces, off-screen plain surfaces, back-buffer read-back.
// What is not: programmable shaders, fog, texture coordinate generation and texture
// transforms, stencil, cube and volume textures, multisampling, several swap chains.
//
// Present hands the finished frame (BGRA rows, top row first) to the window stand-in
// (Win32PresentHook), which shows it in the device window; a test may install a hook of
// its own below, and a null hook puts the window stand-in back. Test hooks
// make creation fail or report a lost device, for what a real OpenGL driver cannot be
// made to do.
#pragma once

#include "d3d9/D3D9Interfaces.h"

IDirect3D9* Direct3DCreate9(UINT sdkVersion);

// Receives each presented frame: 32-bit BGRA pixels (D3DFMT_X8R8G8B8 layout), rows from
// the top, pitch in bytes. The pointer is valid only during the call.
using D3D9PresentHook = void (*)(HWND window, const void* bgra, int width, int height, int pitch,
                                 void* context);
void D3D9SetPresentHook(D3D9PresentHook hook, void* context);

// Marks of a frame's sections for a profiler, as Direct3D 9 has them: BeginEvent returns
// the nesting level the event starts at (0 outermost), EndEvent the level left open after
// it (-1 when no event was open). Without an event hook they only keep the count.
int D3DPERF_BeginEvent(D3DCOLOR color, LPCWSTR name);
int D3DPERF_EndEvent();
// Nonzero while an event hook listens.
DWORD D3DPERF_GetStatus();

// Receives each BeginEvent (name set, level it starts at) and EndEvent (name null, level
// of the event that ends), on the thread that marked it, before the mark returns. A
// benchmark uses it to finish the GL work at each boundary and time the sections.
using D3D9EventHook = void (*)(LPCWSTR name, int level, void* context);
void D3D9SetEventHook(D3D9EventHook hook, void* context);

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
void D3D9SetDrawHook(D3D9DrawHook hook, void* context);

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
// Installs (copies) the faults; null clears them.
void D3D9SetTestFaults(const D3D9TestFaults* pFaults);
