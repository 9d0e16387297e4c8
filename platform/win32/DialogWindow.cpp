// Win32 stand-in: the dialog window the stand-in draws itself (classes, layout, painting, clicks).
#include "win32/DialogWindow.h"
#include "win32/DialogText.h"
#include "win32/TestSeams.h"

#include <SDL.h>

#include <map>
#include <mutex>
#include <string>

namespace {

// Dialogs on screen, by window; used on the dialog's own thread only.
std::map<HWND, Win32DialogLayout*>& Layouts()
{
    // The map is never destroyed, so a dialog shown while the process exits can still use it. It
    // borrows the layouts and doesn't own them.
    static auto* layouts = new std::map<HWND, Win32DialogLayout*>;
    return *layouts;
}

// Items and rects run in parallel, so one index serves both. Where buttons overlap, the first in
// template order wins.
int ButtonAt(const Win32DialogLayout& layout, POINT p)
{
    for (std::size_t i = 0; i < layout.items.size(); ++i) {
        if (Win32IsPushButton(layout.items[i]) && PtInRect(&layout.rects[i], p))
            return static_cast<int>(i);
    }
    return -1;
}

// A click of a button (or IDCANCEL for index -1) as the dialog procedure hears it.
void Click(Win32Window* window, const Win32DialogLayout& layout, int index)
{
    // The procedure is called directly and may end the dialog during the call, so callers make
    // this their last step and don't touch the layout afterwards.
    int id = index < 0 ? IDCANCEL : static_cast<int>(layout.items[static_cast<std::size_t>(index)].item.id);
    HWND control = index < 0 ? nullptr : GetDlgItem(window->handle, id);
    window->dialogProc(window->handle, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                       reinterpret_cast<LPARAM>(control));
}

// Ctrl+C: the edit box's text (a crash report's message, say) to the clipboard, or, in a
// dialog without one, its title and texts, as a message box copies itself.
void CopyToClipboard(Win32Window* window, const Win32DialogLayout& layout)
{
    std::string text;
    for (const Win32TemplateItem& item : layout.items) {
        // With several edit boxes the last one's text is taken; if that is empty, the title and
        // item texts are copied instead.
        if (item.item.classOrdinal == 0x81)
            text = Win32DialogItemText(window->handle, item);
    }
    if (text.empty()) {
        char title[512];
        GetWindowTextA(window->handle, title, sizeof title);
        text = title;
        for (const Win32TemplateItem& item : layout.items)
            text += "\n" + Win32ButtonLabel(Win32DialogItemText(window->handle, item));
    }
    SDL_SetClipboardText(text.c_str());
}

// What the stand-in's own dialogs do with what their procedure leaves unanswered.
LRESULT DialogDefault(Win32Window* window, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND handle = window->handle;
    auto it = Layouts().find(handle);
    // Only drawn dialogs have a layout; the others get the ordinary default handling.
    if (it == Layouts().end())
        return DefWindowProcA(handle, message, wParam, lParam);
    Win32DialogLayout& layout = *it->second;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // The paint pair only marks the window as painted: its device context goes unused, because
        // Win32PaintDialog writes to the window's own pixels.
        BeginPaint(handle, &paint);
        EndPaint(handle, &paint);
        Win32PaintDialog(window, layout);
        return 0;
    }
    case WM_LBUTTONDOWN:
        layout.pressed = ButtonAt(layout, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (layout.pressed >= 0) {
            // Capture brings the release here even when the pointer has left the window, so the
            // pressed state can be cleared.
            SetCapture(handle);
            Win32PaintDialog(window, layout);
        }
        return 0;
    case WM_LBUTTONUP: {
        // The pressed index is cleared before repainting so that the button is drawn raised again.
        // The click counts only if the release lands on the same button, so sliding off cancels
        // it. Click comes last because the dialog may end in it.
        int pressed = layout.pressed;
        layout.pressed = -1;
        if (pressed < 0)
            return 0;
        ReleaseCapture();
        Win32PaintDialog(window, layout);
        if (ButtonAt(layout, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) == pressed)
            Click(window, layout, pressed);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == static_cast<WPARAM>('C') && (GetKeyState(VK_CONTROL) & 0x8000))
            CopyToClipboard(window, layout);
        else if (wParam == static_cast<WPARAM>(VK_RETURN) && layout.defaultButton >= 0)
            Click(window, layout, layout.defaultButton);
        else if (wParam == static_cast<WPARAM>(VK_ESCAPE))
            Click(window, layout, -1);
        return 0;
    // Closing only sends IDCANCEL; the window stays until the procedure ends the dialog.
    case WM_CLOSE:
        Click(window, layout, -1);
        return 0;
    default:
        return DefWindowProcA(handle, message, wParam, lParam);
    }
}

// The default button's messages, for every dialog (drawn or not).
bool DefaultButtonMessage(Win32Window* window, UINT message, WPARAM wParam, LRESULT* result)
{
    if (message == DM_SETDEFID) {
        // The id must be stored before Win32DefaultButtonIndex runs, since that reads it. An id
        // that matches no push button leaves the template's default in force.
        window->dialogDefId = static_cast<int>(wParam & 0xFFFF);
        auto it = Layouts().find(window->handle);
        if (it != Layouts().end()) {
            it->second->defaultButton = Win32DefaultButtonIndex(window, it->second->items);
            Win32PaintDialog(window, *it->second);
        }
        *result = TRUE;
        return true;
    }
    if (message == DM_GETDEFID) {
        auto it = Layouts().find(window->handle);
        int id = window->dialogDefId;
        // Without a DM_SETDEFID the answer comes from the layout, so an undrawn dialog answers 0.
        // For button id 1 the result is 0x534B0001.
        if (!id && it != Layouts().end() && it->second->defaultButton >= 0)
            id = static_cast<int>(it->second->items[static_cast<std::size_t>(it->second->defaultButton)].item.id);
        *result = id ? MAKELONG(static_cast<WORD>(id), DC_HASDEFID) : 0;
        return true;
    }
    return false;
}

// The dialog procedure sees each message first, and a nonzero return means it has answered.
// Otherwise the default-button messages are tried, then the drawn dialog's own handling. A window
// without a dialog procedure gets the plain default.
LRESULT DialogWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Win32Window* window = Win32FindWindow(handle);
    if (window && window->dialogProc) {
        // Cleared before the call so that an earlier message's result can't be returned for this
        // one.
        window->dialogMsgResult = 0;
        if (window->dialogProc(handle, message, wParam, lParam))
            return window->dialogMsgResult;
        // The procedure may have destroyed the window, which would leave the pointer dangling, so
        // the handle is looked up again before any further use.
        if (!Win32FindWindow(handle))
            return 0;
        LRESULT result = 0;
        if (DefaultButtonMessage(window, message, wParam, &result))
            return result;
        return DialogDefault(window, message, wParam, lParam);
    }
    return DefWindowProcA(handle, message, wParam, lParam);
}

} // namespace

void Win32RegisterDialogClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXA info{};
        info.cbSize = sizeof info;
        info.lpfnWndProc = DialogWindowProc;
        // This is the class name Windows itself gives to dialogs.
        info.lpszClassName = "#32770";
        RegisterClassExA(&info);
        // Controls get no behaviour of their own: the dialog window paints them and handles their
        // clicks.
        info.lpfnWndProc = DefWindowProcA;
        info.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        for (const char* name : {"Button", "Edit", "Static"}) {
            info.lpszClassName = name;
            RegisterClassExA(&info);
        }
    });
}

// Four horizontal units make 6 pixels, rounded down: 50 units give 75, 7 give 10.
int Win32DialogUnitsX(int units)
{
    return units * 6 / 4;
}

// Eight vertical units make 13 pixels, rounded down: a 14-unit button is 22 pixels high.
int Win32DialogUnitsY(int units)
{
    return units * 13 / 4 / 2;
}

Win32DialogLayout Win32LayoutDialog(const Win32DialogTemplate& dialog)
{
    Win32DialogLayout layout;
    layout.items = dialog.items;
    for (const Win32TemplateItem& p : dialog.items) {
        // The far edges are converted, not the sizes, so items that touch in units also touch in
        // pixels. With x 1 and cx 1 the edges are 1 and 3, and a neighbour at x 2 starts at 3; a
        // converted width would end at 2 and leave a gap.
        layout.rects.push_back(RECT{Win32DialogUnitsX(p.item.x), Win32DialogUnitsY(p.item.y),
                                    Win32DialogUnitsX(p.item.x + p.item.cx), Win32DialogUnitsY(p.item.y + p.item.cy)});
        if (Win32IsPushButton(p) && (p.item.style & 0xF) == BS_DEFPUSHBUTTON)
            layout.defaultButton = static_cast<int>(layout.rects.size() - 1);
    }
    return layout;
}

// Only the pointer is stored, so the caller must keep the layout alive until it detaches it by
// passing null.
void Win32AttachDialogLayout(HWND dialog, Win32DialogLayout* layout)
{
    if (layout)
        Layouts()[dialog] = layout;
    else
        Layouts().erase(dialog);
}

// Redraws the whole dialog in template order, so later items cover earlier ones. Texts are fetched
// anew each time, which makes changed control texts appear at the next paint.
void Win32PaintDialog(Win32Window* window, const Win32DialogLayout& layout)
{
    Win32Canvas canvas{window->pixels, window->pixelWidth, window->pixelHeight};
    const int line = Win32TextLineHeight();
    canvas.Fill(RECT{0, 0, canvas.width, canvas.height}, 0xF0F0F0);
    for (std::size_t i = 0; i < layout.items.size(); ++i) {
        const Win32TemplateItem& p = layout.items[i];
        RECT r = layout.rects[i];
        std::string text = Win32DialogItemText(window->handle, p);
        if (Win32IsPushButton(p)) {
            bool pressed = layout.pressed == static_cast<int>(i);
            bool isDefault = layout.defaultButton == static_cast<int>(i);
            canvas.Fill(r, pressed ? 0xCCE4F7 : 0xE1E1E1);
            canvas.Frame(r, isDefault ? 0x0078D7 : 0xADADAD);
            if (isDefault)
                canvas.Frame(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, 0x0078D7);
            // Centres the line vertically: in a 22-pixel button the 12-pixel line starts 5 pixels
            // down.
            int top = r.top + (r.bottom - r.top - line) / 2;
            Win32DrawText(canvas, RECT{r.left + 2, top, r.right - 2, r.bottom}, Win32ButtonLabel(text), 0, false, true);
        } else if (Win32IsGroupBox(p)) {
            // The frame starts half a line down so that its top edge runs through the middle of
            // the caption.
            canvas.Frame(RECT{r.left, r.top + line / 2, r.right, r.bottom}, 0xDCDCDC);
            std::string title = " " + Win32ButtonLabel(text) + " ";
            // Erases the frame behind the caption, so it must come between the frame and the text.
            // The width is estimated at 7 pixels a byte: " Options " has 9, giving 63.
            canvas.Fill(RECT{r.left + 6, r.top, r.left + 6 + static_cast<LONG>(title.size()) * 7, r.top + line}, 0xF0F0F0);
            Win32DrawText(canvas, RECT{r.left + 6, r.top, r.right - 6, r.top + line}, title, 0, false, false);
        } else if (p.item.classOrdinal == 0x81) {
            canvas.Fill(r, 0xFFFFFF);
            canvas.Frame(r, 0x7A7A7A);
            Win32DrawText(canvas, RECT{r.left + 3, r.top + 2, r.right - 3, r.bottom - 2}, text, 0, true, false);
        } else {
            // Everything else, named classes included, is shown as plain wrapped text.
            Win32DrawText(canvas, r, text, 0, true, false);
        }
    }
    Win32Compose(window, RECT{0, 0, canvas.width, canvas.height});
}

std::string Win32DialogItemText(HWND dialog, const Win32TemplateItem& item)
{
    HWND control = GetDlgItem(dialog, static_cast<int>(item.item.id));
    // An item with id 0 or without a control window keeps its template text. Text read from a
    // control is cut to 4095 bytes by the buffer.
    if (!control || item.item.id == 0)
        return item.text;
    char buffer[4096];
    GetWindowTextA(control, buffer, sizeof buffer);
    return buffer;
}

std::string Win32ButtonLabel(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A single '&' marks the access key and is dropped, a doubled one leaves one, and one at
        // the very end stays: "&Yes" gives "Yes", "A && B" gives "A & B".
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

bool Win32IsPushButton(const Win32TemplateItem& item)
{
    // The low four bits of a button's style hold its kind. A button given by class name has
    // ordinal 0 and doesn't count here.
    DWORD type = item.item.style & 0xF;
    return item.item.classOrdinal == 0x80 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

// An id set by DM_SETDEFID beats the template's style. With buttons 1 (template default) and 2, a
// set id of 2 gives index 1, while 9 matches nothing and gives index 0. A null window means the
// template alone decides; -1 means no default.
int Win32DefaultButtonIndex(const Win32Window* window, const std::vector<Win32TemplateItem>& items)
{
    int fromTemplate = -1;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!Win32IsPushButton(items[i]))
            continue;
        if (window && window->dialogDefId && static_cast<int>(items[i].item.id) == window->dialogDefId)
            return static_cast<int>(i);
        if ((items[i].item.style & 0xF) == BS_DEFPUSHBUTTON)
            fromTemplate = static_cast<int>(i);
    }
    return fromTemplate;
}

// One slot serves the whole process; the reference lets callers install a hook and its context.
Win32HeadlessDialogSlot& Win32HeadlessDialog()
{
    static Win32HeadlessDialogSlot slot;
    return slot;
}

int Win32HeadlessDialogAnswer(HWND dialog)
{
    Win32HeadlessDialogSlot& slot = Win32HeadlessDialog();
    Win32HeadlessDialogHook hook = slot.hook;
    // Without a hook the answer is 0.
    return hook ? hook(dialog, slot.context) : 0;
}

// Group boxes share the button class but are not push buttons, so clicks pass them by.
bool Win32IsGroupBox(const Win32TemplateItem& item)
{
    return item.item.classOrdinal == 0x80 && (item.item.style & 0xF) == BS_GROUPBOX;
}
