// Win32 stand-in: presentation, images put into windows by the other stand-ins and read back by tests.
#pragma once

#include "win32/User.h"

// Stores a 32-bit BGRA image as the window's content and composites it into its
// top-level window, clipped to the window's region and visible area. The image is
// placed at the window's top-left; rows beyond its size keep their old content.
// The Direct3D stand-in calls this for every presented frame of its device window.
// On the window's thread; FALSE for an unknown window, another thread's window or
// bad arguments.
BOOL Win32PresentToWindow(HWND window, const void* bgra, int width, int height, int pitch);
// Win32PresentToWindow with the signature of the Direct3D stand-in's present hook; the
// Direct3D stand-in presents through it unless a test installs a hook of its own.
void Win32PresentHook(HWND window, const void* bgra, int width, int height, int pitch, void* context);
// Reads the composited image of a top-level window (what its SDL window shows), as
// 32-bit BGRA, clipped to the window's size; FALSE for an unknown window.
BOOL Win32ReadWindowImage(HWND window, void* bgra, int width, int height, int pitch);
// Reads what the display shows of a top-level window: the pixels of its SDL window, at
// the display's scale (DisplayScale.h), as 32-bit BGRA, clipped to the given size. On
// the display thread; FALSE for an unknown window or one without an SDL window.
BOOL Win32ReadShownImage(HWND window, void* bgra, int width, int height, int pitch);
