// Win32 stand-in, for tests only (the program does not link this library): input
// injected as the display would deliver it, the answer of dialogs without a display, and
// the window registry held while something fails.
#pragma once

#include "win32/TestSeams.h"
#include "win32/User.h"

// Each pushes a real SDL event for the top-level window, which the next look at the
// queue translates (x, y are client coordinates of the top-level window; button 0 left,
// 1 right, 2 middle). FALSE when the window has no SDL window. A key held down repeats:
// `repeat` marks such a press as the keyboard's auto-repeat sends it.
BOOL Win32PushMouseMove(HWND window, int x, int y);
BOOL Win32PushMouseButton(HWND window, int x, int y, int button, BOOL down, int clicks);
BOOL Win32PushKey(HWND window, int virtualKey, BOOL down, BOOL repeat = FALSE);

// Without a display, a dialog (DialogBoxIndirectParamA) asks this hook, after
// WM_INITDIALOG, which button to press instead of its default; the hook may read the
// dialog's items. 0 from the hook, or no hook, keeps the default. Null removes it.
void Win32SetHeadlessDialogHook(Win32HeadlessDialogHook hook, void* context);

// Runs `inside` with the window registry's lock held (a failure there leaves it held).
void Win32HoldWindowRegistry(void (*inside)(void*), void* context);
