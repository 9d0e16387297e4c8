// CCrashDialog: the crash dialog as a dialog-variant CWindow, run modally from its in-memory template.
#pragma once

#include "engine/app/Window.h"

class CCrashDialog : public CWindow {
public:
    CCrashDialog() = default;

    // Runs the dialog from `dialogTemplate` with DialogBoxIndirectParamA (no owner, the
    // engine's dialog procedure, this object as the creation parameter); the dialog's
    // result, or -1 when it could not be shown.
    INT_PTR RunModal(const void* dialogTemplate);

    // The dialog-variant's handler, after the window's thirty: TRUE when it answered
    // the message. The two buttons end the dialog with their ids; the close box and
    // Escape (IDCANCEL) count as "&Don't write dump".
    virtual INT_PTR OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // The engine's dialog procedure: keeps the object (the creation parameter) in the
    // window's user data at WM_INITDIALOG and hands every other message to it.
    static INT_PTR DialogProc(HWND hDialog, UINT message, WPARAM wParam, LPARAM lParam);
};
