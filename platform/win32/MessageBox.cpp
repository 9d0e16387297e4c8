// Win32 stand-in for user32's MessageBoxA on SDL's message box.
#include "win32/Dialog.h"
#include "win32/MessageBoxData.h"
#include "win32/DisplayCaps.h"

#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

int Win32ShowChoice(const char* caption, const std::string& text, const std::vector<Win32Choice>& buttons,
                    int defaultIndex, int closeId, UINT icon)
{
    if (buttons.empty())
        return closeId;
    defaultIndex = defaultIndex >= 0 && defaultIndex < static_cast<int>(buttons.size()) ? defaultIndex : 0;
    if (Win32HasInteractiveDisplay()) {
        std::vector<SDL_MessageBoxButtonData> data;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            Uint32 flags = static_cast<int>(i) == defaultIndex ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
            // Escape answers as the close box does.
            if (buttons[i].id == closeId)
                flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            data.push_back(SDL_MessageBoxButtonData{flags, buttons[i].id, buttons[i].label.c_str()});
        }
        Uint32 flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
        if (icon == MB_ICONERROR)
            flags |= SDL_MESSAGEBOX_ERROR;
        else if (icon == MB_ICONWARNING)
            flags |= SDL_MESSAGEBOX_WARNING;
        else
            flags |= SDL_MESSAGEBOX_INFORMATION;
        SDL_MessageBoxData box{flags, nullptr, caption ? caption : "", text.c_str(), static_cast<int>(data.size()),
                               data.data(), nullptr};
        int pressed = -1;
        if (SDL_ShowMessageBox(&box, &pressed) == 0)
            return pressed < 0 ? closeId : pressed;
    }
    // No one to ask: say what would have been shown and take the default answer.
    std::string line = std::string("[") + (caption ? caption : "") + "] " + text + " -> " +
                       buttons[defaultIndex].label + "\n";
    std::fputs(line.c_str(), stderr);
    return buttons[defaultIndex].id;
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    std::vector<Win32Choice> buttons;
    switch (type & 0xF) {
    case MB_OKCANCEL: buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}; break;
    case MB_ABORTRETRYIGNORE: buttons = {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}}; break;
    case MB_YESNOCANCEL: buttons = {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}; break;
    case MB_YESNO: buttons = {{IDYES, "Yes"}, {IDNO, "No"}}; break;
    case MB_RETRYCANCEL: buttons = {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}}; break;
    default: buttons = {{IDOK, "OK"}}; break;
    }
    int defaultIndex = static_cast<int>((type >> 8) & 0xF);
    if (defaultIndex >= static_cast<int>(buttons.size()))
        defaultIndex = 0;
    // Closing the box answers Cancel where there is one; a box without Cancel cannot
    // be dismissed otherwise than with a button, so closing takes its default.
    int closeId = buttons[defaultIndex].id;
    for (const Win32Choice& b : buttons) {
        if (b.id == IDCANCEL)
            closeId = IDCANCEL;
    }
    if (buttons.size() == 1)
        closeId = IDOK;
    return Win32ShowChoice(caption, text ? text : "", buttons, defaultIndex, closeId, type & 0xF0);
}
