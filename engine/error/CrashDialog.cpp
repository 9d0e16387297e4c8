// CCrashDialog: the crash dialog, run modally from its in-memory template.
#include "engine/error/CrashDialog.h"

#include "engine/error/CrashTemplate.h"
#include "win32/Dialog.h"
#include "win32/DisplayCaps.h"

// Runs a modal dialog whose object travels as the creation parameter. DialogProc stores it in the
// window's user data at WM_INITDIALOG and later passes messages back to it, and OnDialogMessage
// ends the dialog with the chosen id, which RunModal returns.
const HINSTANCE* g_pCrashDialogInstance = nullptr;

INT_PTR CCrashDialog::RunModal(const void* dialogTemplate)
{
    HINSTANCE instance = g_pCrashDialogInstance ? *g_pCrashDialogInstance : nullptr;
    return DialogBoxIndirectParamA(instance, static_cast<LPCDLGTEMPLATEA>(dialogTemplate), nullptr, DialogProc,
                                   reinterpret_cast<LPARAM>(this));
}

INT_PTR CCrashDialog::OnDialogMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        // With no one to ask, the answer is not to write a dump.
        if (!Win32HasInteractiveDisplay())
            SendMessageA(m_hWnd, DM_SETDEFID, crash::ID_DONT_WRITE_DUMP, 0);
        // TRUE lets the dialog manager set the initial focus.
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wParam)) {
    case crash::ID_WRITE_DUMP:
        EndDialog(m_hWnd, crash::ID_WRITE_DUMP);
        return TRUE;
    // Closing the dialog yields the same id as declining, so callers never see IDCANCEL from here.
    case crash::ID_DONT_WRITE_DUMP:
    case IDCANCEL:
        EndDialog(m_hWnd, crash::ID_DONT_WRITE_DUMP);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CCrashDialog::DialogProc(HWND hDialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CCrashDialog*>(lParam);
        if (!dialog)
            return FALSE;
        dialog->m_hWnd = hDialog;
        // Must precede the handler call, so that messages sent from inside it already find the
        // object.
        SetWindowLongPtrA(hDialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dialog));
        return dialog->OnDialogMessage(message, wParam, lParam);
    }
    auto* dialog = reinterpret_cast<CCrashDialog*>(GetWindowLongPtrA(hDialog, GWLP_USERDATA));
    // Messages that arrive before WM_INITDIALOG find no object and are left to the dialog manager.
    if (!dialog || dialog->m_hWnd != hDialog)
        return FALSE;
    return dialog->OnDialogMessage(message, wParam, lParam);
}
