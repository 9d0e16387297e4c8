// Win32 stand-in for user32's MessageBoxA: a dialog the stand-in draws, or SDL's message box.
#include "win32/CodePage.h"
#include "win32/Dialog.h"
#include "win32/DialogText.h"
#include "win32/MessageBoxData.h"
#include "win32/DisplayCaps.h"
#include "win32/WindowData.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Set while a drawn box runs on this thread: a dialog that cannot get a window of its
// own answers as a message box, which must not come back here.
thread_local bool t_inDrawnBox = false;

// An in-memory DLGTEMPLATEEX, written field by field.
class TemplateWriter {
public:
    void Word(std::uint16_t v)
    {
        m_bytes.push_back(static_cast<std::uint8_t>(v));
        m_bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void Dword(std::uint32_t v)
    {
        Word(static_cast<std::uint16_t>(v));
        Word(static_cast<std::uint16_t>(v >> 16));
    }
    // Narrow text in the ANSI code page, as UTF-16 with its terminating zero.
    void Text(const std::string& text)
    {
        std::vector<WCHAR> wide(text.size() + 1);
        const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
        for (int i = 0; i < n; ++i)
            Word(static_cast<std::uint16_t>(wide[static_cast<std::size_t>(i)]));
        if (n <= 0)
            Word(0);
    }
    void Align()
    {
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
    }
    void Item(DWORD style, short x, short y, short cx, short cy, DWORD id, WORD classOrdinal, const std::string& text)
    {
        Align();
        Dword(0); // help id
        Dword(0); // extended style
        Dword(style);
        for (short v : {x, y, cx, cy})
            Word(static_cast<std::uint16_t>(v));
        Dword(id);
        Word(0xFFFF);
        Word(classOrdinal);
        Text(text);
        Word(0); // no creation data
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

INT_PTR MessageBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, static_cast<LONG_PTR>(lParam));
        return TRUE;
    }
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        EndDialog(dialog, id == IDCANCEL ? static_cast<INT_PTR>(GetWindowLongPtrA(dialog, GWLP_USERDATA)) : id);
        return TRUE;
    }
    return FALSE;
}

// The box as a dialog of the stand-in's own: the text, then the buttons in a row at the
// bottom right, the default one BS_DEFPUSHBUTTON; Escape and the close box answer
// `closeId`. Sizes in dialog units, from the text's longest line and its line count.
int ShowDrawnChoice(const char* caption, const std::string& text, const std::vector<Win32Choice>& buttons,
                    int defaultIndex, int closeId)
{
    constexpr short kMargin = 7, kButtonWidth = 50, kButtonHeight = 14, kGap = 4, kCharWidth = 4, kLineHeight = 9;
    constexpr short kMaxTextWidth = 280;
    int longest = 0, lines = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const int width = static_cast<int>(end - start) * kCharWidth;
        longest = std::max(longest, std::min<int>(width, kMaxTextWidth));
        lines += 1 + width / (kMaxTextWidth + 1);
        start = end + 1;
    }
    const int buttonsWidth = static_cast<int>(buttons.size()) * (kButtonWidth + kGap) - kGap;
    const short width = static_cast<short>(std::max({longest, buttonsWidth, 120}) + 2 * kMargin);
    const short textHeight = static_cast<short>(lines * kLineHeight);
    const short height = static_cast<short>(kMargin + textHeight + kMargin + kButtonHeight + kMargin);

    TemplateWriter t;
    t.Word(1);
    t.Word(0xFFFF);
    t.Dword(0);                       // help id
    t.Dword(WS_EX_TOPMOST);
    t.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER);
    t.Word(static_cast<std::uint16_t>(1 + buttons.size()));
    for (short v : {short{0}, short{0}, width, height})
        t.Word(static_cast<std::uint16_t>(v));
    t.Word(0); // no menu
    t.Word(0); // the standard class
    t.Text(caption ? caption : "");
    t.Item(WS_CHILD | WS_VISIBLE, kMargin, kMargin, static_cast<short>(width - 2 * kMargin), textHeight, 0, 0x82,
           text);
    short x = static_cast<short>(width - kMargin - buttonsWidth);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const DWORD kind = static_cast<int>(i) == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        t.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind, x, static_cast<short>(height - kMargin - kButtonHeight),
               kButtonWidth, kButtonHeight, static_cast<DWORD>(buttons[i].id), 0x80, buttons[i].label);
        x = static_cast<short>(x + kButtonWidth + kGap);
    }
    t_inDrawnBox = true;
    const INT_PTR result = DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(t.Bytes().data()),
                                                   nullptr, MessageBoxProc, closeId);
    t_inDrawnBox = false;
    return result < 0 ? closeId : static_cast<int>(result);
}

} // namespace

int Win32ShowChoice(const char* caption, const std::string& text, const std::vector<Win32Choice>& buttons,
                    int defaultIndex, int closeId, UINT icon)
{
    if (buttons.empty())
        return closeId;
    defaultIndex = defaultIndex >= 0 && defaultIndex < static_cast<int>(buttons.size()) ? defaultIndex : 0;
    // On the display's own thread the box is a dialog the stand-in draws, as its dialogs
    // are; SDL's box (other threads) runs in a forked copy of the process on X11.
    const bool mainThread = ::gettid() == ::getpid();
    if (!t_inDrawnBox && Win32HasInteractiveDisplay() && Win32HasDialogFont() &&
        (Win32IsDisplayThread() || (mainThread && Win32OpenDisplay() && Win32IsDisplayThread())))
        return ShowDrawnChoice(caption, text, buttons, defaultIndex, closeId);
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
