// CWindow: class registration, creation, lifetime, the wrapper registry and Tab order.
#include "engine/app/Window.h"

#include "engine/app/Application.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace {

// Every live wrapper. A pointer read from GWL_USERDATA is trusted only when it names a
// live wrapper of that very window, so windows whose user data means something else
// (another procedure's, or a wrapper already gone) are never mistaken for one.
struct WrapperRegistry {
    std::mutex lock;
    std::unordered_set<const CWindow*> live;
};

WrapperRegistry& Registry()
{
    // Never destroyed: wrappers may be destroyed during static destruction, in any order.
    static WrapperRegistry* registry = new WrapperRegistry;
    return *registry;
}

bool IsLive(const CWindow* window)
{
    WrapperRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.live.count(window) != 0;
}

HINSTANCE AppInstance()
{
    return g_pApp ? g_pApp->GetInstance() : nullptr;
}

DWORD StyleOf(HWND window)
{
    return static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
}

// A tree deeper or wider than this is not walked further (a guard, not a limit met in
// practice).
constexpr std::size_t kMaxTabWalk = 4096;

void VisitTabOrder(HWND window, std::vector<HWND>& order)
{
    if (order.size() >= kMaxTabWalk)
        return;
    order.push_back(window);
    if (!(StyleOf(window) & WS_VISIBLE))
        return;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        VisitTabOrder(child, order);
}

// The windows of the tree in Tab order: depth first from the top-level ancestor,
// descending only into visible windows.
std::vector<HWND> TabOrder(HWND start)
{
    std::vector<HWND> order;
    if (!IsWindow(start))
        return order;
    HWND root = start;
    for (HWND parent = GetParent(root); parent; parent = GetParent(parent))
        root = parent;
    VisitTabOrder(root, order);
    return order;
}

bool IsTabStop(HWND window)
{
    DWORD style = StyleOf(window);
    return (style & WS_TABSTOP) && !(style & WS_DISABLED);
}

bool IsDefaultButton(HWND window)
{
    DWORD style = StyleOf(window);
    return (style & BS_DEFPUSHBUTTON) && !(style & WS_DISABLED);
}

// Index of `window` in `order`, or -1.
int IndexOf(const std::vector<HWND>& order, HWND window)
{
    auto it = std::find(order.begin(), order.end(), window);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

} // namespace

CWindow::CWindow()
{
    WrapperRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.live.insert(this);
}

CWindow::CWindow(HWND hWnd, bool bOwnsHandle) : CWindow()
{
    m_hWnd = hWnd;
    m_bOwnsHandle = bOwnsHandle;
    if (IsWindow(hWnd))
        RefreshRects();
}

CWindow::~CWindow()
{
    // The derived part is gone already, so DestroyWindow reaches only the defaults here.
    if (m_hWnd && IsWindow(m_hWnd)) {
        if (m_bOwnsHandle)
            ::DestroyWindow(m_hWnd);
        if (IsWindow(m_hWnd) && GetWindowLongPtrA(m_hWnd, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this))
            SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
    }
    // Fails harmlessly while other windows of the class exist.
    if (m_wc.lpszClassName)
        UnregisterClassA(m_wc.lpszClassName, m_wc.hInstance);
    WrapperRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.live.erase(this);
}

CWindow* CWindow::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    auto* window = reinterpret_cast<CWindow*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (!window || !IsLive(window) || window->m_hWnd != hWnd)
        return nullptr;
    return window;
}

HWND CWindow::Create(DWORD dwStyle, DWORD dwExStyle, LPCSTR pszClass, LPCSTR pszTitle, int x, int y, int iWidth,
                     int iHeight, HWND hParent, HBRUSH hBackground, HMENU hMenu, HICON hIcon, HCURSOR hCursor,
                     HICON hSmallIcon, UINT nClassStyle)
{
    // A second window would be orphaned: the wrapper destroys only the one it holds.
    if (!pszClass || (m_hWnd && IsWindow(m_hWnd)))
        return nullptr;
    HINSTANCE instance = AppInstance();
    WNDCLASSEXA wc{};
    if (!GetClassInfoExA(instance, pszClass, &wc)) {
        wc = WNDCLASSEXA{};
        wc.cbSize = sizeof wc;
        wc.style = nClassStyle;
        wc.lpfnWndProc = SharedWindowProc;
        wc.cbClsExtra = 0;
        wc.cbWndExtra = 0;
        wc.hInstance = instance;
        wc.hIcon = hIcon;
        wc.hCursor = hCursor;
        wc.hbrBackground = hBackground;
        wc.lpszMenuName = nullptr;
        wc.lpszClassName = pszClass;
        wc.hIconSm = hSmallIcon;
        if (!RegisterClassExA(&wc))
            return nullptr;
    }
    // The class data keeps its own copy of the name: the registry's copy goes away when
    // another wrapper unregisters the class.
    m_strClassName = pszClass;
    m_wc = wc;
    m_wc.lpszClassName = m_strClassName.GetText();

    m_bMouseInside = false;
    HWND window = CreateWindowExA(dwExStyle, pszClass, pszTitle, dwStyle, x, y, iWidth, iHeight, hParent, hMenu,
                                  instance, this);
    if (!window) {
        m_hWnd = nullptr;
        return nullptr;
    }
    m_hWnd = window;
    SetWindowLongPtrA(window, GWLP_ID, reinterpret_cast<LONG_PTR>(window));
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return window;
}

LRESULT CWindow::SharedWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWindow* window = nullptr;
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        window = create ? static_cast<CWindow*>(create->lpCreateParams) : nullptr;
        if (window && IsLive(window)) {
            SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
            window->m_hWnd = hWnd;
        } else {
            window = nullptr;
        }
    } else {
        window = FromHandle(hWnd);
    }
    if (window)
        return window->WindowProc(message, wParam, lParam, true);
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

const CString& CWindow::GetText()
{
    int length = GetWindowTextLengthA(m_hWnd);
    if (length <= 0) {
        m_strText = "";
        return m_strText;
    }
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    int copied = GetWindowTextA(m_hWnd, text.data(), length + 1);
    m_strText.Assign(text.data(), std::clamp(copied, 0, length));
    return m_strText;
}

void CWindow::BroadcastToChildren(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_hWnd)
        return; // GetTopWindow(null) would name the top-level windows
    // Listed first: a child may destroy itself or a sibling while handling the message.
    std::vector<HWND> children;
    for (HWND child = GetTopWindow(m_hWnd); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    for (HWND child : children) {
        if (IsWindow(child))
            SendMessageA(child, message, wParam, lParam);
    }
}

void CWindow::RefreshRects()
{
    RECT rect;
    if (::GetWindowRect(m_hWnd, &rect))
        m_rcWindow = rect;
    if (::GetClientRect(m_hWnd, &rect))
        m_rcClient = rect;
}

HWND CWindow::FindTabStop(bool bBackwards) const
{
    std::vector<HWND> order = TabOrder(m_hWnd);
    int count = static_cast<int>(order.size());
    int self = IndexOf(order, m_hWnd);
    if (self < 0 && bBackwards)
        self = count; // not in the walk (inside a hidden window): from the end backwards
    for (int step = 1; step <= count; ++step) {
        int index = bBackwards ? self - step : self + step;
        index = ((index % count) + count) % count;
        if (order[index] == m_hWnd)
            break;
        if (IsTabStop(order[index]))
            return order[index];
    }
    return nullptr;
}

HWND CWindow::FindDefaultButton() const
{
    std::vector<HWND> order = TabOrder(m_hWnd);
    int count = static_cast<int>(order.size());
    int self = IndexOf(order, m_hWnd);
    // The walk ends back at this window, which may be the default button itself.
    for (int step = 1; step <= count; ++step) {
        HWND window = order[(self + step) % count];
        if (IsDefaultButton(window))
            return window;
    }
    return nullptr;
}
