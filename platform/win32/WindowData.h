// Win32 stand-in, internal: window classes, windows and the calls between the parts.
#pragma once

#include "win32/RegionData.h"
#include "win32/User.h"

#include <optional>
#include <string>
#include <vector>

struct SDL_Window;

struct Win32Class {
    std::string name;
    WNDCLASSEXA info{};
    int windows = 0;
};

struct Win32Window {
    HWND handle = nullptr;
    DWORD threadId = 0;
    Win32Class* windowClass = nullptr;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;
    std::vector<HWND> children; // front = top of the Z order
    RECT rect{};                // top-level: screen; child: the parent's client area
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    bool minimised = false;
    bool destroying = false;
    bool trackLeave = false;
    std::optional<Win32RegionData> region; // window coordinates
    Win32RegionData update;                // client coordinates
    bool erase = false;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, top-down, pixelWidth x pixelHeight
    int pixelWidth = 0;
    int pixelHeight = 0;
    HDC ownDc = nullptr;
    // Top-level windows on the display thread.
    SDL_Window* sdl = nullptr;
    bool shaped = false;
    std::vector<std::uint32_t> composed; // what the SDL window shows
    // Dialogs.
    DLGPROC dialogProc = nullptr;
    bool dialogEnded = false;
    INT_PTR dialogResult = 0;
    int dialogDefId = 0; // from DM_SETDEFID; 0 keeps the template's default button
    LONG_PTR dialogMsgResult = 0;
    LONG_PTR dialogUser = 0;

    int Width() const { return rect.right - rect.left; }
    int Height() const { return rect.bottom - rect.top; }
    bool Visible() const { return (style & WS_VISIBLE) != 0; }
    bool IsChild() const { return (style & WS_CHILD) != 0 && parent; }
};

// The window behind a handle, or null. Only the owner thread reads or changes a window.
Win32Window* Win32FindWindow(HWND window);
// The thread that owns a window, or 0. Any thread.
DWORD Win32WindowThread(HWND window);
// All live windows of a thread, parents before their children.
std::vector<Win32Window*> Win32ThreadWindows(DWORD threadId);
// The top-level ancestor (the window itself for a top-level window).
Win32Window* Win32TopLevel(Win32Window* window);
// The window's client origin in its top-level window's coordinates.
POINT Win32OffsetInTopLevel(Win32Window* window);
// The part of the client area that is on screen (client coordinates): empty when the
// window or an ancestor is hidden or minimised; clipped by ancestors and regions' boxes.
RECT Win32VisibleRect(Win32Window* window);
// Resizes the pixel store to the window size, keeping what fits.
void Win32ResizePixels(Win32Window* window);
// Sends WM_WINDOWPOSCHANGED for a change already made.
void Win32NotifyPosChanged(Win32Window* window, UINT flags);

// While set, top-level windows this thread creates get no SDL window (dialogs, which
// are shown as SDL message boxes).
void Win32SuppressDisplayWindows(bool suppress);

// Display (SDL), implemented in Display.cpp.
bool Win32OpenDisplay();
// True once the display the program was given is gone: it could not be opened though
// one was named, or its connection broke. Top-level windows are then asked to close.
bool Win32DisplayGone();
bool Win32IsDisplayThread();
int Win32DisplayFd();
RECT Win32DesktopRect();
void Win32DisplayCreate(Win32Window* window);
void Win32DisplayDestroy(Win32Window* window);
void Win32DisplayShow(Win32Window* window);
// Asks the display to minimise or restore the SDL window; true when the display will
// report what it did (the window is minimised only when it says so), false when the
// caller decides.
bool Win32DisplayMinimise(Win32Window* window, bool minimise);
void Win32DisplayPlace(Win32Window* window);
void Win32DisplayShape(Win32Window* window);
// Asks the display to bring the SDL window to the front (and the window manager to give
// it the input focus).
void Win32DisplayRaise(Win32Window* window);
// Composites the top-level window of `window` over `rect` (in `window`'s client
// coordinates) and shows the result.
void Win32Compose(Win32Window* window, const RECT& rect);
// Translates waiting SDL events into messages (display thread only).
void Win32PumpDisplayEvents();
// The cursor in screen coordinates, asking the display where it can.
bool Win32CursorPos(POINT* point);
// The cursor as the last input event left it (cheap, any thread).
POINT Win32LastCursor();
// The topmost visible window under a point of a top-level window's client area
// (honouring regions), or null outside it; `local` (may be null) receives the point in
// that window's coordinates.
Win32Window* Win32WindowAt(Win32Window* top, POINT p, POINT* local);
// Starts the stand-in's own caption drag where SDL's hit test is not available. The drag
// is measured from the press (screen coordinates), not from wherever the cursor has got
// to by the time the press is dispatched.
void Win32BeginCaptionDrag(Win32Window* window, POINT press);

// Message queue, implemented in MessageQueue.cpp.
// Posts to the owner thread's queue; mouse moves replace a queued move to the same window.
bool Win32PostWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Drops the window's posted messages and timers.
void Win32ForgetWindowMessages(HWND window);
// Key and button state kept from input, for GetKeyState and MK_ flags.
void Win32SetKeyDown(int key, bool down);
WPARAM Win32MouseKeyFlags();
