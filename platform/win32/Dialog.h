// Win32 stand-in for user32's message boxes and modal dialogs from in-memory templates.
//
// DialogBoxIndirectParamA reads an extended template (DLGTEMPLATEEX with
// DLGITEMTEMPLATEEX items), builds the dialog and its controls as windows (so
// GetDlgItem, WM_INITDIALOG and WM_COMMAND from the buttons work as on Windows) and, on
// the display's thread, shows it as a window the stand-in draws; elsewhere as SDL's
// message box: the static, group-box and edit texts make the message, the push buttons
// its buttons (the BS_DEFPUSHBUTTON one answers Enter, Escape and the close box send
// IDCANCEL). A pressed button sends WM_COMMAND (BN_CLICKED) to the dialog procedure,
// which ends the dialog with EndDialog. MessageBoxA on the display's thread is such a
// drawn dialog, from a template made in memory; on other threads SDL's message box.
//
// Without a display (no X11 or Wayland, or SDL's offscreen or dummy driver) both print
// their texts to standard error and take the default answer: the message box's default
// button, the dialog's default push button (the template's BS_DEFPUSHBUTTON, or the one
// DM_SETDEFID chose).
#pragma once

#include "win32/User.h"

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONHAND = MB_ICONERROR;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_TOPMOST = 0x00040000;

// Dialog messages: the default push button's id (DM_GETDEFID answers it in the low word
// with DC_HASDEFID in the high word).
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The template is read as bytes: DLGTEMPLATEEX or the older DLGTEMPLATE layout.
struct DLGTEMPLATE;
using LPCDLGTEMPLATEA = const DLGTEMPLATE*;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// Returns the EndDialog result, or -1 for a malformed template or a missing procedure.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM initParam);
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size);

// How the stand-in shows a dialog template, for tests: the parsed texts and buttons.
struct Win32DialogItem {
    WORD classOrdinal; // 0x80 button, 0x81 edit, 0x82 static, 0 for a named class
    DWORD id;
    DWORD style;
    short x, y, cx, cy;
    char text[1024]; // converted to UTF-8, truncated
};
// Parses a template into at most `capacity` items; the count of items in the template
// or -1 when it is malformed (reading never passes `size` bytes).
int Win32ParseDialogTemplate(const void* dialogTemplate, std::size_t size, char* title, std::size_t titleSize,
                             Win32DialogItem* items, int capacity);
