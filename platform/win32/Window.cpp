// Win32 stand-in for user32's window classes, windows and their properties.
#include "win32/GdiObjects.h"
#include "win32/TestSeams.h"
#include "win32/Thread.h"
#include "win32/WindowData.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <strings.h>
#include <unordered_map>

namespace {

// Orders class names without regard to case, so "Edit" and "EDIT" reach the same entry and count
// as duplicates when registered.
struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const { return ::strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// Tables shared by all threads. A class is reachable through both its name and its atom, so
// registering and unregistering must change both maps together. Child windows appear in `windows`
// but not in `topLevels`; their Z order lives in the parent's `children`.
struct Registry {
    std::mutex lock; // a leaf lock: nothing else is taken while it is held
    std::unordered_map<std::uintptr_t, Win32Window*> windows;
    std::vector<HWND> topLevels; // front = top of the Z order
    // Stepped by 4 before each use, so the first handle is 0x20004. The counter is never lowered,
    // so a stale handle fails its lookup instead of naming a newer window.
    std::uintptr_t next = 0x20000;
    std::map<std::string, Win32Class*, CaseLess> classes;
    std::map<ATOM, Win32Class*> atoms;
    ATOM nextAtom = 0xC000;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry; // outlives static destruction of callers
    return *registry;
}

// Focus, capture and activation belong to the calling thread. They are kept as handles rather than
// pointers, and the getters look them up again because the window may have been destroyed since.
thread_local HWND t_focus = nullptr;
thread_local bool t_noDisplayWindows = false;
thread_local HWND t_capture = nullptr;
thread_local HWND t_active = nullptr;

// Takes either a string or an atom: a value that fits in the low 16 bits is looked up as an atom,
// and anything else is read as a name. The class is returned after the lock is released, so
// callers must not already hold it.
Win32Class* FindClass(LPCSTR name)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.lock);
    if (!name)
        return nullptr;
    if (IS_INTRESOURCE(name)) {
        auto it = r.atoms.find(static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name)));
        return it == r.atoms.end() ? nullptr : it->second;
    }
    auto it = r.classes.find(name);
    return it == r.classes.end() ? nullptr : it->second;
}

// Picks the list that holds this window's Z order, or null when a child's parent is gone. Looking
// up the parent takes the registry lock, which is not recursive, so call this first and lock
// afterwards to read or change the list.
std::vector<HWND>* SiblingList(Win32Window* window)
{
    if (window->IsChild()) {
        Win32Window* parent = Win32FindWindow(window->parent);
        return parent ? &parent->children : nullptr;
    }
    return &TheRegistry().topLevels;
}

// A handle that is not in the list changes nothing, so DestroyWindow can run this on the top-level
// list for child windows too.
void RemoveFrom(std::vector<HWND>& list, HWND handle)
{
    list.erase(std::remove(list.begin(), list.end(), handle), list.end());
}

// Marks the window and every descendant wholly invalid.
void InvalidateTree(Win32Window* window, bool erase)
{
    // A null rectangle means the whole client area. Children need their own call because each
    // window keeps its own pixels.
    InvalidateRect(window->handle, nullptr, erase);
    for (HWND child : window->children) {
        if (Win32Window* c = Win32FindWindow(child))
            InvalidateTree(c, erase);
    }
}

// Recomposites the area a child window covers in its parent after it changed.
void RecomposeChildArea(Win32Window* window, const RECT& area)
{
    // A top-level window has no parent to compose into. For a child, `area` is in the parent's
    // client coordinates, the same space as the child's `rect`.
    if (!window->IsChild())
        return;
    if (Win32Window* parent = Win32FindWindow(window->parent))
        Win32Compose(parent, area);
}

} // namespace

// Affects only the calling thread, and only top-level windows created after the call, since
// CreateWindowExA is where the flag is read.
void Win32SuppressDisplayWindows(bool suppress)
{
    t_noDisplayWindows = suppress;
}

// The lock covers the lookup, not the use of the result. The pointer dies with the window, so code
// that sends a message must look the handle up again before using the window, as the handler may
// have destroyed it.
Win32Window* Win32FindWindow(HWND handle)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.lock);
    auto it = r.windows.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == r.windows.end() ? nullptr : it->second;
}

// Reads the thread id under the lock, so a caller on another thread need not touch the window
// object itself. An unknown handle gives 0.
DWORD Win32WindowThread(HWND handle)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.lock);
    auto it = r.windows.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == r.windows.end() ? 0 : it->second->threadId;
}

std::vector<Win32Window*> Win32ThreadWindows(DWORD threadId)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.lock);
    std::vector<Win32Window*> result;
    for (auto& [id, window] : r.windows) {
        if (window->threadId == threadId)
            result.push_back(window);
    }
    // Handles grow with creation, and parents are created before their children.
    std::sort(result.begin(), result.end(), [](Win32Window* a, Win32Window* b) { return a->handle < b->handle; });
    return result;
}

// Climbs until it meets a window without the child style. If a parent can no longer be found, the
// last window reached is the answer; null gives null.
Win32Window* Win32TopLevel(Win32Window* window)
{
    while (window && window->IsChild()) {
        Win32Window* parent = Win32FindWindow(window->parent);
        if (!parent)
            break;
        window = parent;
    }
    return window;
}

// Adds up child positions but leaves out the top-level window's own position on the screen. A
// button at (10, 5) in a panel at (100, 40) of a top-level window gives (110, 45).
POINT Win32OffsetInTopLevel(Win32Window* window)
{
    POINT offset{0, 0};
    while (window && window->IsChild()) {
        offset.x += window->rect.left;
        offset.y += window->rect.top;
        window = Win32FindWindow(window->parent);
    }
    return offset;
}

// Works in the window's own client coordinates, clipping by each ancestor in turn. Regions count
// only by their bounding box and overlapping siblings are not subtracted, so the result can be
// larger than what really shows.
RECT Win32VisibleRect(Win32Window* window)
{
    RECT visible{0, 0, window->Width(), window->Height()};
    if (window->region) {
        RECT box = window->region->Bounds();
        IntersectRect(&visible, &visible, &box);
    }
    POINT offset{0, 0}; // of `window`'s client area in the current ancestor's
    for (Win32Window* w = window; w;) {
        // One hidden or minimised window anywhere on the way up hides everything below it.
        if (!w->Visible() || w->minimised)
            return RECT{0, 0, 0, 0};
        if (!w->IsChild())
            break;
        offset.x += w->rect.left;
        offset.y += w->rect.top;
        Win32Window* parent = Win32FindWindow(w->parent);
        if (!parent)
            break;
        // The parent's client area as seen from `window`. For a child at (50, 20) in a 200 by 100
        // parent this is {-50, -20, 150, 80}.
        RECT parentArea{-offset.x, -offset.y, parent->Width() - offset.x, parent->Height() - offset.y};
        if (parent->region) {
            RECT box = parent->region->Bounds();
            OffsetRect(&box, -offset.x, -offset.y);
            IntersectRect(&parentArea, &parentArea, &box);
        }
        IntersectRect(&visible, &visible, &parentArea);
        w = parent;
    }
    // Turns every empty result into zeros, for example {0, 0, 0, 50} from a window of zero width.
    if (IsRectEmpty(&visible))
        return RECT{0, 0, 0, 0};
    return visible;
}

// Rebuilds the pixel buffer to fit `rect`, so `rect` must be updated first. The overlapping
// top-left part is kept, newly exposed pixels are zero, and each side is limited to 16384.
void Win32ResizePixels(Win32Window* window)
{
    int w = std::clamp<int>(window->Width(), 0, 16384), h = std::clamp<int>(window->Height(), 0, 16384);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0);
    // Rows are copied one at a time because their length changes: when a window grows from 4 to 6
    // pixels wide, row 1 moves from index 4 to index 6.
    for (int y = 0; y < std::min(h, window->pixelHeight); ++y) {
        std::copy_n(window->pixels.begin() + static_cast<std::ptrdiff_t>(y) * window->pixelWidth,
                    std::min(w, window->pixelWidth), pixels.begin() + static_cast<std::ptrdiff_t>(y) * w);
    }
    window->pixels.swap(pixels);
    window->pixelWidth = w;
    window->pixelHeight = h;
}

// The message is sent, not posted, so `pos` can live on the stack. DefWindowProcA turns it into
// WM_SIZE and WM_MOVE unless the flags rule them out. The handler may destroy the window, so don't
// rely on the pointer afterwards.
void Win32NotifyPosChanged(Win32Window* window, UINT flags)
{
    WINDOWPOS pos{window->handle, nullptr, static_cast<int>(window->rect.left), static_cast<int>(window->rect.top),
                  window->Width(), window->Height(), flags};
    SendMessageA(window->handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

// Returns 0 for a missing name or procedure, for an atom in place of a name, and for a name
// already taken in any mix of case.
ATOM RegisterClassExA(const WNDCLASSEXA* info)
{
    if (!info || !info->lpszClassName || !info->lpfnWndProc || IS_INTRESOURCE(info->lpszClassName))
        return 0;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.lock);
    if (r.classes.count(info->lpszClassName))
        return 0; // already registered: ERROR_CLASS_ALREADY_EXISTS
    auto* windowClass = new Win32Class;
    windowClass->name = info->lpszClassName;
    windowClass->info = *info;
    // The copied structure still points at the caller's string, so it is redirected to the class's
    // own copy, which lives as long as the class.
    windowClass->info.lpszClassName = windowClass->name.c_str();
    windowClass->info.lpszMenuName = nullptr;
    r.classes[windowClass->name] = windowClass;
    ATOM atom = r.nextAtom++;
    r.atoms[atom] = windowClass;
    return atom;
}

// The instance is ignored, as classes are shared by the whole process. The class name in the
// result points into the registered class and is valid only until that class is unregistered.
BOOL GetClassInfoExA(HINSTANCE, LPCSTR className, WNDCLASSEXA* info)
{
    Win32Class* windowClass = FindClass(className);
    if (!windowClass || !info)
        return FALSE;
    *info = windowClass->info;
    return TRUE;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    Win32Class* windowClass = FindClass(className);
    if (!windowClass)
        return FALSE;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.lock);
    // Each window holds a pointer to its class, so the class must outlive them. CreateWindowExA
    // raises this count and DestroyWindow lowers it.
    if (windowClass->windows > 0)
        return FALSE; // ERROR_CLASS_HAS_WINDOWS
    r.classes.erase(windowClass->name);
    // Atoms are keyed by number, so the entry is found by comparing the class it points to. Both
    // maps must drop the class before it is deleted.
    for (auto it = r.atoms.begin(); it != r.atoms.end();) {
        it = it->second == windowClass ? r.atoms.erase(it) : std::next(it);
    }
    delete windowClass;
    return TRUE;
}

// Builds and registers the window first, then sends WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE
// and WM_MOVE, and shows it last. Handlers can already use the handle and may even destroy the
// window, which is why it is looked up again along the way and null is returned if it is gone.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    Win32Class* windowClass = FindClass(className);
    if (!windowClass)
        return nullptr;
    Win32Window* parentWindow = parent ? Win32FindWindow(parent) : nullptr;
    if ((style & WS_CHILD) && !parentWindow)
        return nullptr;
    // A child must be created on its parent's thread. DestroyWindow relies on this when it
    // destroys the children, because it refuses windows of another thread.
    if (parentWindow && parentWindow->threadId != GetCurrentThreadId())
        return nullptr;
    if (!(style & WS_CHILD))
        parentWindow = nullptr; // an owner, which the stand-in does not track
    // A default `x` decides both coordinates and the given `y` is dropped; a default width does
    // the same for the height.
    if (x == CW_USEDEFAULT) {
        x = 100;
        y = 100;
    }
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    width = std::clamp(width, 0, 16384);
    height = std::clamp(height, 0, 16384);

    auto* window = new Win32Window;
    window->threadId = GetCurrentThreadId();
    window->windowClass = windowClass;
    window->proc = windowClass->info.lpfnWndProc;
    window->instance = instance;
    window->text = title ? title : "";
    // Visibility is held back so that ShowWindow, at the end, sees a change from hidden to visible
    // and sends its messages and invalidates the window.
    window->style = style & ~WS_VISIBLE;
    window->exStyle = exStyle;
    window->parent = parentWindow ? parent : nullptr;
    window->rect = RECT{x, y, x + width, y + height};
    // For a child window the menu argument carries the control id that GetDlgItem searches for.
    window->id = (style & WS_CHILD) ? static_cast<LONG_PTR>(reinterpret_cast<std::uintptr_t>(menu)) : 0;
    Win32ResizePixels(window);
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> lock(r.lock);
        // The handle, the map entry, the class count and the Z order change under one lock, so
        // another thread cannot find a window that is only half registered.
        r.next += 4;
        window->handle = reinterpret_cast<HWND>(r.next);
        r.windows[r.next] = window;
        windowClass->windows++;
        if (!parentWindow)
            r.topLevels.insert(r.topLevels.begin(), window->handle);
    }
    HWND handle = window->handle;
    // The front of the list is the top of the Z order, so a new child starts above its siblings.
    if (parentWindow)
        parentWindow->children.insert(parentWindow->children.begin(), handle);
    if (windowClass->info.style & (CS_OWNDC | CS_CLASSDC))
        window->ownDc = Win32CreateWindowDc(handle, true);
    // Only top-level windows get a window on the display; children are composed into their
    // parent's pixels.
    if (!parentWindow && !t_noDisplayWindows) {
        if (Win32OpenDisplay() && Win32IsDisplayThread())
            Win32DisplayCreate(window);
        else if (Win32DisplayGone())
            PostMessageA(handle, WM_SYSCOMMAND, SC_CLOSE, 0); // made after its display went: it closes
    }

    // The structure's fields run height, width, y, x, the reverse of this function's parameters.
    CREATESTRUCTA create{parameter, instance, menu, parentWindow ? parent : nullptr, height, width, y, x,
                         static_cast<LONG>(style), title, IS_INTRESOURCE(className) ? nullptr : className, exStyle};
    // A zero answer cancels the creation. DefWindowProcA answers TRUE, so a procedure that handles
    // this message itself must return nonzero too.
    if (!SendMessageA(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (!Win32FindWindow(handle))
        return nullptr;
    // The rectangle that comes back is not read: here the client area is the whole window, as
    // GetClientRect shows.
    RECT client = window->rect;
    SendMessageA(handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
    if (!Win32FindWindow(handle))
        return nullptr;
    if (SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (!Win32FindWindow(handle))
        return nullptr;
    SendMessageA(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
    SendMessageA(handle, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    if ((style & WS_VISIBLE) && Win32FindWindow(handle))
        ShowWindow(handle, SW_SHOW);
    return Win32FindWindow(handle) ? handle : nullptr;
}

// Tears the window down in a fixed order: WM_DESTROY to the window, then its children, then
// WM_NCDESTROY, and only then the registry entry and the object. Fails for an unknown handle, for
// another thread's window, and for one already being destroyed.
BOOL DestroyWindow(HWND handle)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window || window->destroying || window->threadId != GetCurrentThreadId())
        return FALSE;
    // Set before any message goes out, so a handler that calls DestroyWindow again gets FALSE
    // instead of a second teardown.
    window->destroying = true;
    // Saved now because the visible bit is cleared below, and the parent needs both values at the
    // end to repaint the area this window covered.
    RECT area = window->rect;
    bool wasVisible = window->Visible();
    if (t_capture == handle)
        ReleaseCapture();
    window->style &= ~WS_VISIBLE;
    if (window->sdl)
        Win32DisplayShow(window);
    SendMessageA(handle, WM_DESTROY, 0, 0);
    // A copy, because each child removes itself from `window->children` while it is destroyed.
    std::vector<HWND> children = window->children;
    for (HWND child : children)
        DestroyWindow(child);
    SendMessageA(handle, WM_NCDESTROY, 0, 0);
    if (t_focus == handle)
        t_focus = nullptr;
    if (t_active == handle)
        t_active = nullptr;
    Win32ForgetWindowMessages(handle);
    Win32DisplayDestroy(window);
    if (window->ownDc) {
        if (Win32Dc* dc = Win32FindDc(window->ownDc))
            dc->ownDc = false;
        DeleteDC(window->ownDc);
    }
    // Looked up before the block below, since Win32FindWindow takes the same lock and would
    // deadlock inside it.
    Win32Window* parent = window->IsChild() ? Win32FindWindow(window->parent) : nullptr;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> lock(r.lock);
        r.windows.erase(reinterpret_cast<std::uintptr_t>(handle));
        RemoveFrom(r.topLevels, handle);
        window->windowClass->windows--;
    }
    if (parent) {
        RemoveFrom(parent->children, handle);
        if (wasVisible)
            Win32Compose(parent, area);
    }
    // Comes last because the steps above still read the object. The registry entry is already
    // gone, so no lookup can return this pointer any more.
    delete window;
    return TRUE;
}

// Lets a subclassing procedure pass a message on to the one it replaced, as returned by
// SetWindowLongPtrA. A null procedure gives 0.
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window)
        return 0;
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        // This frees `window`, so nothing may use it after the call.
        DestroyWindow(handle);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // Drawing nothing is enough: BeginPaint validates the update area, and without that
        // WM_PAINT would keep coming back.
        BeginPaint(handle, &paint);
        EndPaint(handle, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = window->windowClass->info.hbrBackground;
        // Zero tells the sender that the background was not erased; 1 below says that it was.
        if (!brush)
            return 0;
        RECT box;
        HDC dc = reinterpret_cast<HDC>(wParam);
        if (GetClipBox(dc, &box) == ERROR)
            return 0;
        FillRect(dc, &box, brush);
        return 1;
    }
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        // Without a structure no flag is set, so both messages are sent. WM_SIZE goes first and
        // its handler may destroy the window, hence the lookup before `rect` is read for WM_MOVE.
        UINT flags = pos ? pos->flags : 0;
        if (!(flags & SWP_NOSIZE))
            SendMessageA(handle, WM_SIZE, window->minimised ? SIZE_MINIMIZED : SIZE_RESTORED,
                         MAKELPARAM(static_cast<WORD>(window->Width()), static_cast<WORD>(window->Height())));
        if (!(flags & SWP_NOMOVE) && Win32FindWindow(handle))
            SendMessageA(handle, WM_MOVE, 0,
                         MAKELPARAM(static_cast<WORD>(window->rect.left), static_cast<WORD>(window->rect.top)));
        return 0;
    }
    case WM_NCHITTEST: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT screen;
        GetWindowRect(handle, &screen);
        if (!PtInRect(&screen, p))
            return HTNOWHERE;
        // The point is in screen coordinates but the region is relative to the window. A hit at
        // (130, 70) on a window at (100, 50) is tested as (30, 20).
        if (window->region && !window->region->Contains(p.x - screen.left, p.y - screen.top))
            return HTNOWHERE;
        return HTCLIENT;
    }
    case WM_NCLBUTTONDOWN:
        if (static_cast<LRESULT>(wParam) == HTCAPTION)
            Win32BeginCaptionDrag(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        else if (static_cast<LRESULT>(wParam) == HTCLOSE)
            PostMessageA(handle, WM_SYSCOMMAND, SC_CLOSE, lParam);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for the system and must be masked
        // off: 0xF063 becomes 0xF060, which is SC_CLOSE.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(handle, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(handle, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(handle, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(window->text.size());
    case WM_GETTEXT:
        return GetWindowTextA(handle, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_SETTEXT:
        // A null pointer clears the text.
        window->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        return TRUE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    default:
        return 0;
    }
}

BOOL IsWindow(HWND handle)
{
    return Win32FindWindow(handle) != nullptr;
}

// The window and each ancestor up to the top level must be visible. A child whose parent is gone
// counts as hidden, while a minimised window still counts as visible.
BOOL IsWindowVisible(HWND handle)
{
    for (Win32Window* w = Win32FindWindow(handle); w; w = w->IsChild() ? Win32FindWindow(w->parent) : nullptr) {
        if (!w->Visible())
            return FALSE;
        if (!w->IsChild())
            return TRUE;
    }
    return FALSE;
}

BOOL IsWindowEnabled(HWND handle)
{
    Win32Window* window = Win32FindWindow(handle);
    return window && !(window->style & WS_DISABLED);
}

BOOL IsIconic(HWND handle)
{
    Win32Window* window = Win32FindWindow(handle);
    return window && window->minimised;
}

// True at any depth below `parent`, not just for direct children. A window is not its own child.
BOOL IsChild(HWND parent, HWND handle)
{
    Win32Window* window = Win32FindWindow(handle);
    while (window && window->IsChild()) {
        if (window->parent == parent)
            return TRUE;
        window = Win32FindWindow(window->parent);
    }
    return FALSE;
}

BOOL EnableWindow(HWND handle, BOOL enable)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window)
        return FALSE;
    BOOL wasDisabled = (window->style & WS_DISABLED) != 0;
    if (enable)
        window->style &= ~WS_DISABLED;
    else
        window->style |= WS_DISABLED;
    // WM_ENABLE is sent only on a real change. Enabling a disabled window compares 1 with 0 and
    // sends it; enabling an enabled one compares 0 with 0 and does not.
    if (wasDisabled != !enable)
        SendMessageA(handle, WM_ENABLE, enable, 0);
    return wasDisabled;
}

// Returns whether the window was visible before, not whether the call worked. Hiding has its own
// path with an early return; the other commands show the window first and then deal with
// minimising, restoring and activation.
BOOL ShowWindow(HWND handle, int command)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window || window->threadId != GetCurrentThreadId())
        return FALSE;
    BOOL wasVisible = window->Visible();
    bool minimise = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE;
    // A maximise command counts as a restore here: it ends the minimised state but does not
    // enlarge the window.
    bool restore = command == SW_RESTORE || command == SW_SHOWNORMAL || command == SW_SHOWDEFAULT ||
                   command == SW_SHOWMAXIMIZED;
    if (command == SW_HIDE) {
        if (!wasVisible)
            return FALSE;
        SendMessageA(handle, WM_SHOWWINDOW, FALSE, 0);
        window->style &= ~WS_VISIBLE;
        if (window->sdl)
            Win32DisplayShow(window);
        RecomposeChildArea(window, window->rect);
        Win32NotifyPosChanged(window, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        return wasVisible;
    }
    if (!wasVisible) {
        SendMessageA(handle, WM_SHOWWINDOW, TRUE, 0);
        // The WM_SHOWWINDOW handler may have destroyed the window, and the next line writes to it.
        if (!Win32FindWindow(handle))
            return FALSE;
        window->style |= WS_VISIBLE;
    }
    bool stateChanged = !wasVisible;
    if (window->sdl)
        Win32DisplayShow(window);
    if (minimise && !window->IsChild() && !window->minimised) {
        // Where the display has a say (X11), the window is iconic when it reports so:
        // without a window manager that iconifies, the window stays on screen and
        // keeps painting.
        if (!Win32DisplayMinimise(window, true)) {
            window->minimised = true;
            stateChanged = true;
        }
    } else if (restore && window->minimised) {
        window->minimised = false;
        Win32DisplayMinimise(window, false);
        stateChanged = true;
    }
    // Records the active window without sending a message. Children, minimising commands and the
    // two non-activating show commands leave it as it was.
    if (!window->IsChild() && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && !minimise)
        t_active = handle;
    // Showing a window that is already visible and in the right state causes no repaint and no
    // position message.
    if (stateChanged) {
        if (!window->minimised)
            InvalidateTree(window, true);
        Win32Compose(window, RECT{0, 0, window->Width(), window->Height()});
        // Minimising and restoring leave the move and size bits clear so that DefWindowProcA sends
        // WM_SIZE with the new state. A plain show sets them, as neither has changed.
        UINT flags = SWP_NOZORDER | (minimise || restore ? 0 : SWP_NOMOVE | SWP_NOSIZE) |
                     (wasVisible ? 0 : SWP_SHOWWINDOW);
        Win32NotifyPosChanged(window, flags);
    }
    return wasVisible;
}

// Applies position, size and Z order to the stored state first, and only then shows or hides,
// invalidates, recomposes and notifies, so handlers see the final geometry.
BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window || window->threadId != GetCurrentThreadId())
        return FALSE;
    RECT before = window->rect;
    // The move must come before the resize, because the new right and bottom edges are measured
    // from the new left and top.
    if (!(flags & SWP_NOMOVE))
        OffsetRect(&window->rect, x - window->rect.left, y - window->rect.top);
    bool resized = false;
    if (!(flags & SWP_NOSIZE)) {
        width = std::clamp(width, 0, 16384);
        height = std::clamp(height, 0, 16384);
        resized = width != window->Width() || height != window->Height();
        window->rect.right = window->rect.left + width;
        window->rect.bottom = window->rect.top + height;
        if (resized)
            Win32ResizePixels(window);
    }
    if (!(flags & SWP_NOZORDER)) {
        // Topmost is only a style bit here. Both special values also move the window to the front
        // of the list, which keeps no separate topmost group.
        if (insertAfter == HWND_TOPMOST)
            window->exStyle |= WS_EX_TOPMOST;
        else if (insertAfter == HWND_NOTOPMOST)
            window->exStyle &= ~WS_EX_TOPMOST;
        std::vector<HWND>* siblings = SiblingList(window);
        if (siblings) {
            std::lock_guard<std::mutex> lock(TheRegistry().lock);
            RemoveFrom(*siblings, handle);
            if (insertAfter == HWND_BOTTOM)
                siblings->push_back(handle);
            else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST)
                siblings->insert(siblings->begin(), handle);
            else {
                // Places the window just below `insertAfter`: moving C after A in [A, B, C] gives
                // [A, C, B]. If `insertAfter` is not a sibling, the window goes to the top.
                auto it = std::find(siblings->begin(), siblings->end(), insertAfter);
                siblings->insert(it == siblings->end() ? siblings->begin() : it + 1, handle);
            }
        }
    }
    if (window->sdl)
        Win32DisplayPlace(window);
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(handle, SW_SHOWNA);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(handle, SW_HIDE);
    // ShowWindow sends messages that may have destroyed the window. The move itself was done, so
    // this still reports success.
    if (!Win32FindWindow(handle))
        return TRUE;
    if (resized)
        InvalidateTree(window, true);
    if (window->IsChild() && window->Visible()) {
        RECT both;
        // Covers both the area left behind and the new one. Moving from {0, 0, 10, 10} to {20, 0,
        // 30, 10} recomposes {0, 0, 30, 10}.
        UnionRect(&both, &before, &window->rect);
        RecomposeChildArea(window, both);
    }
    // The show and hide bits are left out because ShowWindow reports those changes in a message of
    // its own.
    Win32NotifyPosChanged(window, flags & (SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    return TRUE;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(handle, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND handle, LPRECT rect)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window || !rect)
        return FALSE;
    RECT r{0, 0, window->Width(), window->Height()};
    POINT origin{0, 0};
    ClientToScreen(handle, &origin);
    OffsetRect(&r, origin.x, origin.y);
    *rect = r;
    return TRUE;
}

BOOL GetClientRect(HWND handle, LPRECT rect)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window || !rect)
        return FALSE;
    *rect = RECT{0, 0, window->Width(), window->Height()};
    return TRUE;
}

BOOL ClientToScreen(HWND handle, LPPOINT point)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window || !point)
        return FALSE;
    // A child's `rect` is relative to its parent and a top-level window's to the screen, so adding
    // every position on the way up gives screen coordinates.
    for (Win32Window* w = window; w; w = w->IsChild() ? Win32FindWindow(w->parent) : nullptr) {
        point->x += w->rect.left;
        point->y += w->rect.top;
    }
    return TRUE;
}

BOOL ScreenToClient(HWND handle, LPPOINT point)
{
    // Converting (0, 0) yields the window's origin on the screen, which is then subtracted from
    // the point.
    POINT origin{0, 0};
    if (!point || !ClientToScreen(handle, &origin))
        return FALSE;
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

// Gives null for a top-level window even if it was created with an owner, because CreateWindowExA
// does not store one.
HWND GetParent(HWND handle)
{
    Win32Window* window = Win32FindWindow(handle);
    return window && window->IsChild() ? window->parent : nullptr;
}

HWND GetWindow(HWND handle, UINT command)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window)
        return nullptr;
    if (command == GW_CHILD)
        return window->children.empty() ? nullptr : window->children.front();
    if (command == GW_OWNER)
        return nullptr;
    // The list is copied under the lock and searched afterwards. "Next" means one step down the Z
    // order and "previous" one step up; either end gives null.
    std::vector<HWND> siblings;
    {
        std::vector<HWND>* list = SiblingList(window);
        if (!list)
            return nullptr;
        std::lock_guard<std::mutex> lock(TheRegistry().lock);
        siblings = *list;
    }
    auto it = std::find(siblings.begin(), siblings.end(), handle);
    switch (command) {
    case GW_HWNDFIRST: return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST: return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT: return it == siblings.end() || it + 1 == siblings.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == siblings.end() || it == siblings.begin() ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND handle)
{
    if (!handle) {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> lock(r.lock);
        return r.topLevels.empty() ? nullptr : r.topLevels.front();
    }
    return GetWindow(handle, GW_CHILD);
}

// Built once, on the first call, without CreateWindowExA, so no creation messages are sent. It is
// not added to `topLevels`, so WindowFromPoint and GetTopWindow never return it.
HWND GetDesktopWindow()
{
    static HWND desktop = [] {
        WNDCLASSEXA info{};
        info.cbSize = sizeof info;
        info.lpfnWndProc = DefWindowProcA;
        info.lpszClassName = "#32769";
        RegisterClassExA(&info);
        Win32OpenDisplay();
        RECT screen = Win32DesktopRect();
        auto* window = new Win32Window;
        // FindClass takes the registry lock, as does RegisterClassExA, so both calls must come
        // before the lock below.
        window->windowClass = FindClass("#32769");
        window->proc = DefWindowProcA;
        window->style = WS_POPUP | WS_VISIBLE;
        window->rect = screen;
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> lock(r.lock);
        r.next += 4;
        window->handle = reinterpret_cast<HWND>(r.next);
        r.windows[r.next] = window; // thread 0: it never receives messages
        return window->handle;
    }();
    return desktop;
}

// Unknown indexes give 0, and so do the two dialog slots unless the window has a dialog procedure.
// A stored 0 looks the same as a failure.
LONG_PTR GetWindowLongPtrA(HWND handle, int index)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window)
        return 0;
    switch (index) {
    case GWLP_USERDATA: return window->userData;
    case GWLP_ID: return window->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(window->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(window->exStyle);
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(window->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(window->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(window->parent);
    case DWLP_MSGRESULT: return window->dialogProc ? window->dialogMsgResult : 0;
    case DWLP_USER: return window->dialogProc ? window->dialogUser : 0;
    default: return 0;
    }
}

// Returns the old value. Writing a style only stores the bits: nothing is shown, hidden or
// repainted. The parent can be read through GetWindowLongPtrA but not changed here.
LONG_PTR SetWindowLongPtrA(HWND handle, int index, LONG_PTR value)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window)
        return 0;
    LONG_PTR previous = GetWindowLongPtrA(handle, index);
    switch (index) {
    case GWLP_USERDATA: window->userData = value; break;
    case GWLP_ID: window->id = value; break;
    case GWL_STYLE: window->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: window->exStyle = static_cast<DWORD>(value); break;
    case GWLP_WNDPROC:
        // A null procedure is refused, so the current one stays in place.
        if (!value)
            return 0;
        window->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_HINSTANCE: window->instance = reinterpret_cast<HINSTANCE>(value); break;
    case DWLP_MSGRESULT:
        if (window->dialogProc)
            window->dialogMsgResult = value;
        break;
    case DWLP_USER:
        if (window->dialogProc)
            window->dialogUser = value;
        break;
    default: return 0;
    }
    return previous;
}

LONG GetWindowLongA(HWND handle, int index)
{
    return static_cast<LONG>(GetWindowLongPtrA(handle, index));
}

LONG SetWindowLongA(HWND handle, int index, LONG value)
{
    return static_cast<LONG>(SetWindowLongPtrA(handle, index, value));
}

// `size` includes the terminator: "Hello" with a size of 4 stores "Hel" and returns 3. It reads
// the stored text directly, so DefWindowProcA can use it to answer WM_GETTEXT without sending that
// message again.
int GetWindowTextA(HWND handle, LPSTR text, int size)
{
    Win32Window* window = Win32FindWindow(handle);
    if (!window || !text || size <= 0)
        return 0;
    int n = std::min<int>(static_cast<int>(window->text.size()), size - 1);
    window->text.copy(text, n);
    text[n] = '\0';
    return n;
}

int GetWindowTextLengthA(HWND handle)
{
    Win32Window* window = Win32FindWindow(handle);
    return window ? static_cast<int>(window->text.size()) : 0;
}

// Goes through WM_SETTEXT, so the window's procedure can react to the new text or refuse it by
// returning 0.
BOOL SetWindowTextA(HWND handle, LPCSTR text)
{
    if (!Win32FindWindow(handle))
        return FALSE;
    return SendMessageA(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int GetDlgCtrlID(HWND handle)
{
    Win32Window* window = Win32FindWindow(handle);
    return window && window->IsChild() ? static_cast<int>(window->id) : 0;
}

// Searches direct children only, from the top of the Z order down, so the frontmost one wins when
// ids repeat.
HWND GetDlgItem(HWND dialog, int id)
{
    Win32Window* window = Win32FindWindow(dialog);
    if (!window)
        return nullptr;
    for (HWND child : window->children) {
        Win32Window* c = Win32FindWindow(child);
        if (c && static_cast<int>(c->id) == id)
            return child;
    }
    return nullptr;
}

HWND SetFocus(HWND handle)
{
    HWND previous = t_focus;
    if (handle && !Win32FindWindow(handle))
        return nullptr;
    if (handle == previous)
        return previous;
    // Changed before the messages, so a handler that calls GetFocus sees the new window. Each
    // target is looked up just before its message because the WM_KILLFOCUS handler may destroy
    // either one.
    t_focus = handle;
    if (previous && Win32FindWindow(previous))
        SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
    if (handle && Win32FindWindow(handle))
        SendMessageA(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND GetFocus()
{
    return t_focus && Win32FindWindow(t_focus) ? t_focus : nullptr;
}

HWND GetActiveWindow()
{
    return t_active && Win32FindWindow(t_active) ? t_active : nullptr;
}

HWND SetActiveWindow(HWND handle)
{
    HWND previous = GetActiveWindow();
    // An unknown handle or a child leaves the active window unchanged; the previous one is
    // returned in any case.
    if (Win32Window* window = Win32FindWindow(handle); window && !window->IsChild())
        t_active = handle;
    return previous;
}

HWND SetForegroundWindow(HWND handle)
{
    HWND previous = SetActiveWindow(handle);
    // Raising needs a window on the display that belongs to the calling thread. Otherwise only the
    // thread's active window is updated.
    if (Win32Window* window = Win32FindWindow(handle); window && !window->IsChild() && window->sdl &&
                                                      window->threadId == GetCurrentThreadId())
        Win32DisplayRaise(window);
    return previous;
}

HWND SetCapture(HWND handle)
{
    HWND previous = GetCapture();
    // Null does not end the capture; that takes ReleaseCapture.
    if (!Win32FindWindow(handle))
        return previous;
    t_capture = handle;
    if (previous && previous != handle)
        SendMessageA(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(handle));
    return previous;
}

BOOL ReleaseCapture()
{
    HWND previous = GetCapture();
    // Cleared before the message, so a handler that calls GetCapture no longer finds this window.
    t_capture = nullptr;
    if (previous)
        SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    return t_capture && Win32FindWindow(t_capture) ? t_capture : nullptr;
}

BOOL GetCursorPos(LPPOINT point)
{
    return point && Win32CursorPos(point);
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track)
{
    if (!track)
        return FALSE;
    Win32Window* window = Win32FindWindow(track->hwndTrack);
    if (!window)
        return FALSE;
    // Only leave tracking is recorded, and each call replaces the earlier request: one without
    // TME_LEAVE, or with TME_CANCEL, turns it off.
    window->trackLeave = (track->dwFlags & TME_LEAVE) && !(track->dwFlags & TME_CANCEL);
    return TRUE;
}

// Finds the deepest visible window under `p`, which is given in the client coordinates of `top`.
// Returns null if the point misses the top window or its region; otherwise `local` receives the
// point relative to the window found.
Win32Window* Win32WindowAt(Win32Window* top, POINT p, POINT* local)
{
    RECT area{0, 0, top->Width(), top->Height()};
    if (!PtInRect(&area, p) || (top->region && !top->region->Contains(p.x, p.y)))
        return nullptr;
    Win32Window* window = top;
    for (bool descended = true; descended;) {
        descended = false;
        for (HWND child : window->children) {
            Win32Window* c = Win32FindWindow(child);
            if (!c || !c->Visible())
                continue;
            // Moves the point into the child's coordinates: (120, 50) over a child at (100, 40)
            // becomes (20, 10). The first hit in Z order is entered, and the search starts again
            // among its children.
            POINT q{p.x - c->rect.left, p.y - c->rect.top};
            RECT childArea{0, 0, c->Width(), c->Height()};
            if (PtInRect(&childArea, q) && (!c->region || c->region->Contains(q.x, q.y))) {
                window = c;
                p = q;
                descended = true;
                break;
            }
        }
    }
    if (local)
        *local = p;
    return window;
}

HWND WindowFromPoint(POINT point)
{
    // Works on a copy because Win32FindWindow, called in the loop below, takes the same lock.
    std::vector<HWND> tops;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> lock(r.lock);
        tops = r.topLevels;
    }
    for (HWND top : tops) {
        Win32Window* window = Win32FindWindow(top);
        if (!window || !window->Visible() || window->minimised)
            continue;
        // A miss, for example through a hole in the window's region, lets the search go on to the
        // next window below.
        if (Win32Window* under = Win32WindowAt(window, POINT{point.x - window->rect.left, point.y - window->rect.top}, nullptr))
            return under->handle;
    }
    return nullptr;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name)
{
    // Only the system's cursors exist; their handles are their ids.
    return IS_INTRESOURCE(name) && name ? reinterpret_cast<HCURSOR>(const_cast<char*>(name)) : nullptr;
}

HICON LoadIconA(HINSTANCE, LPCSTR name)
{
    // As with cursors, a numeric id serves as its own handle, and a string name gives null.
    return IS_INTRESOURCE(name) && name ? reinterpret_cast<HICON>(const_cast<char*>(name)) : nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    // One value for the whole process, not one per thread. The function only remembers the handle
    // and returns the one before it, null at first.
    static HCURSOR current = nullptr;
    HCURSOR previous = current;
    current = cursor;
    return previous;
}

// Gives other code the lock that guards the tables. It is not recursive, so calling
// Win32FindWindow or anything else here that locks it while holding it would deadlock.
std::mutex& Win32WindowRegistryLock()
{
    return TheRegistry().lock;
}
