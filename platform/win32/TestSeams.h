// Win32 stand-in, internal: what the test-input library (platform_win32_testinput,
// win32_testinput/TestInput.h) reaches into. The program does not link that library, so
// in the program these keep their defaults: no hook, a lock nobody else takes.
#pragma once

#include "win32/Types.h"

#include <atomic>
#include <mutex>

// Asked by a dialog without a display, after WM_INITDIALOG, which button to press
// instead of its default (0: the default).
using Win32HeadlessDialogHook = int (*)(HWND dialog, void* context);
struct Win32HeadlessDialogSlot {
    std::atomic<Win32HeadlessDialogHook> hook{nullptr};
    std::atomic<void*> context{nullptr};
};
Win32HeadlessDialogSlot& Win32HeadlessDialog();

// The window registry's lock (a leaf lock), for a test that fails while holding it.
std::mutex& Win32WindowRegistryLock();
