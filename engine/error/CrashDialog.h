// CCrashDialog: the crash dialog, run modally from its in-memory template.
#pragma once

#include "win32/User.h"

// The dialog's messages come only through its own dialog procedure, never through
// CWindow's dispatcher, so it keeps nothing but its handle and is no CWindow: the error
// log shows it from the error floor, below the window wrappers (engine/app).
class CCrashDialog {
public:
    CCrashDialog() = default;
    virtual ~CCrashDialog() = default;
    CCrashDialog(const CCrashDialog&) = delete;
    CCrashDialog& operator=(const CCrashDialog&) = delete;

    // Runs the dialog from `dialogTemplate` with DialogBoxIndirectParamA (the
    // application's instance, no owner, the engine's dialog procedure, this object as
    // the creation parameter); the dialog's result, or -1 when it could not be shown.
    INT_PTR RunModal(const void* dialogTemplate);

    // The dialog's handler: TRUE when it answered the message. The two buttons end the
    // dialog with their ids; the close box and Escape (IDCANCEL) count as "&Don't write
    // dump".
    virtual INT_PTR OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // The engine's dialog procedure: keeps the object (the creation parameter) in the
    // window's user data at WM_INITDIALOG and hands every other message to it.
    static INT_PTR DialogProc(HWND hDialog, UINT message, WPARAM wParam, LPARAM lParam);

    HWND GetHandle() const { return m_hWnd; }

private:
    // Set at WM_INITDIALOG; the dialog manager destroys the window when the dialog ends.
    HWND m_hWnd = nullptr;
};

// The application's instance handle, which the dialog is created with: the application
// object (engine/app, a floor above this one) points this at its own while it lives.
// Null without one.
extern const HINSTANCE* g_pCrashDialogInstance;
