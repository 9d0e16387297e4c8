// The Win32 stand-in's windows on SDL's offscreen driver: creation, painting, regions,
// composition of child windows, input routing and dragging.
#include "WindowTestSupport.h"

#include <algorithm>

namespace {

// Windows of this style have no border or caption, so client and window sizes agree, and they
// start hidden unless WS_VISIBLE is added. WS_CLIPCHILDREN keeps drawing in the parent off its
// children.
constexpr DWORD kMainStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// The buffer starts with a value that none of the tests expects, so a pixel left unwritten shows
// up as a wrong colour. The top byte is not cleared, so callers mask with 0xFFFFFF before they
// compare.
std::vector<std::uint32_t> ReadImage(HWND window, int w, int h)
{
    std::vector<std::uint32_t> image(static_cast<std::size_t>(w) * h, 0xDEADBEEF);
    EXPECT_TRUE(Win32ReadWindowImage(window, image.data(), w, h, w * 4));
    return image;
}

// Draws straight into the window outside any WM_PAINT. The brush is passed to FillRect and not
// selected into the DC, so it can be deleted before the DC is released.
void Fill(HWND window, const RECT& rect, COLORREF colour)
{
    HDC dc = GetDC(window);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

TEST_F(WindowTest, CreationSendsTheStartMessagesAndKeepsGeometry)
{
    int marker = 0;
    void* createParam = nullptr;
    // Only records the pointer; returning false lets the creation messages take their normal
    // course.
    TestWindows::Handler() = [&](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
        if (m == WM_CREATE)
            createParam = reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams;
        return false;
    };
    HWND window = Create(kMainStyle, 30, 40, 200, 100, nullptr, WS_EX_TOPMOST, &marker);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(Win32VideoDriver(), "offscreen");
    std::vector<UINT> expected = {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
    EXPECT_EQ(TestWindows::Messages(window), expected);
    EXPECT_EQ(createParam, &marker);
    // Entry 3 is WM_SIZE in the sequence checked above; it carries the client width in the low
    // word and the height in the high word.
    EXPECT_EQ(TestWindows::Log()[3].lParam, MAKELPARAM(200, 100));

    RECT r;
    ASSERT_TRUE(GetWindowRect(window, &r));
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    // Right and bottom are exclusive edges: 30 + 200 and 40 + 100.
    EXPECT_EQ(r.right, 230);
    EXPECT_EQ(r.bottom, 140);
    ASSERT_TRUE(GetClientRect(window, &r));
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 100);
    EXPECT_TRUE(GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)), kMainStyle);
    EXPECT_FALSE(IsWindowVisible(window));

    // A pointer-sized user value survives, and the id slot takes the handle's value.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&marker));
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&marker));
    SetWindowLongPtrA(window, GWLP_ID, reinterpret_cast<LONG_PTR>(window));
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_ID), reinterpret_cast<LONG_PTR>(window));
    char text[16];
    EXPECT_EQ(GetWindowTextA(window, text, sizeof text), 4);
    EXPECT_STREQ(text, "test");
    EXPECT_EQ(GetWindowTextLengthA(window), 4);

    // The window's origin is (30, 40), so screen point (35, 45) becomes (5, 5).
    POINT p{35, 45};
    ASSERT_TRUE(ScreenToClient(window, &p));
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 5);
    RECT desktop;
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desktop));
    EXPECT_GT(desktop.right - desktop.left, 0);
    EXPECT_FALSE(DestroyWindow(GetDesktopWindow()));
}

TEST_F(WindowTest, ClassesRegisterOnceAndUnregisterWhenUnused)
{
    WNDCLASSEXA info{};
    ASSERT_TRUE(GetClassInfoExA(nullptr, "win32testwindow", &info)) << "class names ignore case";
    EXPECT_EQ(info.style, static_cast<UINT>(CS_OWNDC));
    WNDCLASSEXA again = info;
    // Only the name decides whether a class exists already, so a different style does not make
    // this a new one.
    again.style = 0;
    EXPECT_EQ(RegisterClassExA(&again), 0) << "a second registration is refused";
    HWND window = Create(kMainStyle, 0, 0, 10, 10);
    // A class cannot be removed while a window of it exists; the same call succeeds once the
    // window is destroyed.
    EXPECT_FALSE(UnregisterClassA("Win32TestWindow", nullptr));
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassA("Win32TestWindow", nullptr));
    EXPECT_FALSE(GetClassInfoExA(nullptr, "Win32TestWindow", &info));
    EXPECT_EQ(CreateWindowExA(0, "Win32TestWindow", "", kMainStyle, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", kMainStyle, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
}

// The two messages refuse in different ways: WM_NCCREATE with FALSE, WM_CREATE with -1. In both
// cases the caller must get a null handle.
TEST_F(WindowTest, FailedCreationsLeaveNoWindow)
{
    struct Case {
        UINT refuse;
        LRESULT answer;
    } cases[] = {{WM_NCCREATE, FALSE}, {WM_CREATE, -1}};
    for (const Case& c : cases) {
        TestWindows::Handler() = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
            if (m != c.refuse)
                return false;
            *r = c.answer;
            return true;
        };
        EXPECT_EQ(Create(kMainStyle, 0, 0, 10, 10), nullptr) << c.refuse;
    }
    // The last handler still refuses WM_CREATE, so it has to go before the next check; otherwise
    // that creation would fail for the wrong reason.
    TestWindows::Handler() = nullptr;
    EXPECT_EQ(Create(WS_CHILD, 0, 0, 10, 10, reinterpret_cast<HWND>(0x1234)), nullptr) << "a child needs a parent";
}

TEST_F(WindowTest, ShowingPaintsThroughTheQueueUntilValidated)
{
    HWND window = Create(kMainStyle, 0, 0, 64, 32);
    ShowWindow(window, SW_SHOWNORMAL);
    EXPECT_TRUE(IsWindowVisible(window));
    // These are found in the log before the queue has been read, so ShowWindow sends them
    // directly, while WM_PAINT waits for Drain.
    EXPECT_TRUE(TestWindows::Received(window, WM_SHOWWINDOW));
    EXPECT_TRUE(TestWindows::Received(window, WM_WINDOWPOSCHANGED));
    RECT painted{};
    int paints = 0;
    TestWindows::Handler() = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_PAINT)
            return false;
        PAINTSTRUCT ps;
        // BeginPaint validates the update region, which stops further WM_PAINT messages, and
        // limits drawing to that region. That is why the clip box equals rcPaint.
        HDC dc = BeginPaint(w, &ps);
        EXPECT_NE(dc, nullptr);
        painted = ps.rcPaint;
        RECT box;
        EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
        EXPECT_TRUE(EqualRect(&box, &ps.rcPaint));
        EndPaint(w, &ps);
        ++paints;
        *r = 0;
        return true;
    };
    Drain();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(painted.right, 64);
    EXPECT_EQ(painted.bottom, 32);
    // Only the invalidated part may come back as rcPaint, not the whole client area.
    RECT part{5, 6, 10, 12};
    InvalidateRect(window, &part, FALSE);
    Drain();
    EXPECT_EQ(paints, 2);
    EXPECT_TRUE(EqualRect(&painted, &part));
    Drain();
    EXPECT_EQ(paints, 2) << "a validated window is not painted again";
    // Hidden windows keep their update region but are not painted.
    ShowWindow(window, SW_HIDE);
    InvalidateRect(window, nullptr, FALSE);
    Drain();
    EXPECT_EQ(paints, 2);
}

TEST_F(WindowTest, ChildWindowsAreCompositedClippedToTheirRegions)
{
    HWND main = Create(kMainStyle | WS_VISIBLE, 0, 0, 40, 30);
    Fill(main, RECT{0, 0, 40, 30}, RGB(255, 0, 0));
    HWND view = Create(WS_CHILD | WS_VISIBLE, 10, 5, 20, 20, main);
    ASSERT_NE(view, nullptr);
    // The view is shaped to its left half, like a mask smaller than the window.
    ASSERT_NE(SetWindowRgn(view, CreateRectRgn(0, 0, 10, 20), FALSE), 0);
    std::vector<std::uint32_t> frame(20 * 20, 0x000000FF); // blue, BGRA
    ASSERT_TRUE(Win32PresentToWindow(view, frame.data(), 20, 20, 20 * 4));
    auto image = ReadImage(main, 40, 30);
    // Captures image by reference, so after each new ReadImage the same lambda reads the fresh
    // picture.
    auto at = [&](int x, int y) { return image[static_cast<std::size_t>(y) * 40 + x] & 0xFFFFFF; };
    // The view covers x 10 to 29 and y 5 to 24 of the parent, and its region keeps only x 10 to
    // 19. So (12, 8) is inside, (22, 8) is cut off by the region, (5, 8) lies left of the view and
    // (12, 26) below it.
    EXPECT_EQ(at(12, 8), 0x0000FFu) << "inside the view's region";
    EXPECT_EQ(at(22, 8), 0xFF0000u) << "the view's cut-off part shows the parent";
    EXPECT_EQ(at(5, 8), 0xFF0000u);
    EXPECT_EQ(at(12, 26), 0xFF0000u);
    // Drawing into the parent under the view does not cover it.
    Fill(main, RECT{0, 0, 40, 30}, RGB(0, 255, 0));
    image = ReadImage(main, 40, 30);
    // The blue frame was presented only once, so it must have been kept apart from the parent's
    // pixels to survive this fill.
    EXPECT_EQ(at(12, 8), 0x0000FFu);
    EXPECT_EQ(at(22, 8), 0x00FF00u);
    // Hiding the view uncovers the parent.
    ShowWindow(view, SW_HIDE);
    image = ReadImage(main, 40, 30);
    EXPECT_EQ(at(12, 8), 0x00FF00u);
    // GetWindowRgn copies into a region that must already exist and stays the caller's to delete.
    // The region given to SetWindowRgn above belongs to the window from then on, so it is not
    // deleted here.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(view, copy), SIMPLEREGION);
    RECT box;
    GetRgnBox(copy, &box);
    EXPECT_EQ(box.right, 10);
    DeleteObject(copy);
    // A row of 20 pixels needs 80 bytes, far more than the 4 given.
    EXPECT_FALSE(Win32PresentToWindow(view, frame.data(), 20, 20, 4)) << "a pitch shorter than a row is refused";
    // Through the hook the Direct3D stand-in calls: the frame shows again.
    ShowWindow(view, SW_SHOW);
    std::fill(frame.begin(), frame.end(), 0x00FFFFFFu);
    Win32PresentHook(view, frame.data(), 20, 20, 20 * 4, nullptr);
    image = ReadImage(main, 40, 30);
    EXPECT_EQ(at(12, 8), 0xFFFFFFu);
}

TEST_F(WindowTest, ClipBoxIsEmptyWhileMinimisedOrHidden)
{
    HWND main = Create(kMainStyle | WS_VISIBLE, 0, 0, 100, 80);
    HWND view = Create(WS_CHILD | WS_VISIBLE, 90, 10, 30, 20, main);
    // One DC is held through all the changes below, so its clip box has to follow the state of the
    // window and its parent.
    HDC dc = GetDC(view);
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
    // The view starts at x = 90 in a parent 100 wide, which leaves 10 of its 30 columns. Its 20
    // rows fit, since they end at 30 of 80.
    EXPECT_EQ(box.right, 10) << "clipped by the parent's edge";
    EXPECT_EQ(box.bottom, 20);
    bool sawMinimisedSize = false;
    TestWindows::Handler() = [&](HWND w, UINT m, WPARAM wp, LPARAM, LRESULT*) {
        if (w == main && m == WM_SIZE && wp == SIZE_MINIMIZED)
            sawMinimisedSize = true;
        // Must be false: WM_SIZE comes from the default processing of WM_WINDOWPOSCHANGED, so
        // claiming that message would suppress it.
        return false;
    };
    ShowWindow(main, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(main));
    EXPECT_TRUE(sawMinimisedSize) << "WM_WINDOWPOSCHANGED's default processing reports the minimised size";
    EXPECT_EQ(GetClipBox(dc, &box), NULLREGION);
    Drain();
    // The queue was not drained before the window was minimised, so the view's first paint is
    // still outstanding and has to be held back until the restore.
    EXPECT_FALSE(TestWindows::Received(view, WM_PAINT)) << "nothing is painted while minimised";
    ShowWindow(main, SW_RESTORE);
    EXPECT_FALSE(IsIconic(main));
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    Drain();
    EXPECT_TRUE(TestWindows::Received(view, WM_PAINT)) << "restoring repaints the view";
    ShowWindow(view, SW_HIDE);
    EXPECT_EQ(GetClipBox(dc, &box), NULLREGION);
    ReleaseDC(view, dc);
}

TEST_F(WindowTest, MouseInputFollowsHitTestsRegionsAndCapture)
{
    HWND main = Create(kMainStyle | WS_VISIBLE, 30, 40, 200, 100);
    HWND child = Create(WS_CHILD | WS_VISIBLE, 150, 50, 40, 40, main);
    LPARAM lastHitTest = 0;
    TestWindows::Handler() = [&](HWND w, UINT m, WPARAM, LPARAM lp, LRESULT* r) {
        // Hit tests for the child are left to default processing, so they do not change
        // lastHitTest either.
        if (m != WM_NCHITTEST || w != main)
            return false;
        // The coordinates are screen ones and main starts at x = 30, so its first 100 columns
        // count as client area and the rest as caption.
        lastHitTest = lp;
        *r = GET_X_LPARAM(lp) - 30 < 100 ? HTCLIENT : HTCAPTION;
        return true;
    };
    Drain();
    // Moves are pushed in main's client coordinates. At x = 120 the hit test says caption, so the
    // message is a non-client one with screen coordinates: 120 + 30 and 20 + 40. The point (160,
    // 60) is over the child at (150, 50), which gets its own (10, 10).
    struct Case {
        int x, y;
        HWND window;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } cases[] = {
        {50, 20, main, WM_MOUSEMOVE, 0, MAKELPARAM(50, 20)},
        {120, 20, main, WM_NCMOUSEMOVE, static_cast<WPARAM>(HTCAPTION), MAKELPARAM(150, 60)},
        {160, 60, child, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Win32PushMouseMove(main, c.x, c.y));
        std::vector<MSG> got = Drain();
        // Picks out the move, as other kinds of message may be in the queue too.
        auto it = std::find_if(got.begin(), got.end(), [&](const MSG& m) {
            return m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE;
        });
        ASSERT_NE(it, got.end()) << c.x << "," << c.y;
        EXPECT_EQ(it->hwnd, c.window);
        EXPECT_EQ(it->message, c.message);
        EXPECT_EQ(it->wParam, c.wParam);
        EXPECT_EQ(it->lParam, c.lParam);
    }
    // This is the point of the second case, as the third was tested against the child.
    EXPECT_EQ(lastHitTest, MAKELPARAM(150, 60)) << "WM_NCHITTEST gets screen coordinates";

    // Outside the window's region the window takes no input.
    SetWindowRgn(main, CreateRectRgn(10, 0, 200, 100), FALSE);
    Win32PushMouseMove(main, 5, 5);
    for (const MSG& m : Drain())
        EXPECT_NE(m.message, WM_MOUSEMOVE);
    // A captured window gets every move, in its own client coordinates.
    SetCapture(child);
    // The same point that was just ignored for lying outside the region now arrives, because of
    // the capture.
    Win32PushMouseMove(main, 5, 5);
    std::vector<MSG> got = Drain();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().hwnd, child);
    // Relative to the child the point is 5 - 150 and 5 - 50. Negative values are packed as 16-bit
    // words, so they must be read back with GET_X_LPARAM, which restores the sign.
    EXPECT_EQ(got.back().lParam, MAKELPARAM(static_cast<WORD>(-145), static_cast<WORD>(-45)));
    EXPECT_EQ(GET_X_LPARAM(got.back().lParam), -145);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);

    // Buttons: a press in the client area, with the button flag on later moves.
    Win32PushMouseButton(main, 50, 20, 0, TRUE, 1);
    Win32PushMouseMove(main, 51, 20);
    got = Drain();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(got[1].message, WM_MOUSEMOVE);
    EXPECT_TRUE(got[1].wParam & MK_LBUTTON);
    Win32PushMouseButton(main, 51, 20, 0, FALSE, 1);
    got = Drain();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].message, WM_LBUTTONUP);
}

TEST_F(WindowTest, TrackedWindowsHearWhenTheCursorLeaves)
{
    HWND main = Create(kMainStyle | WS_VISIBLE, 0, 0, 100, 100);
    HWND child = Create(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, main);
    Drain();
    // The cursor has to be over the child before tracking starts, since a request for a window the
    // cursor is not in leads to WM_MOUSELEAVE straight away.
    Win32PushMouseMove(main, 15, 15);
    Drain();
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, child, 0};
    ASSERT_TRUE(TrackMouseEvent(&track));
    Win32PushMouseMove(main, 20, 20);
    EXPECT_FALSE(TestWindows::Received(child, WM_MOUSELEAVE));
    Drain();
    EXPECT_FALSE(TestWindows::Received(child, WM_MOUSELEAVE)) << "still inside";
    // The child ends at 30 in both directions, so this is the first move that leaves it.
    Win32PushMouseMove(main, 60, 60);
    Drain();
    EXPECT_TRUE(TestWindows::Received(child, WM_MOUSELEAVE));
    POINT cursor;
    ASSERT_TRUE(GetCursorPos(&cursor));
    // Main sits at the screen origin, so client and screen coordinates are the same here.
    EXPECT_EQ(cursor.x, 60);
    EXPECT_EQ(cursor.y, 60);
}

TEST_F(WindowTest, CaptionHitTestDragsTheWindow)
{
    HWND main = Create(kMainStyle | WS_VISIBLE, 100, 100, 200, 100);
    // Declares the whole window to be caption, so a press anywhere on it starts a drag.
    TestWindows::Handler() = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_NCHITTEST || w != main)
            return false;
        *r = HTCAPTION;
        return true;
    };
    Drain();
    Win32PushMouseMove(main, 20, 20);
    Win32PushMouseButton(main, 20, 20, 0, TRUE, 1);
    std::vector<MSG> got = Drain();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().message, WM_NCLBUTTONDOWN);
    EXPECT_EQ(got.back().wParam, static_cast<WPARAM>(HTCAPTION));
    // Clears the log so that the messages checked below can only come from the drag.
    TestWindows::Log().clear();
    Win32PushMouseMove(main, 30, 25);
    Drain();
    RECT r;
    GetWindowRect(main, &r);
    // The cursor went from (20, 20) to (30, 25), so the window moves by the same 10 and 5 from
    // (100, 100).
    EXPECT_EQ(r.left, 110);
    EXPECT_EQ(r.top, 105);
    EXPECT_TRUE(TestWindows::Received(main, WM_WINDOWPOSCHANGED));
    EXPECT_TRUE(TestWindows::Received(main, WM_MOVE));
    Win32PushMouseButton(main, 30, 25, 0, FALSE, 1);
    Drain();
    Win32PushMouseMove(main, 60, 60);
    Drain();
    GetWindowRect(main, &r);
    EXPECT_EQ(r.left, 110) << "the drag ends with the button";
}

TEST_F(WindowTest, KeysGoToTheFocusAndTranslateToCharacters)
{
    HWND main = Create(kMainStyle | WS_VISIBLE, 0, 0, 50, 50);
    HWND child = Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 10, 10, main);
    // SetFocus returns the window that had the focus before, and there was none.
    EXPECT_EQ(SetFocus(child), nullptr);
    EXPECT_TRUE(TestWindows::Received(child, WM_SETFOCUS));
    EXPECT_EQ(GetFocus(), child);
    Drain();
    // The key is pushed at main, yet must reach the child, which has the focus.
    ASSERT_TRUE(Win32PushKey(main, 'A', TRUE));
    std::vector<MSG> got;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        got.push_back(m);
        // Posts WM_CHAR for a key press, which this same loop then fetches; one pushed key
        // therefore gives two entries.
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].hwnd, child);
    EXPECT_EQ(got[0].message, WM_KEYDOWN);
    EXPECT_EQ(got[0].wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(got[1].message, WM_CHAR);
    // Lower case, since Shift is not down: the key message carries the key code 'A', the character
    // message the typed letter.
    EXPECT_EQ(got[1].wParam, static_cast<WPARAM>('a'));
    Win32PushKey(main, VK_SHIFT, TRUE);
    Drain();
    // A key that is down sets the top bit, which makes the result negative. The state changes as
    // key messages are taken from the queue, so Drain has to come first.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    Win32PushKey(main, VK_SHIFT, FALSE);
    Win32PushKey(main, VK_TAB, FALSE);
    got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].message, WM_KEYUP);
    EXPECT_EQ(got[1].wParam, static_cast<WPARAM>(VK_TAB));
    // Bit 31 of lParam is set when a key is released.
    EXPECT_TRUE(got[1].lParam & static_cast<LPARAM>(0x80000000u));
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
}

TEST_F(WindowTest, DestructionNotifiesParentThenChildrenAndDropsMessages)
{
    HWND main = Create(kMainStyle | WS_VISIBLE, 0, 0, 50, 50);
    HWND a = Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, main);
    HWND b = Create(WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, main);
    EXPECT_EQ(GetTopWindow(main), b) << "the newest child is on top";
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), nullptr);
    // Only the stacking order changes: the two flags make the zero position and size be ignored.
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetTopWindow(main), a);
    EXPECT_EQ(GetParent(a), main);
    EXPECT_TRUE(IsChild(main, a));
    // Left in the queue on purpose of the last check: destroying main must remove it.
    PostMessageA(main, WM_USER, 1, 2);
    TestWindows::Log().clear();
    SendMessageA(main, WM_CLOSE, 0, 0); // default processing destroys
    std::vector<UINT> order;
    std::vector<HWND> windows;
    for (const LoggedMessage& m : TestWindows::Log()) {
        if (m.message == WM_DESTROY) {
            windows.push_back(m.window);
        }
    }
    ASSERT_EQ(windows.size(), 3u);
    // The parent hears WM_DESTROY before its children, so it heads the three entries.
    EXPECT_EQ(windows[0], main);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(DestroyWindow(main)) << "no window is destroyed twice";
    EXPECT_FALSE(PostMessageA(main, WM_USER, 0, 0));
    for (const MSG& m : Drain())
        EXPECT_NE(m.message, WM_USER) << "messages of a destroyed window are dropped";
    m_windows.clear();
}

TEST_F(WindowTest, SetWindowPosMovesResizesAndReportsThroughDefaultProcessing)
{
    HWND main = Create(kMainStyle | WS_VISIBLE, 0, 0, 50, 50);
    TestWindows::Log().clear();
    // SWP_NOZORDER makes the null second argument be ignored.
    ASSERT_TRUE(SetWindowPos(main, nullptr, 20, 30, 60, 40, SWP_NOZORDER));
    RECT r;
    GetWindowRect(main, &r);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.bottom, 70);
    std::vector<UINT> expected = {WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE};
    // WM_WINDOWPOSCHANGED comes first because its default processing sends the other two.
    EXPECT_EQ(TestWindows::Messages(main), expected);
    EXPECT_EQ(TestWindows::Log()[1].lParam, MAKELPARAM(60, 40));
    // The drawing store follows the size.
    Fill(main, RECT{0, 0, 60, 40}, RGB(1, 2, 3));
    auto image = ReadImage(main, 60, 40);
    // This is the bottom right pixel, (59, 39), which lies beyond the old width of 50. A COLORREF
    // keeps red in its low byte, while the image has it in the third, so RGB(1, 2, 3) reads back
    // as 0x010203.
    EXPECT_EQ(image[59 + 39 * 60] & 0xFFFFFF, 0x010203u);
}

} // namespace
