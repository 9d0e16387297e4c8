// CWindow: the dispatcher, the default handlers and the hover protocol.
#include "engine/app/Window.h"

#include <vector>

namespace {

// Shift as the Tab traversal last saw it: one flag for all windows of the process.
bool g_bShiftHeld = false;

// Button messages 0x201..0x209 and the kinds OnMouseButton receives for them.
constexpr UINT kButtonMessages[] = {
    WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONUP,
    WM_MBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK,
};

// The kind is the index in kButtonMessages, not the distance from 0x201: WM_RBUTTONDOWN is 0x204
// but gives kind 6, because the table lists the middle button before the right one. OnMouseButton
// indexes the same table to get the message back, so reordering it changes the kinds that handlers
// receive.
int ButtonKind(UINT message)
{
    for (int kind = 0; kind < 9; ++kind) {
        if (kButtonMessages[kind] == message)
            return kind;
    }
    return -1;
}

// The halves come back unsigned: 0x00200010 gives 16 low and 32 high, and a packed -1 reads as
// 65535.
int Word(std::uintptr_t value, bool high)
{
    return high ? HIWORD(value) : LOWORD(value);
}

// Enter sends the default push button's parent this command.
constexpr WPARAM kDefaultButtonCommand = 2;

} // namespace

// With bCallDefault false the answer is 0 and Default never sees the message. Branches that return
// an On handler's result do not consult the flag.
LRESULT CWindow::Unhandled(UINT message, WPARAM wParam, LPARAM lParam, bool bCallDefault)
{
    return bCallDefault ? Default(message, wParam, lParam) : 0;
}

// Entering runs OnMouseEnter and then marks the pointer as over the window's own area. Otherwise,
// while m_bOwnArea is false, the pointer may have come back from a child, so the children are told
// that it left them.
void CWindow::TrackHover(bool bEnter)
{
    if (bEnter) {
        OnMouseEnter();
        m_bOwnArea = true;
    } else if (!m_bOwnArea) {
        BroadcastToChildren(WM_MOUSELEFT, 0, 0);
    }
}

// Unpacks each message and passes it to a virtual handler, whose base version mostly packs it
// again for Default. Messages that a control sends to its parent are also reflected to the
// control's own wrapper, found with FromHandle, so a control class can handle them itself.
LRESULT CWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, bool bCallDefault)
{
    const auto l = static_cast<std::uintptr_t>(lParam);
    switch (message) {
    case WM_CREATE:
        return OnCreate(reinterpret_cast<CREATESTRUCTA*>(lParam));
    case WM_DESTROY:
        return OnDestroy();
    case WM_MOVE:
        // The refresh must come first, since OnMove is given the corner stored in m_rcClient and
        // not the one in lParam.
        RefreshRects();
        return OnMove(m_rcClient.left, m_rcClient.top);
    case WM_SIZE:
        RefreshRects();
        return OnSize(static_cast<UINT>(wParam), Word(l, false), Word(l, true));
    case WM_PAINT:
        return OnPaint(wParam);
    case WM_CLOSE:
        return OnClose();
    case WM_ERASEBKGND:
        return OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (CWindow* control = item ? FromHandle(item->hwndItem) : nullptr) {
            // A nonzero result means the control drew itself; the base OnDrawItem returns 0, which
            // lets the message go on to Unhandled.
            if (LRESULT result = control->OnDrawItem(item))
                return result;
        }
        return Unhandled(message, wParam, lParam, bCallDefault);
    }
    case WM_WINDOWPOSCHANGED:
        RefreshRects();
        return OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam));
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        bool handled = false;
        // This window is asked first, then the sender's wrapper, then Default. Only the handled
        // flag ends the chain, so a handler may return 0 as a real answer.
        LRESULT result = OnNotify(wParam, header, handled);
        if (handled)
            return result;
        if (CWindow* sender = header ? FromHandle(header->hwndFrom) : nullptr) {
            result = sender->OnReflectedNotify(header, handled);
            if (handled)
                return result;
        }
        return Default(message, wParam, lParam);
    }
    case WM_NCCALCSIZE: {
        // With wParam 1 the first rectangle is the proposed window rectangle; what the
        // handler leaves in it is the client area.
        auto* params = wParam == 1 && lParam ? reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam) : nullptr;
        // Saved before the handler runs, because OnNcCalcSize overwrites this rectangle with the
        // client area.
        if (params)
            m_rcWindow = params->rgrc[0];
        LRESULT result = OnNcCalcSize(wParam, lParam);
        if (params) {
            // Only the size is kept, with the origin at 0,0: if the handler leaves 14,30 to
            // 206,106, the client area becomes 192 by 76.
            const CRect proposed(params->rgrc[0]);
            m_rcClient = CRect::BySize(0, 0, proposed.Width(), proposed.Height());
        }
        return result;
    }
    case WM_NCHITTEST:
        return OnNcHitTest(Word(l, false), Word(l, true));
    case WM_NCMOUSEMOVE:
        // A move over the frame counts as entering too, with no test against the client size.
        TrackHover(!m_bMouseInside);
        return Unhandled(message, wParam, lParam, bCallDefault);
    case WM_KEYDOWN:
        if (wParam == VK_TAB) {
            // Tab is consumed even when there is no window to move to, so OnKeyDown never receives
            // it from here.
            if (HWND next = FindTabStop(g_bShiftHeld))
                SetFocus(next);
            return 0;
        }
        if (wParam == VK_SHIFT)
            g_bShiftHeld = true;
        return OnKeyDown(static_cast<UINT>(wParam), lParam);
    case WM_KEYUP:
        if (wParam == VK_TAB)
            return 0;
        // The release of Shift ends here, although its press is also passed to OnKeyDown.
        if (wParam == VK_SHIFT) {
            g_bShiftHeld = false;
            return 0;
        }
        return OnKeyUp(static_cast<UINT>(wParam), lParam);
    case WM_CHAR:
        OnChar(static_cast<UINT>(wParam), lParam);
        return 0;
    case WM_SYSCHAR:
        OnSysChar(static_cast<UINT>(wParam), lParam);
        return 0;
    case WM_COMMAND: {
        auto control = reinterpret_cast<HWND>(lParam);
        // The control's wrapper hears of the command before this window does, and its handler
        // returns nothing, so it cannot stop OnCommand.
        if (CWindow* wrapper = FromHandle(control))
            wrapper->OnReflectedCommand(HIWORD(wParam), wParam);
        return OnCommand(HIWORD(wParam), LOWORD(wParam), control);
    }
    case WM_SYSCOMMAND:
        return OnSysCommand(wParam, lParam);
    case WM_TIMER:
        // Once the pointer is outside the window no mouse move need arrive, so the timer compares
        // the cursor with the window's screen rectangle. OnTimer still receives this tick, so an
        // override must expect HOVER_TIMER among its ids.
        if (wParam == HOVER_TIMER) {
            POINT cursor{};
            RECT screen{};
            GetCursorPos(&cursor);
            ::GetWindowRect(m_hWnd, &screen);
            if (!PtInRect(&screen, cursor))
                OnMouseLeave();
        }
        return OnTimer(wParam, lParam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        // The parent receives this message, but the control named in lParam chooses the colors;
        // without a wrapper Default answers.
        CWindow* control = FromHandle(reinterpret_cast<HWND>(lParam));
        if (!control)
            return Default(message, wParam, lParam);
        auto dc = reinterpret_cast<HDC>(wParam);
        return message == WM_CTLCOLOREDIT ? control->OnReflectedCtlColorEdit(dc)
                                          : control->OnReflectedCtlColorStatic(dc);
    }
    case WM_MOUSEMOVE: {
        int x = Word(l, false);
        int y = Word(l, true);
        // The client area with its right and bottom edges (words are never negative).
        TrackHover(!m_bMouseInside && x <= m_rcClient.Width() && y <= m_rcClient.Height());
        return OnMouseMove(x, y, static_cast<UINT>(wParam));
    }
    case WM_MOUSELEFT:
        // The test stops the broadcast at windows the pointer has already left, and keeps
        // OnMouseLeave from running twice for one visit.
        if (m_bMouseInside)
            OnMouseLeave();
        return 1;
    case WM_MOUSEINCHILD:
        // Sent by a child's OnMouseEnter. If this window was outside, its own OnMouseEnter tells
        // its parent in turn, so the news climbs until it meets an ancestor that is already inside
        // or has no parent.
        if (!m_bMouseInside)
            OnMouseEnter();
        m_bOwnArea = false;
        return 1;
    default:
        break;
    }
    int kind = ButtonKind(message);
    if (kind >= 0)
        return OnMouseButton(kind, Word(l, false), Word(l, true), static_cast<UINT>(wParam));
    return Unhandled(message, wParam, lParam, bCallDefault);
}

// --- default handlers ------------------------------------------------------------

LRESULT CWindow::OnDrawItem(DRAWITEMSTRUCT*)
{
    return 0;
}

LRESULT CWindow::Reserved()
{
    return 0;
}

LRESULT CWindow::OnClose()
{
    return Default(WM_CLOSE, 0, 0);
}

LRESULT CWindow::OnCreate(CREATESTRUCTA* pCreate)
{
    return Default(WM_CREATE, 0, reinterpret_cast<LPARAM>(pCreate));
}

LRESULT CWindow::OnDestroy()
{
    return Default(WM_DESTROY, 0, 0);
}

LRESULT CWindow::OnPaint(WPARAM wParam)
{
    return Default(WM_PAINT, wParam, 0);
}

LRESULT CWindow::OnEraseBkgnd(HDC hDC)
{
    return Default(WM_ERASEBKGND, reinterpret_cast<WPARAM>(hDC), 0);
}

LRESULT CWindow::OnSize(UINT nType, int iWidth, int iHeight)
{
    // The WORD casts keep each value in its own half: 800 by 600 packs to 0x02580320, and a
    // negative width cannot spill into the height.
    return Default(WM_SIZE, nType, MAKELPARAM(static_cast<WORD>(iWidth), static_cast<WORD>(iHeight)));
}

LRESULT CWindow::OnMove(int iLeft, int iTop)
{
    return Default(WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(iLeft), static_cast<WORD>(iTop)));
}

LRESULT CWindow::OnTimer(UINT_PTR nId, LPARAM lParam)
{
    return Default(WM_TIMER, nId, lParam);
}

LRESULT CWindow::OnReflectedNotify(NMHDR*, bool&)
{
    // The flag is left alone, so the dispatcher carries on to Default.
    return 0;
}

LRESULT CWindow::OnNotify(WPARAM, NMHDR*, bool&)
{
    return 0;
}

LRESULT CWindow::OnKeyDown(UINT nKey, LPARAM lParam)
{
    return Default(WM_KEYDOWN, nKey, lParam);
}

LRESULT CWindow::OnKeyUp(UINT nKey, LPARAM lParam)
{
    // Enter presses the default button on release, not on key down. The parent's WindowProc
    // unpacks the command as id 2 and code 0 whatever the button's own id is, so a handler must
    // tell buttons apart by hControl. Default still gets the key afterwards.
    if (nKey == static_cast<UINT>(VK_RETURN)) {
        if (HWND button = FindDefaultButton()) {
            if (HWND parent = GetParent(button))
                SendMessageA(parent, WM_COMMAND, kDefaultButtonCommand, reinterpret_cast<LPARAM>(button));
        }
    }
    return Default(WM_KEYUP, nKey, lParam);
}

LRESULT CWindow::OnCommand(UINT nCode, UINT nId, HWND hControl)
{
    // The id belongs in the low word and the code in the high word, the reverse of the parameter
    // order.
    return Default(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(nId), static_cast<WORD>(nCode)),
                   reinterpret_cast<LPARAM>(hControl));
}

LRESULT CWindow::OnSysCommand(WPARAM wParam, LPARAM lParam)
{
    return Default(WM_SYSCOMMAND, wParam, lParam);
}

void CWindow::OnReflectedCommand(UINT, WPARAM)
{
}

LRESULT CWindow::OnNcCalcSize(WPARAM wParam, LPARAM lParam)
{
    return Default(WM_NCCALCSIZE, wParam, lParam);
}

LRESULT CWindow::OnWindowPosChanged(WINDOWPOS* pPos)
{
    // The system's default processing of this message is what sends WM_SIZE and WM_MOVE, so an
    // override that does not pass it on loses both.
    return Default(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(pPos));
}

LRESULT CWindow::OnMouseMove(int x, int y, UINT nKeys)
{
    return Default(WM_MOUSEMOVE, nKeys, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

LRESULT CWindow::OnMouseButton(int nKind, int x, int y, UINT nKeys)
{
    // Guards the table index for direct callers; WindowProc itself passes only 0 to 8.
    if (nKind < 0 || nKind > 8)
        return 0;
    return Default(kButtonMessages[nKind], nKeys, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

LRESULT CWindow::OnMouseLeave()
{
    // The flags are cleared before the broadcast, so a WM_MOUSELEFT that comes back meanwhile
    // finds the window already left.
    m_bMouseInside = false;
    m_bOwnArea = false;
    // Only a window without a parent started this timer; for the others the call finds nothing to
    // stop.
    KillTimer(m_hWnd, HOVER_TIMER);
    BroadcastToChildren(WM_MOUSELEFT, 0, 0);
    return 0;
}

LRESULT CWindow::OnMouseEnter()
{
    // Set before any message goes out, so handlers that run during the sends already see this
    // window as entered.
    m_bMouseInside = true;
    HWND parent = GetParent(m_hWnd);
    // Only the top of the chain polls the cursor. When it notices the pointer has gone,
    // OnMouseLeave spreads that down through the children.
    if (!parent) {
        SetTimer(m_hWnd, HOVER_TIMER, HOVER_TIMER_PERIOD, nullptr);
        return 0;
    }
    // The handles are collected first because a sibling's handler may destroy or reorder windows,
    // which would break a walk with GW_HWNDNEXT. IsWindow then skips those already gone.
    std::vector<HWND> siblings;
    for (HWND sibling = GetWindow(parent, GW_CHILD); sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        if (sibling != m_hWnd)
            siblings.push_back(sibling);
    }
    for (HWND sibling : siblings) {
        if (IsWindow(sibling))
            SendMessageA(sibling, WM_MOUSELEFT, 0, 0);
    }
    SendMessageA(parent, WM_MOUSEINCHILD, 0, 0);
    return 0;
}

LRESULT CWindow::OnReflectedCtlColorEdit(HDC hDC)
{
    // Runs on the control, so m_hWnd serves both as the window and as the control handle in
    // lParam. The result is the background brush that the parent returns to the system.
    return DefWindowProcA(m_hWnd, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(hDC), reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT CWindow::OnReflectedCtlColorStatic(HDC hDC)
{
    return DefWindowProcA(m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hDC), reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT CWindow::OnChar(UINT nChar, LPARAM lParam)
{
    return Default(WM_CHAR, nChar, lParam);
}

void CWindow::OnSysChar(UINT, LPARAM)
{
}

LRESULT CWindow::OnNcHitTest(int x, int y)
{
    return Default(WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}
