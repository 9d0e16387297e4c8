// Win32 stand-in for user32's modal dialogs from in-memory templates.
#include "win32/Dialog.h"
#include "win32/MessageBoxData.h"
#include "win32/Present.h"
#include "win32/WindowData.h"

#include <cstring>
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

LRESULT DialogWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Win32Window* window = Win32FindWindow(handle);
    if (window && window->dialogProc) {
        window->dialogMsgResult = 0;
        if (window->dialogProc(handle, message, wParam, lParam))
            return window->dialogMsgResult;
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
    Win32SuppressDisplayWindows(true);
    HWND handle = CreateWindowExA(dialog.exStyle, "#32770", dialog.title.c_str(), dialog.style & ~WS_VISIBLE,
                                  px(dialog.x, 6), px(dialog.y, 13) / 2, px(dialog.cx, 6), px(dialog.cy, 13) / 2,
                                  nullptr, nullptr, instance, nullptr);
    Win32SuppressDisplayWindows(false);
    Win32Window* window = Win32FindWindow(handle);
    if (!window)
        return -1;
    (void)owner;
    window->dialogProc = dialogProc;
    HWND firstTabStop = nullptr;
    for (const ParsedItem& p : dialog.items) {
        const char* className = p.item.classOrdinal ? OrdinalClass(p.item.classOrdinal) : p.className.c_str();
        HWND item = CreateWindowExA(0, className, p.text.c_str(), (p.item.style | WS_CHILD), px(p.item.x, 6),
                                    px(p.item.y, 13) / 2, px(p.item.cx, 6), px(p.item.cy, 13) / 2, handle,
                                    reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(p.item.id)), instance, nullptr);
        if (!item)
            item = CreateWindowExA(0, "Static", p.text.c_str(), (p.item.style | WS_CHILD), 0, 0, 0, 0, handle,
                                   reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(p.item.id)), instance, nullptr);
        if (!firstTabStop && (p.item.style & WS_TABSTOP))
            firstTabStop = item;
    }
    dialogProc(handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), initParam);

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
