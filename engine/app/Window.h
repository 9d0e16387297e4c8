// CWindow: one Win32 window and the dispatch of its messages to virtual handlers.
//
// The wrapper registers its window class on first use, creates the window with a
// pointer back to itself (kept in GWL_USERDATA) and turns every message into a call of
// one of thirty virtual handlers with unpacked arguments; defaults pass the message on
// to DefWindowProcA. It also keeps the window and client rectangles current, tracks
// the mouse entering and leaving (HOVER_TIMER and the private messages WM_MOUSELEFT
// and WM_MOUSEINCHILD instead of TrackMouseEvent), reflects WM_COMMAND, WM_NOTIFY,
// WM_DRAWITEM and the control-colour messages to the control's own wrapper, and moves
// the focus with Tab. Everything runs on the thread that owns the window.
//
// Mouse coordinates reach the handlers as the unsigned low and high words of lParam;
// a handler that needs signed coordinates casts them to short.
#pragma once

#include "engine/app/Rect.h"
#include "engine/core/String.h"
#include "win32/User.h"

class CBitmap;

// The cursor is no longer over you (sent to siblings and children).
constexpr UINT WM_MOUSELEFT = 0x600;
// The cursor is over one of your children (sent to the parent).
constexpr UINT WM_MOUSEINCHILD = 0x601;
// Polls the cursor of a top-level window while the mouse is inside it.
constexpr UINT_PTR HOVER_TIMER = 999;
constexpr UINT HOVER_TIMER_PERIOD = 100;

class CWindow {
public:
    // The kinds OnMouseButton receives.
    enum MouseButton {
        MB_LEFTDOWN = 0,
        MB_LEFTUP = 1,
        MB_LEFTDBLCLK = 2,
        MB_MIDDLEDOWN = 3,
        MB_MIDDLEUP = 4,
        MB_MIDDLEDBLCLK = 5,
        MB_RIGHTDOWN = 6,
        MB_RIGHTUP = 7,
        MB_RIGHTDBLCLK = 8,
    };

    CWindow();
    // Wraps an existing window. A foreign window (say GetDesktopWindow()) is wrapped
    // with bOwnsHandle false and is never destroyed by the wrapper.
    CWindow(HWND hWnd, bool bOwnsHandle);
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // --- virtual operations, in slot order ---------------------------------------
    // 0: WM_DRAWITEM, on the wrapper of the item's window. Non-zero: handled.
    virtual LRESULT OnDrawItem(DRAWITEMSTRUCT* pItem);
    // 1: destroys an owned window that still exists (only the default handlers run
    // then) and unregisters the class it registered or looked up.
    virtual ~CWindow();
    // 2: the dispatcher; bCallDefault decides what unhandled messages get.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam, bool bCallDefault);
    // 3: not called by the framework.
    virtual LRESULT Reserved();
    virtual LRESULT OnClose();                                    // 4
    virtual LRESULT OnCreate(CREATESTRUCTA* pCreate);             // 5
    virtual LRESULT OnDestroy();                                  // 6
    virtual LRESULT OnPaint(WPARAM wParam);                       // 7
    virtual LRESULT OnEraseBkgnd(HDC hDC);                        // 8
    virtual LRESULT OnSize(UINT nType, int iWidth, int iHeight);  // 9
    // 10: left and top of the refreshed client rectangle.
    virtual LRESULT OnMove(int iLeft, int iTop);
    virtual LRESULT OnTimer(UINT_PTR nId, LPARAM lParam);         // 11
    // 12: WM_NOTIFY on the sending control's wrapper; set bHandled to answer.
    virtual LRESULT OnReflectedNotify(NMHDR* pHeader, bool& bHandled);
    // 13: WM_NOTIFY; set bHandled to answer.
    virtual LRESULT OnNotify(WPARAM wParam, NMHDR* pHeader, bool& bHandled);
    virtual LRESULT OnKeyDown(UINT nKey, LPARAM lParam);          // 14: not for Tab
    // 15: not for Tab and Shift. The default clicks the default push button on Enter.
    virtual LRESULT OnKeyUp(UINT nKey, LPARAM lParam);
    virtual LRESULT OnCommand(UINT nCode, UINT nId, HWND hControl);  // 16
    virtual LRESULT OnSysCommand(WPARAM wParam, LPARAM lParam);   // 17
    // 18: WM_COMMAND on the control's wrapper, before the parent's OnCommand.
    virtual void OnReflectedCommand(UINT nCode, WPARAM wParam);
    virtual LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);   // 19
    virtual LRESULT OnWindowPosChanged(WINDOWPOS* pPos);          // 20
    virtual LRESULT OnMouseMove(int x, int y, UINT nKeys);        // 21: after hover tracking
    virtual LRESULT OnMouseButton(int nKind, int x, int y, UINT nKeys);  // 22
    // 23: clears the hover state, kills HOVER_TIMER, tells the children.
    virtual LRESULT OnMouseLeave();
    // 24: sets the hover state; a top-level window starts HOVER_TIMER, a child tells
    // its siblings to leave and its parent that the cursor is in a child.
    virtual LRESULT OnMouseEnter();
    virtual LRESULT OnReflectedCtlColorEdit(HDC hDC);             // 25
    virtual LRESULT OnReflectedCtlColorStatic(HDC hDC);           // 26
    virtual LRESULT OnChar(UINT nChar, LPARAM lParam);            // 27
    virtual void OnSysChar(UINT nChar, LPARAM lParam);            // 28
    virtual LRESULT OnNcHitTest(int x, int y);                    // 29: screen coordinates
    // Derived classes add their virtual operations after these.

    // --- creation and the handle -------------------------------------------------
    // Registers the class when it does not exist yet (an existing class is used
    // unchanged), then creates the window. Null when creation fails, or when this
    // wrapper already holds a live window.
    HWND Create(DWORD dwStyle, DWORD dwExStyle, LPCSTR pszClass, LPCSTR pszTitle, int x, int y, int iWidth,
                int iHeight, HWND hParent, HBRUSH hBackground, HMENU hMenu, HICON hIcon, HCURSOR hCursor,
                HICON hSmallIcon, UINT nClassStyle);
    HWND GetHandle() const { return m_hWnd; }
    bool OwnsHandle() const { return m_bOwnsHandle; }
    // The wrapper of a window created by a CWindow, or null.
    static CWindow* FromHandle(HWND hWnd);

    // --- thin operations on the handle ---------------------------------------------
    BOOL ShowWindow(int nCommand) { return ::ShowWindow(m_hWnd, nCommand); }
    BOOL DestroyWindow() { return ::DestroyWindow(m_hWnd); }
    HDC GetDC() { return ::GetDC(m_hWnd); }
    int ReleaseDC(HDC hDC) { return ::ReleaseDC(m_hWnd, hDC); }
    BOOL ScreenToClient(POINT* pPoint) const { return ::ScreenToClient(m_hWnd, pPoint); }
    BOOL GetWindowRect(RECT* pRect) const { return ::GetWindowRect(m_hWnd, pRect); }
    LONG_PTR SetWindowLong(int nIndex, LONG_PTR value) { return ::SetWindowLongPtrA(m_hWnd, nIndex, value); }

    // The window text, read into the text cache ("" when there is none).
    const CString& GetText();
    // SendMessageA to every direct child, top of the Z order first.
    void BroadcastToChildren(UINT message, WPARAM wParam, LPARAM lParam);
    // Window rectangle from GetWindowRect, client rectangle from GetClientRect.
    void RefreshRects();
    // The next (or, backwards, the previous) enabled WS_TABSTOP window of the tree; null
    // when there is none other than this window.
    HWND FindTabStop(bool bBackwards) const;
    // The first enabled BS_DEFPUSHBUTTON window of the tree after this one, or null.
    HWND FindDefaultButton() const;
    // Cuts the window to the mask's non-white pixels (0xFFFFFF is outside), the mask
    // laid over the window's top-left corner. False (the old region kept) when GDI
    // fails or the mask is not loaded.
    bool SetRegionFromMask(const CBitmap& mask);

    const CRect& ClientRect() const { return m_rcClient; }
    const CRect& WindowRect() const { return m_rcWindow; }
    const WNDCLASSEXA& ClassData() const { return m_wc; }
    bool IsMouseInside() const { return m_bMouseInside; }
    bool IsOverOwnArea() const { return m_bOwnArea; }

protected:
    // DefWindowProcA on this window.
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam) { return ::DefWindowProcA(m_hWnd, message, wParam, lParam); }
    // The procedure of every class registered by CWindow.
    static LRESULT SharedWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    CRect m_rcClient;
    bool m_bOwnsHandle = true;
    WNDCLASSEXA m_wc{};
    HWND m_hWnd = nullptr;
    bool m_bMouseInside = false;
    bool m_bOwnArea = false;
    CString m_strText;
    CRect m_rcWindow;

private:
    LRESULT Unhandled(UINT message, WPARAM wParam, LPARAM lParam, bool bCallDefault);
    // WM_MOUSEMOVE and WM_NCMOUSEMOVE: enter, or tell the children to leave.
    void TrackHover(bool bEnter);

    // The class name the class data points at, kept by the wrapper itself.
    CString m_strClassName;
};
