// Win32 stand-in, internal: the display's state shared by presentation, input translation and injection.
//
// Only the thread that opened the display (the first to create a top-level window or
// ask for the desktop: the UI thread) makes SDL video calls. Top-level windows made on
// other threads work for messages and drawing but have no SDL window.
#pragma once

#include "win32/WindowData.h"

#include <SDL.h>

#include <atomic>
#include <mutex>
#include <string>

struct Win32DisplayState {
    std::mutex lock;
    bool tried = false;
    std::atomic<bool> open{false};
    DWORD threadId = 0;
    std::string driver;
    bool x11 = false;
    int fd = -1;
};

Win32DisplayState& Win32Display();

// SDL window data keys: the window's handle, and whether SDL's hit test is installed.
inline const char* const kWin32HandleKey = "win32.hwnd";
inline const char* const kWin32HitTestKey = "win32.hittest";

// The stand-in's window behind an SDL window (or its id), or null.
Win32Window* Win32WindowOfSdl(SDL_Window* sdl);
Win32Window* Win32WindowOfSdlId(Uint32 id);
// Copies a rectangle of the composed image of a top-level window to its SDL window.
void Win32ShowComposed(Win32Window* top, const RECT& dirty);

// Input translation (DisplayInput.cpp).
// SDL's hit test: caption areas (WM_NCHITTEST's HTCAPTION) are draggable.
SDL_HitTestResult Win32HitTest(SDL_Window* sdl, const SDL_Point* area, void* data);
// Ends the stand-in's own caption drag of a window that goes away.
void Win32ForgetDrag(HWND window);
// The virtual key of an SDL key, or 0.
int Win32VirtualKey(SDL_Keycode key);
