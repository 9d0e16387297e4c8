// Win32 stand-in: what the other stand-ins and the tests reach beyond user32 and gdi32.
#pragma once

#include "win32/User.h"

// Stores a 32-bit BGRA image as the window's content and composites it into its
// top-level window, clipped to the window's region and visible area. The image is
// placed at the window's top-left; rows beyond its size keep their old content.
// The Direct3D stand-in calls this for every presented frame of its device window.
// On the window's thread; FALSE for an unknown window, another thread's window or
// bad arguments.
BOOL Win32PresentToWindow(HWND window, const void* bgra, int width, int height, int pitch);
// Win32PresentToWindow with the signature of the Direct3D stand-in's present hook, so
// that whoever owns both connects them with D3D9SetPresentHook(Win32PresentHook, nullptr).
void Win32PresentHook(HWND window, const void* bgra, int width, int height, int pitch, void* context);
// Reads the composited image of a top-level window (what its SDL window shows), as
// 32-bit BGRA, clipped to the window's size; FALSE for an unknown window.
BOOL Win32ReadWindowImage(HWND window, void* bgra, int width, int height, int pitch);
// The SDL video driver in use ("x11", "offscreen", ...), or "" before the display is
// opened or when it cannot be.
const char* Win32VideoDriver();
// True when top-level windows are shaped by their regions on screen.
BOOL Win32HasShapedWindows();
// True when message boxes and dialogs can be shown to a person.
BOOL Win32HasInteractiveDisplay();

// Input as the display delivers it, for tests and tools: pushes a real SDL event for
// the top-level window, which the next look at the queue translates (x, y are client
// coordinates of the top-level window; button 0 left, 1 right, 2 middle). FALSE when
// the window has no SDL window.
BOOL Win32PushMouseMove(HWND window, int x, int y);
BOOL Win32PushMouseButton(HWND window, int x, int y, int button, BOOL down, int clicks);
BOOL Win32PushKey(HWND window, int virtualKey, BOOL down);
