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
    // Windows are shown through an SDL renderer (the driver has no window framebuffer).
    bool renderer = false;
    int fd = -1;
    // The X connection behind SDL (an Xlib Display*), once the first window exists.
    void* xdisplay = nullptr;
    // Set by Xlib's I/O error handler when the connection breaks (any moment, inside
    // any SDL call of the display thread); `gone` once the stand-in has let go of it.
    std::atomic<bool> lost{false};
    bool gone = false;
    // The display thread's wake descriptor, for signal handlers.
    std::atomic<int> wakeFd{-1};
    // Display pixels per pixel of the windows (DisplayScale.h): asked for before the
    // display opens (0: by its resolution), then decided once.
    int requestedScale = 0;
    int scale = 1;
};

Win32DisplayState& Win32Display();

// The display's coordinates and the windows' own: SDL's window sizes, positions, pointer
// and shapes count display pixels, everything of the stand-in counts the windows' pixels,
// `scale` display pixels each way. Positions left of or above the screen round down.
inline int Win32ToDisplay(int v)
{
    return v * Win32Display().scale;
}
inline int Win32FromDisplay(int v)
{
    const int k = Win32Display().scale;
    return v >= 0 ? v / k : -((-v + k - 1) / k);
}
// Decides the scale as the display opens: the one asked for, or 2 on a display of 144
// dpi or more (DisplayScale.cpp).
int Win32ChooseScale(int requested, bool x11);

// SDL window data key: the window's handle.
inline const char* const kWin32HandleKey = "win32.hwnd";

// The stand-in's window behind an SDL window (or its id), or null.
Win32Window* Win32WindowOfSdl(SDL_Window* sdl);
Win32Window* Win32WindowOfSdlId(Uint32 id);
// Copies a rectangle of the composed image of a top-level window to its SDL window.
void Win32ShowComposed(Win32Window* top, const RECT& dirty);

// Showing a window through an SDL renderer (DisplayRenderer.cpp): `write` fills the
// rectangle `rect` (display pixels, within the window) of the window's picture, given
// as ARGB8888 rows `pitch` bytes apart; the whole picture is presented at the next
// Win32RendererFlush. False when the window has no renderer.
bool Win32RendererShow(Win32Window* top, const SDL_Rect& rect, void (*write)(void*, std::uint8_t*, int), void* context);
// Presents the pictures of the windows changed since the last flush.
void Win32RendererFlush();
// Lets go of a window's renderer, before its SDL window goes.
void Win32RendererForget(Win32Window* top);
// On Wayland: only the window's region takes pointer input (DisplayInputRegion.cpp).
void Win32SetInputRegion(Win32Window* top);

// What a Wayland compositor (WAYLAND_DISPLAY) offers, asked on a connection of the
// stand-in's own before SDL starts on it (DisplayWaylandSeat.cpp).
enum class Win32WaylandSeat { NoCompositor, NoSeat, Seat };
Win32WaylandSeat Win32LookForWaylandSeat();

// Losing the display (DisplayLoss.cpp).
// Catches a broken X connection (instead of Xlib's exit) and wakes the display thread
// for SIGINT and SIGTERM; called as soon as the X11 or Wayland display is open.
void Win32WatchDisplay();
// Before the first window on X11: windows get a depth-32 visual where there is one, so
// that compositors show the desktop through their transparent pixels (DisplayVisual.cpp).
void Win32ChooseWindowVisual();
// Keeps Xlib from ending the process once the connection (s.xdisplay) is known.
void Win32WatchConnection();
// Watches the Wayland connection's socket from a thread of its own: a hang-up while the
// display thread waits on the compositor (Win32WaitingOnServer) ends the process.
void Win32WatchWaylandConnection(int fd);
// True when the X connection's socket has been hung up by the server (a look without
// waiting, without Xlib).
bool Win32DisplayHungUp();
// True while SDL video calls may be made: the display is open and not lost.
bool Win32DisplayUsable();
// Marks an SDL call that waits for the X server's answer without a time limit (showing
// and hiding a window wait for its map or unmap notification). Should the connection
// break inside it, the call would wait for that answer for ever, so the process ends
// there and then (exit code 1, no static destructors racing live threads).
class Win32WaitingOnServer {
public:
    Win32WaitingOnServer();
    ~Win32WaitingOnServer();
    Win32WaitingOnServer(const Win32WaitingOnServer&) = delete;
    Win32WaitingOnServer& operator=(const Win32WaitingOnServer&) = delete;
};
// On the display thread, after a broken connection: lets go of every SDL window
// (nothing more is said to a dead server) and asks every top-level window to close,
// so the program ends its own way.
void Win32LetGoOfDisplay();

// Where a top-level window really is on screen (root coordinates), asked of the X
// server; false where the driver cannot say (the caller keeps what it knows).
bool Win32RealWindowPosition(Win32Window* top, POINT* position);

// Caption drags (CaptionDrag.cpp), with the pointer in screen coordinates.
// True when a drag is under way: the window follows the pointer.
bool Win32DragTo(POINT screen);
// True when a drag was under way: it ends (on X11 with the window at the pointer).
bool Win32EndDrag();
// Lets the window manager or compositor move the SDL window of a top-level window
// where the window says a press is on its caption.
void Win32LetDisplayMove(Win32Window* top);
// Ends the drag of a window that goes away.
void Win32ForgetDrag(HWND window);

// Input translation (DisplayInput.cpp).
// The virtual key of an SDL key, or 0.
int Win32VirtualKey(SDL_Keycode key);
