// Win32 stand-in for user32's modal dialogs from in-memory templates.
#include "win32/Dialog.h"
#include "win32/DialogTemplate.h"
#include "win32/DialogText.h"
#include "win32/DialogWindow.h"
#include "win32/DisplayCaps.h"
#include "win32/MessageBoxData.h"

#include <string>
#include <vector>

namespace {

const char* OrdinalClass(WORD ordinal)
{
    switch (ordinal) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    default: return "Static";
    }
}

// Text for a message box: without the carriage returns of "\r\n" line breaks.
std::string Plain(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c != '\r')
            out += c;
    }
    return out;
}

// The dialog window and its item windows, as the template describes them; the
// procedure has had WM_INITDIALOG (and may have destroyed the dialog in it). Null when
// no window could be made.
HWND CreateDialogWindows(HINSTANCE instance, const Win32DialogTemplate& dialog, DLGPROC dialogProc, LPARAM initParam,
                         bool ownWindow)
{
    Win32RegisterDialogClasses();
    int width = Win32DialogUnitsX(dialog.cx), height = Win32DialogUnitsY(dialog.cy);
    int x = Win32DialogUnitsX(dialog.x), y = Win32DialogUnitsY(dialog.y);
    if (dialog.style & DS_CENTER) {
        RECT screen;
        GetWindowRect(GetDesktopWindow(), &screen);
        x = (screen.left + screen.right - width) / 2;
        y = (screen.top + screen.bottom - height) / 2;
    }
    Win32SuppressDisplayWindows(!ownWindow);
    HWND handle = CreateWindowExA(dialog.exStyle, "#32770", dialog.title.c_str(), dialog.style & ~WS_VISIBLE, x, y,
                                  width, height, nullptr, nullptr, instance, nullptr);
    Win32SuppressDisplayWindows(false);
    Win32Window* window = Win32FindWindow(handle);
    if (!window)
        return nullptr;
    window->dialogProc = dialogProc;
    HWND firstTabStop = nullptr;
    for (const Win32TemplateItem& p : dialog.items) {
        const char* className = p.item.classOrdinal ? OrdinalClass(p.item.classOrdinal) : p.className.c_str();
        auto id = reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(p.item.id));
        // The stand-in draws the items itself into the dialog's pixels, so the item
        // windows stay hidden (they keep their ids, texts and rectangles).
        DWORD style = (p.item.style | WS_CHILD) & ~WS_VISIBLE;
        HWND item = CreateWindowExA(0, className, p.text.c_str(), style, Win32DialogUnitsX(p.item.x),
                                    Win32DialogUnitsY(p.item.y), Win32DialogUnitsX(p.item.cx),
                                    Win32DialogUnitsY(p.item.cy), handle, id, instance, nullptr);
        if (!item)
            item = CreateWindowExA(0, "Static", p.text.c_str(), style, 0, 0, 0, 0, handle, id, instance, nullptr);
        if (!firstTabStop && (p.item.style & WS_TABSTOP))
            firstTabStop = item;
    }
    dialogProc(handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), initParam);
    return handle;
}

// The dialog as a window of its own on screen, until the procedure ends it: every
// window of the thread keeps getting its messages meanwhile.
INT_PTR RunModalLoop(HWND handle, Win32Window* window, const Win32DialogTemplate& dialog)
{
    Win32DialogLayout layout = Win32LayoutDialog(dialog);
    layout.defaultButton = Win32DefaultButtonIndex(window, layout.items);
    Win32AttachDialogLayout(handle, &layout);
    ShowWindow(handle, SW_SHOW);
    SetFocus(handle);
    Win32PaintDialog(window, layout);
    bool quit = false;
    int quitCode = 0;
    while (Win32FindWindow(handle) && !window->dialogEnded) {
        MSG m;
        if (GetMessageA(&m, nullptr, 0, 0) <= 0) {
            quit = true;
            quitCode = static_cast<int>(m.wParam);
            break;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    Win32AttachDialogLayout(handle, nullptr);
    INT_PTR result = IDCANCEL;
    if (Win32FindWindow(handle)) {
        if (window->dialogEnded)
            result = window->dialogResult;
        DestroyWindow(handle);
    }
    if (quit)
        PostQuitMessage(quitCode); // the quit belongs to the loop outside
    return result;
}

// The dialog as one message (a message box, or standard error without a display): its
// texts in order, then its push buttons as the message's buttons.
INT_PTR AnswerAsMessage(HWND handle, Win32Window* window, const Win32DialogTemplate& dialog, DLGPROC dialogProc)
{
    std::string text;
    std::vector<Win32Choice> buttons;
    std::vector<HWND> buttonWindows;
    int defaultIndex = 0;
    const int defaultItem = Win32DefaultButtonIndex(window, dialog.items);
    for (std::size_t i = 0; i < dialog.items.size(); ++i) {
        const Win32TemplateItem& p = dialog.items[i];
        std::string current = Win32DialogItemText(handle, p);
        if (Win32IsPushButton(p)) {
            if (static_cast<int>(i) == defaultItem)
                defaultIndex = static_cast<int>(buttons.size());
            buttons.push_back(Win32Choice{static_cast<int>(p.item.id), Win32ButtonLabel(current)});
            buttonWindows.push_back(GetDlgItem(handle, static_cast<int>(p.item.id)));
        } else if (Win32IsGroupBox(p)) {
            text += "\n" + Win32ButtonLabel(current) + ":\n";
        } else if (!current.empty()) {
            text += Plain(current) + "\n";
        }
    }
    if (buttons.empty())
        buttons.push_back(Win32Choice{IDOK, "OK"});
    // Until the procedure ends the dialog, every press goes to it as a click. Without a
    // display a press that it does not answer ends the dialog with the button's id, so
    // nothing waits for a person who is not there.
    for (int round = 0; Win32FindWindow(handle) && !window->dialogEnded; ++round) {
        int pressed = Win32HasInteractiveDisplay() ? 0 : Win32HeadlessDialogAnswer(handle);
        if (!pressed)
            pressed = Win32ShowChoice(dialog.title.c_str(), text, buttons, defaultIndex, IDCANCEL, 0);
        HWND button = nullptr;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (buttons[i].id == pressed)
                button = buttonWindows[i];
        }
        dialogProc(handle, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(pressed), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
        if (!Win32FindWindow(handle))
            return pressed;
        if (!window->dialogEnded && (!Win32HasInteractiveDisplay() || round > 1000)) {
            window->dialogEnded = true;
            window->dialogResult = pressed;
        }
    }
    if (!Win32FindWindow(handle))
        return IDCANCEL; // the procedure destroyed its own dialog
    INT_PTR result = window->dialogResult;
    DestroyWindow(handle);
    return result;
}

} // namespace

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM initParam)
{
    // The template carries no size of its own; reading stops at the end of its last
    // item, and this bound keeps a malformed one from running on.
    const std::size_t kTemplateLimit = 64 * 1024;
    Win32DialogTemplate dialog;
    if (!dialogTemplate || !dialogProc || !Win32ReadDialogTemplate(dialogTemplate, kTemplateLimit, &dialog))
        return -1;
    (void)owner;
    // A person at a display gets a real window drawn by the stand-in; otherwise (or
    // without a font) the dialog is shown as a message box or printed.
    bool ownWindow = Win32HasInteractiveDisplay() && Win32HasDialogFont();
    HWND handle = CreateDialogWindows(instance, dialog, dialogProc, initParam, ownWindow);
    if (!handle)
        return -1;
    Win32Window* window = Win32FindWindow(handle);
    if (!window)
        return IDCANCEL; // the procedure destroyed its own dialog in WM_INITDIALOG
    if (ownWindow && window->sdl && !window->dialogEnded)
        return RunModalLoop(handle, window, dialog);
    return AnswerAsMessage(handle, window, dialog, dialogProc);
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    Win32Window* window = Win32FindWindow(dialog);
    if (!window || !window->dialogProc)
        return FALSE;
    window->dialogEnded = true;
    window->dialogResult = result;
    return TRUE;
}

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(dialog, message, wParam, lParam);
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    return SetWindowTextA(GetDlgItem(dialog, id), text);
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size)
{
    return static_cast<UINT>(GetWindowTextA(GetDlgItem(dialog, id), text, size));
}
