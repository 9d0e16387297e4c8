// Win32 stand-in for user32's modal dialogs from in-memory templates.
#include "win32/Dialog.h"
#include "win32/DialogText.h"
#include "win32/MessageBoxData.h"
#include "win32/Present.h"
#include "win32/WindowData.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// A bounded little-endian reader over the template bytes.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Ok() const { return m_ok; }
    std::size_t Offset() const { return m_at; }
    void Align4() { Skip((4 - m_at % 4) % 4); }
    void Skip(std::size_t n)
    {
        if (n > m_size - m_at)
            m_ok = false;
        else
            m_at += n;
    }
    std::uint16_t Word()
    {
        if (2 > m_size - m_at) {
            m_ok = false;
            return 0;
        }
        std::uint16_t v = static_cast<std::uint16_t>(m_data[m_at] | (m_data[m_at + 1] << 8));
        m_at += 2;
        return v;
    }
    std::uint32_t Dword()
    {
        std::uint32_t lo = Word();
        return lo | (static_cast<std::uint32_t>(Word()) << 16);
    }
    // A UTF-16 string up to its terminator, as UTF-8.
    std::string String()
    {
        std::string out;
        for (;;) {
            std::uint32_t c = Word();
            if (!m_ok || c == 0)
                break;
            if (c >= 0xD800 && c < 0xDC00) {
                std::uint32_t low = Word();
                if (low >= 0xDC00 && low < 0xE000)
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                else
                    c = 0xFFFD;
            }
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x800) {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                out += static_cast<char>(0xE0 | (c >> 12));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (c >> 18));
                out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return out;
    }
    // A string or an ordinal (0xFFFF then the number); 0 alone is neither.
    std::string StringOrOrdinal(WORD* ordinal)
    {
        *ordinal = 0;
        std::uint16_t first = Word();
        if (first == 0)
            return {};
        if (first == 0xFFFF) {
            *ordinal = Word();
            return {};
        }
        m_at -= 2;
        return String();
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    bool m_ok = true;
};

struct ParsedItem {
    Win32DialogItem item{};
    std::string className;
    std::string text;
};

struct ParsedDialog {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string title;
    std::vector<ParsedItem> items;
};

bool Parse(const void* data, std::size_t size, ParsedDialog* out)
{
    Reader r(static_cast<const std::uint8_t*>(data), size);
    bool extended = false;
    std::uint16_t version = r.Word();
    std::uint16_t signature = r.Word();
    int count = 0;
    if (version == 1 && signature == 0xFFFF) {
        extended = true;
        r.Dword(); // help id
        out->exStyle = r.Dword();
        out->style = r.Dword();
    } else {
        r = Reader(static_cast<const std::uint8_t*>(data), size);
        out->style = r.Dword();
        out->exStyle = r.Dword();
    }
    count = r.Word();
    out->x = static_cast<short>(r.Word());
    out->y = static_cast<short>(r.Word());
    out->cx = static_cast<short>(r.Word());
    out->cy = static_cast<short>(r.Word());
    WORD ordinal;
    r.StringOrOrdinal(&ordinal); // menu
    r.StringOrOrdinal(&ordinal); // class
    out->title = r.String();
    if (out->style & DS_SETFONT) {
        r.Word(); // point size
        if (extended) {
            r.Word(); // weight
            r.Skip(2); // italic, character set
        }
        r.String(); // face
    }
    for (int i = 0; i < count && r.Ok(); ++i) {
        ParsedItem parsed;
        Win32DialogItem& item = parsed.item;
        r.Align4();
        if (extended) {
            r.Dword(); // help id
            r.Dword(); // extended style
            item.style = r.Dword();
        } else {
            item.style = r.Dword();
            r.Dword();
        }
        item.x = static_cast<short>(r.Word());
        item.y = static_cast<short>(r.Word());
        item.cx = static_cast<short>(r.Word());
        item.cy = static_cast<short>(r.Word());
        item.id = extended ? r.Dword() : r.Word();
        parsed.className = r.StringOrOrdinal(&item.classOrdinal);
        WORD textOrdinal;
        parsed.text = r.StringOrOrdinal(&textOrdinal);
        std::uint16_t extra = r.Word();
        r.Skip(extra);
        std::strncpy(item.text, parsed.text.c_str(), sizeof item.text - 1);
        out->items.push_back(std::move(parsed));
    }
    return r.Ok();
}

const char* OrdinalClass(WORD ordinal)
{
    switch (ordinal) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    default: return "Static";
    }
}

// A dialog the stand-in draws itself: its items in pixels and the button being pressed.
struct DialogLayout {
    std::vector<ParsedItem> items;
    std::vector<RECT> rects;
    int defaultButton = -1;
    int pressed = -1;
};

// Dialogs on screen, by window; used on the dialog's own thread only.
std::map<HWND, DialogLayout*>& Layouts()
{
    static auto* layouts = new std::map<HWND, DialogLayout*>;
    return *layouts;
}

bool IsPushButton(const ParsedItem& p);
std::string Label(const std::string& text);

void PaintDialog(Win32Window* window, const DialogLayout& layout)
{
    Win32Canvas canvas{window->pixels, window->pixelWidth, window->pixelHeight};
    const int line = Win32TextLineHeight();
    canvas.Fill(RECT{0, 0, canvas.width, canvas.height}, 0xF0F0F0);
    for (std::size_t i = 0; i < layout.items.size(); ++i) {
        const ParsedItem& p = layout.items[i];
        RECT r = layout.rects[i];
        HWND control = GetDlgItem(window->handle, static_cast<int>(p.item.id));
        std::string text = p.text;
        if (control && p.item.id != 0) {
            char buffer[4096];
            GetWindowTextA(control, buffer, sizeof buffer);
            text = buffer;
        }
        if (IsPushButton(p)) {
            bool pressed = layout.pressed == static_cast<int>(i);
            canvas.Fill(r, pressed ? 0xCCE4F7 : 0xE1E1E1);
            canvas.Frame(r, layout.defaultButton == static_cast<int>(i) ? 0x0078D7 : 0xADADAD);
            if (layout.defaultButton == static_cast<int>(i))
                canvas.Frame(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, 0x0078D7);
            int top = r.top + (r.bottom - r.top - line) / 2;
            Win32DrawText(canvas, RECT{r.left + 2, top, r.right - 2, r.bottom}, Label(text), 0, false, true);
        } else if (p.item.classOrdinal == 0x80 && (p.item.style & 0xF) == BS_GROUPBOX) {
            canvas.Frame(RECT{r.left, r.top + line / 2, r.right, r.bottom}, 0xDCDCDC);
            std::string title = " " + Label(text) + " ";
            canvas.Fill(RECT{r.left + 6, r.top, r.left + 6 + static_cast<LONG>(title.size()) * 7, r.top + line}, 0xF0F0F0);
            Win32DrawText(canvas, RECT{r.left + 6, r.top, r.right - 6, r.top + line}, title, 0, false, false);
        } else if (p.item.classOrdinal == 0x81) {
            canvas.Fill(r, 0xFFFFFF);
            canvas.Frame(r, 0x7A7A7A);
            Win32DrawText(canvas, RECT{r.left + 3, r.top + 2, r.right - 3, r.bottom - 2}, text, 0, true, false);
        } else {
            Win32DrawText(canvas, r, text, 0, true, false);
        }
    }
    Win32Compose(window, RECT{0, 0, canvas.width, canvas.height});
}

int ButtonAt(const DialogLayout& layout, POINT p)
{
    for (std::size_t i = 0; i < layout.items.size(); ++i) {
        if (IsPushButton(layout.items[i]) && PtInRect(&layout.rects[i], p))
            return static_cast<int>(i);
    }
    return -1;
}

// A click of a button (or IDCANCEL for index -1) as the dialog procedure hears it.
void Click(Win32Window* window, const DialogLayout& layout, int index)
{
    int id = index < 0 ? IDCANCEL : static_cast<int>(layout.items[static_cast<std::size_t>(index)].item.id);
    HWND control = index < 0 ? nullptr : GetDlgItem(window->handle, id);
    window->dialogProc(window->handle, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                       reinterpret_cast<LPARAM>(control));
}

// What the stand-in's own dialogs do with what their procedure leaves unanswered.
LRESULT DialogDefault(Win32Window* window, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND handle = window->handle;
    auto it = Layouts().find(handle);
    if (it == Layouts().end())
        return DefWindowProcA(handle, message, wParam, lParam);
    DialogLayout& layout = *it->second;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(handle, &paint);
        EndPaint(handle, &paint);
        PaintDialog(window, layout);
        return 0;
    }
    case WM_LBUTTONDOWN:
        layout.pressed = ButtonAt(layout, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (layout.pressed >= 0) {
            SetCapture(handle);
            PaintDialog(window, layout);
        }
        return 0;
    case WM_LBUTTONUP: {
        int pressed = layout.pressed;
        layout.pressed = -1;
        if (pressed < 0)
            return 0;
        ReleaseCapture();
        PaintDialog(window, layout);
        if (ButtonAt(layout, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) == pressed)
            Click(window, layout, pressed);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_RETURN) && layout.defaultButton >= 0)
            Click(window, layout, layout.defaultButton);
        else if (wParam == static_cast<WPARAM>(VK_ESCAPE))
            Click(window, layout, -1);
        return 0;
    case WM_CLOSE:
        Click(window, layout, -1);
        return 0;
    default:
        return DefWindowProcA(handle, message, wParam, lParam);
    }
}

LRESULT DialogWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Win32Window* window = Win32FindWindow(handle);
    if (window && window->dialogProc) {
        window->dialogMsgResult = 0;
        if (window->dialogProc(handle, message, wParam, lParam))
            return window->dialogMsgResult;
        if (Win32FindWindow(handle))
            return DialogDefault(window, message, wParam, lParam);
        return 0;
    }
    return DefWindowProcA(handle, message, wParam, lParam);
}

void RegisterDialogClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXA info{};
        info.cbSize = sizeof info;
        info.lpfnWndProc = DialogWindowProc;
        info.lpszClassName = "#32770";
        RegisterClassExA(&info);
        info.lpfnWndProc = DefWindowProcA;
        info.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        for (const char* name : {"Button", "Edit", "Static"}) {
            info.lpszClassName = name;
            RegisterClassExA(&info);
        }
    });
}

// A button label without its mnemonic markers ("&Write dump" -> "Write dump").
std::string Label(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

std::string Plain(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c != '\r')
            out += c;
    }
    return out;
}

bool IsPushButton(const ParsedItem& p)
{
    DWORD type = p.item.style & 0xF;
    return p.item.classOrdinal == 0x80 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

} // namespace

int Win32ParseDialogTemplate(const void* dialogTemplate, std::size_t size, char* title, std::size_t titleSize,
                             Win32DialogItem* items, int capacity)
{
    if (!dialogTemplate)
        return -1;
    ParsedDialog dialog;
    if (!Parse(dialogTemplate, size, &dialog))
        return -1;
    if (title && titleSize > 0) {
        std::strncpy(title, dialog.title.c_str(), titleSize - 1);
        title[titleSize - 1] = '\0';
    }
    for (int i = 0; i < capacity && i < static_cast<int>(dialog.items.size()); ++i)
        items[i] = dialog.items[i].item;
    return static_cast<int>(dialog.items.size());
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM initParam)
{
    // The template carries no size of its own; reading stops at the end of its last
    // item, and this bound keeps a malformed one from running on.
    const std::size_t kTemplateLimit = 64 * 1024;
    ParsedDialog dialog;
    if (!dialogTemplate || !dialogProc || !Parse(dialogTemplate, kTemplateLimit, &dialog))
        return -1;
    RegisterDialogClasses();
    // Dialog units become pixels at the 8-point dialog font's usual scale.
    auto px = [](int units, int base) { return units * base / 4; };
    // A person at a display gets a real window drawn by the stand-in; otherwise (or
    // without a font) the dialog is shown as a message box or printed.
    bool ownWindow = Win32HasInteractiveDisplay() && Win32HasDialogFont();
    int width = px(dialog.cx, 6), height = px(dialog.cy, 13) / 2;
    int x = px(dialog.x, 6), y = px(dialog.y, 13) / 2;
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
        return -1;
    (void)owner;
    window->dialogProc = dialogProc;
    HWND firstTabStop = nullptr;
    for (const ParsedItem& p : dialog.items) {
        const char* className = p.item.classOrdinal ? OrdinalClass(p.item.classOrdinal) : p.className.c_str();
        // The stand-in draws the items itself into the dialog's pixels, so the item
        // windows stay hidden (they keep their ids, texts and rectangles).
        HWND item = CreateWindowExA(0, className, p.text.c_str(), (p.item.style | WS_CHILD) & ~WS_VISIBLE, px(p.item.x, 6),
                                    px(p.item.y, 13) / 2, px(p.item.cx, 6), px(p.item.cy, 13) / 2, handle,
                                    reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(p.item.id)), instance, nullptr);
        if (!item)
            item = CreateWindowExA(0, "Static", p.text.c_str(), (p.item.style | WS_CHILD) & ~WS_VISIBLE, 0, 0, 0, 0, handle,
                                   reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(p.item.id)), instance, nullptr);
        if (!firstTabStop && (p.item.style & WS_TABSTOP))
            firstTabStop = item;
    }
    dialogProc(handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), initParam);
    if (ownWindow && window->sdl && Win32FindWindow(handle) && !window->dialogEnded) {
        DialogLayout layout;
        layout.items = dialog.items;
        for (const ParsedItem& p : dialog.items) {
            layout.rects.push_back(RECT{px(p.item.x, 6), px(p.item.y, 13) / 2, px(p.item.x + p.item.cx, 6),
                                        px(p.item.y + p.item.cy, 13) / 2});
            if (IsPushButton(p) && (p.item.style & 0xF) == BS_DEFPUSHBUTTON)
                layout.defaultButton = static_cast<int>(layout.rects.size() - 1);
        }
        Layouts()[handle] = &layout;
        ShowWindow(handle, SW_SHOW);
        SetFocus(handle);
        PaintDialog(window, layout);
        // The modal loop: every window of the thread keeps getting its messages.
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
        Layouts().erase(handle);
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

    // The dialog as one message: its texts in order, then its push buttons.
    std::string text;
    std::vector<Win32Choice> buttons;
    std::vector<HWND> buttonWindows;
    int defaultIndex = 0;
    for (const ParsedItem& p : dialog.items) {
        HWND item = GetDlgItem(handle, static_cast<int>(p.item.id));
        std::string current = p.text;
        // Texts may have been changed in WM_INITDIALOG; items with id 0 share ids, so
        // only unique ids are read back.
        if (item && p.item.id != 0) {
            char buffer[4096];
            GetWindowTextA(item, buffer, sizeof buffer);
            current = buffer;
        }
        if (IsPushButton(p)) {
            if ((p.item.style & 0xF) == BS_DEFPUSHBUTTON)
                defaultIndex = static_cast<int>(buttons.size());
            buttons.push_back(Win32Choice{static_cast<int>(p.item.id), Label(current)});
            buttonWindows.push_back(item);
        } else if (p.item.classOrdinal == 0x80 && (p.item.style & 0xF) == BS_GROUPBOX) {
            text += "\n" + Label(current) + ":\n";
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
        int pressed = Win32ShowChoice(dialog.title.c_str(), text, buttons, defaultIndex, IDCANCEL, 0);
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
