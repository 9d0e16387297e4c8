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
// (Win32PresentHook), which shows it in the device window. Tests and benchmarks link
// platform_d3d9_hooks (d3d9_hooks/D3D9Hooks.h) to install hooks of their own and faults
// that make creation fail or report a lost device, for what a real OpenGL driver cannot
// be made to do; the program does not link it.
#pragma once

#include "d3d9/D3D9Interfaces.h"

IDirect3D9* Direct3DCreate9(UINT sdkVersion);

// Marks of a frame's sections for a profiler, as Direct3D 9 has them: BeginEvent returns
// the nesting level the event starts at (0 outermost), EndEvent the level left open after
// it (-1 when no event was open). Without an event hook they only keep the count.
int D3DPERF_BeginEvent(D3DCOLOR color, LPCWSTR name);
int D3DPERF_EndEvent();
// Nonzero while an event hook listens.
DWORD D3DPERF_GetStatus();
