// CWindow on real (offscreen) windows: dispatch, rectangles, hover, reflection, Tab, lifetime.
#include "engine/app/Window.h"

#include "win32_testinput/TestInput.h"
#include "win32/Win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Drives CWindow with sent messages and injected mouse input on real offscreen windows, and checks
// which handlers run. RecordingWindow writes each recorded call into the fixture's log as window
// name, dot, handler and arguments, such as w.OnTimer(7,99), and then mostly runs the base
// handler. Tests build windows with Top and Child, send a message to one of them and read the log
// through Last and Count, or look at the state that CWindow stores. Call builds the same text for
// recording and for expectations, so the two cannot differ in format.
std::string Call(const std::string& name, std::initializer_list<long long> args)
{
    std::string text = name + "(";
    bool first = true;
    for (long long a : args) {
        text += (first ? "" : ",") + std::to_string(a);
        first = false;
    }
    return text + ")";
}

// Window handles are logged as numbers, so that they fit the argument lists Call takes.
long long H(HWND window)
{
    return static_cast<long long>(reinterpret_cast<std::intptr_t>(window));
}

// Records every handler it overrides (into a log that may outlive it) and then runs
// the default, unless told to answer itself.
class RecordingWindow : public CWindow {
public:
    RecordingWindow(Log* log, std::string name) : m_log(log), m_name(std::move(name)) {}

    LRESULT notifyAnswer = 0;    // non-zero: OnReflectedNotify handles with it
    LRESULT drawItemAnswer = 0;  // OnDrawItem's result
    LRESULT ctlColorAnswer = 0;  // the reflected control-colour handlers' result
    int ncShrink = 0;            // OnNcCalcSize shrinks the first rectangle by this
    CRect rectAtSize;            // the stored window rectangle when OnSize ran
    CRect rectAtPosChanged;      // ... and when OnWindowPosChanged ran

    LRESULT OnCreate(CREATESTRUCTA* pCreate) override
    {
        // Logs 1 when the creation parameter is this very wrapper, and 0 otherwise.
        Add("OnCreate", {pCreate->lpCreateParams == this});
        return CWindow::OnCreate(pCreate);
    }
    LRESULT OnDestroy() override
    {
        Add("OnDestroy", {});
        return CWindow::OnDestroy();
    }
    LRESULT OnClose() override
    {
        Add("OnClose", {});
        // The base handler is not called, so WM_CLOSE leaves the window alive for the checks that
        // follow.
        return 5; // does not destroy
    }
    LRESULT OnPaint(WPARAM wParam) override
    {
        Add("OnPaint", {static_cast<long long>(wParam)});
        return CWindow::OnPaint(wParam);
    }
    LRESULT OnSize(UINT nType, int iWidth, int iHeight) override
    {
        // Copied before the base handler runs, so it shows what CWindow had stored by the time
        // OnSize was called.
        rectAtSize = m_rcWindow;
        Add("OnSize", {nType, iWidth, iHeight});
        return CWindow::OnSize(nType, iWidth, iHeight);
    }
    LRESULT OnMove(int iLeft, int iTop) override
    {
        Add("OnMove", {iLeft, iTop});
        return CWindow::OnMove(iLeft, iTop);
    }
    LRESULT OnTimer(UINT_PTR nId, LPARAM lParam) override
    {
        Add("OnTimer", {static_cast<long long>(nId), lParam});
        return CWindow::OnTimer(nId, lParam);
    }
    LRESULT OnKeyDown(UINT nKey, LPARAM lParam) override
    {
        Add("OnKeyDown", {nKey, lParam});
        return CWindow::OnKeyDown(nKey, lParam);
    }
    LRESULT OnKeyUp(UINT nKey, LPARAM lParam) override
    {
        Add("OnKeyUp", {nKey, lParam});
        return CWindow::OnKeyUp(nKey, lParam);
    }
    LRESULT OnChar(UINT nChar, LPARAM lParam) override
    {
        Add("OnChar", {nChar, lParam});
        return 7; // the dispatcher answers 0 all the same
    }
    void OnSysChar(UINT nChar, LPARAM lParam) override { Add("OnSysChar", {nChar, lParam}); }
    LRESULT OnCommand(UINT nCode, UINT nId, HWND hControl) override
    {
        Add("OnCommand", {nCode, nId, H(hControl)});
        return 11;
    }
    void OnReflectedCommand(UINT nCode, WPARAM wParam) override
    {
        Add("OnReflectedCommand", {nCode, static_cast<long long>(wParam)});
    }
    LRESULT OnSysCommand(WPARAM wParam, LPARAM lParam) override
    {
        Add("OnSysCommand", {static_cast<long long>(wParam), lParam});
        return 0;
    }
    LRESULT OnNcHitTest(int x, int y) override
    {
        Add("OnNcHitTest", {x, y});
        // Reporting the whole window as caption makes real mouse input arrive as non-client
        // messages.
        return HTCAPTION;
    }
    LRESULT OnMouseMove(int x, int y, UINT nKeys) override
    {
        Add("OnMouseMove", {x, y, nKeys});
        return CWindow::OnMouseMove(x, y, nKeys);
    }
    LRESULT OnMouseButton(int nKind, int x, int y, UINT nKeys) override
    {
        Add("OnMouseButton", {nKind, x, y, nKeys});
        return CWindow::OnMouseButton(nKind, x, y, nKeys);
    }
    LRESULT OnMouseEnter() override
    {
        Add("OnMouseEnter", {});
        return CWindow::OnMouseEnter();
    }
    LRESULT OnMouseLeave() override
    {
        Add("OnMouseLeave", {});
        return CWindow::OnMouseLeave();
    }
    LRESULT OnNotify(WPARAM wParam, NMHDR* pHeader, bool& bHandled) override
    {
        // The header may be null here, unlike in OnReflectedNotify; -1 then stands in for the
        // code.
        Add("OnNotify", {static_cast<long long>(wParam), pHeader ? pHeader->code : -1});
        return CWindow::OnNotify(wParam, pHeader, bHandled);
    }
    LRESULT OnReflectedNotify(NMHDR* pHeader, bool& bHandled) override
    {
        Add("OnReflectedNotify", {pHeader->code});
        // A zero answer leaves the notification marked as unhandled, so one field tests both
        // paths.
        bHandled = notifyAnswer != 0;
        return notifyAnswer;
    }
    LRESULT OnDrawItem(DRAWITEMSTRUCT* pItem) override
    {
        Add("OnDrawItem", {pItem->CtlID});
        return drawItemAnswer;
    }
    LRESULT OnReflectedCtlColorEdit(HDC) override
    {
        Add("OnReflectedCtlColorEdit", {});
        return ctlColorAnswer;
    }
    LRESULT OnReflectedCtlColorStatic(HDC hDC) override
    {
        Add("OnReflectedCtlColorStatic", {});
        return CWindow::OnReflectedCtlColorStatic(hDC);
    }
    LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam) override
    {
        // Only wParam 1 comes with an NCCALCSIZE_PARAMS; for 0 the pointer leads to a single
        // rectangle. The shrinking comes before the base call, so that later steps see the changed
        // rectangle.
        if (wParam == 1 && ncShrink) {
            auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
            InflateRect(&params->rgrc[0], -ncShrink, -ncShrink);
        }
        return CWindow::OnNcCalcSize(wParam, lParam);
    }
    LRESULT OnWindowPosChanged(WINDOWPOS* pPos) override
    {
        // Taken before the base handler, as in OnSize, because that handler may send further
        // messages.
        rectAtPosChanged = m_rcWindow;
        return CWindow::OnWindowPosChanged(pPos);
    }

    // The last entry of this window's calls, or "".
    std::string Last() const
    {
        for (auto it = m_log->rbegin(); it != m_log->rend(); ++it) {
            // Searching backwards from position 0 only tests whether the entry starts with the
            // prefix. The dot is part of the prefix, so window "c" does not pick up the entries of
            // "c1".
            if (it->rfind(m_name + ".", 0) == 0)
                return it->substr(m_name.size() + 1);
        }
        return "";
    }
    int Count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& entry : *m_log)
            n += entry == m_name + "." + call;
        return n;
    }

private:
    void Add(const char* name, std::initializer_list<long long> args) { m_log->push_back(m_name + "." + Call(name, args)); }

    // Points to a log owned by the test, so entries can still be read after this window is gone.
    Log* m_log;
    std::string m_name;
};

constexpr const char* kTopClass = "EngineWindowTestTop";
constexpr const char* kChildClass = "EngineWindowTestChild";

class WindowWrapperTest : public ::testing::Test {
protected:
    // Must come before the first window is created, because the video driver is picked from the
    // environment.
    static void SetUpTestSuite() { ::setenv("SDL_VIDEODRIVER", "offscreen", 1); }
    void TearDown() override
    {
        m_windows.clear(); // children before parents: destroyed in reverse
        MSG m;
        // Whatever is still queued is dropped without dispatch, so that no message from this test
        // reaches the next one.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    RecordingWindow& Make(const std::string& name)
    {
        // Each wrapper is allocated on its own, so its address stays the same when the vector
        // grows. The window keeps that address in its user data, and tests hold references to it.
        m_windows.push_back(std::make_unique<RecordingWindow>(&m_log, name));
        return *m_windows.back();
    }
    RecordingWindow& Top(const std::string& name, DWORD style = WS_POPUP, int x = 100, int y = 100, int w = 160,
                         int h = 120)
    {
        RecordingWindow& window = Make(name);
        // An expectation is used because ASSERT_NE cannot return from a function that has a
        // result. After a failure the test goes on with a wrapper that has no window.
        EXPECT_NE(window.Create(style, 0, kTopClass, name.c_str(), x, y, w, h, nullptr, nullptr, nullptr, nullptr,
                                LoadCursorA(nullptr, IDC_ARROW), nullptr, CS_OWNDC),
                  nullptr);
        return window;
    }
    RecordingWindow& Child(const std::string& name, CWindow& parent, DWORD style, int x = 0, int y = 0, int w = 20,
                           int h = 20)
    {
        RecordingWindow& window = Make(name);
        // The parent must have its window already, since its handle is read here. WS_CHILD is
        // added for every caller.
        EXPECT_NE(window.Create(WS_CHILD | style, 0, kChildClass, name.c_str(), x, y, w, h, parent.GetHandle(),
                                nullptr, nullptr, nullptr, nullptr, nullptr, 0),
                  nullptr);
        return window;
    }
    // Dispatches queued messages until `done` or a generous time limit.
    template <class Done>
    bool PumpUntil(Done done)
    {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            // The wait ends after 20 ms at the latest, so the condition and the time limit are
            // checked again even when no message arrives.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLEVENTS);
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
        }
        // Evaluated once more, since the last batch of messages may have met the condition just as
        // the time ran out.
        return done();
    }

    // Declared before the windows, so it is destroyed after them; a wrapper may log until its end.
    Log m_log;
    std::vector<std::unique_ptr<RecordingWindow>> m_windows;
};

// One row of the dispatch table: a message to send, the log entry it should produce and the answer
// it should return.
struct DispatchCase {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    const char* expected; // the handler call the message becomes
    LRESULT result;       // -1: not checked
};

TEST_F(WindowWrapperTest, MessagesReachTheirHandlersWithUnpackedArguments)
{
    RecordingWindow& w = Top("w");
    // Coordinates are taken as unsigned words: 0xFFF6 arrives as 65526 and not as -10. For
    // WM_COMMAND the low word is the id and the high word the code, so MAKEWPARAM(12, 3) logs code
    // 3 and id 12. Button kinds count up in threes, with press, release and double click for the
    // left, middle and right button, which makes a right release 2 * 3 + 1 = 7.
    const DispatchCase cases[] = {
        {WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200), "OnSize(0,300,200)", -1},
        {WM_MOVE, 0, MAKELPARAM(5, 6), "OnMove(0,0)", -1}, // the client rectangle's corner
        {WM_TIMER, 7, 99, "OnTimer(7,99)", -1},
        {WM_KEYDOWN, 'A', 0x1E0001, "OnKeyDown(65,1966081)", -1},
        {WM_KEYUP, 'A', 0x1E0001, "OnKeyUp(65,1966081)", -1},
        {WM_CHAR, 'a', 1, "OnChar(97,1)", 0},
        {WM_SYSCHAR, 'x', 2, "OnSysChar(120,2)", 0},
        {WM_COMMAND, MAKEWPARAM(12, 3), 0, "OnCommand(3,12,0)", 11},
        {WM_SYSCOMMAND, SC_MOVE, 5, "OnSysCommand(61456,5)", 0},
        {WM_NCHITTEST, 0, MAKELPARAM(0xFFF6, 20), "OnNcHitTest(65526,20)", HTCAPTION},
        {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(0xFFFF, 3), "OnMouseMove(65535,3,1)", -1},
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20), "OnMouseButton(0,10,20,1)", -1},
        {WM_LBUTTONUP, 0, MAKELPARAM(10, 20), "OnMouseButton(1,10,20,0)", -1},
        {WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 20), "OnMouseButton(2,10,20,0)", -1},
        {WM_MBUTTONDOWN, 0, MAKELPARAM(10, 20), "OnMouseButton(3,10,20,0)", -1},
        {WM_MBUTTONUP, 0, MAKELPARAM(10, 20), "OnMouseButton(4,10,20,0)", -1},
        {WM_MBUTTONDBLCLK, 0, MAKELPARAM(10, 20), "OnMouseButton(5,10,20,0)", -1},
        {WM_RBUTTONDOWN, 0, MAKELPARAM(10, 20), "OnMouseButton(6,10,20,0)", -1},
        {WM_RBUTTONUP, 0, MAKELPARAM(10, 20), "OnMouseButton(7,10,20,0)", -1},
        {WM_RBUTTONDBLCLK, 0, MAKELPARAM(65535, 1), "OnMouseButton(8,65535,1,0)", -1},
        {WM_CLOSE, 0, 0, "OnClose()", 5},
        {WM_PAINT, 0, 0, "OnPaint(0)", -1},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.expected);
        LRESULT result = SendMessageA(w.GetHandle(), c.message, c.wParam, c.lParam);
        EXPECT_EQ(w.Last(), c.expected);
        // Rows marked -1 leave the answer to the default processing and check just the handler
        // call.
        if (c.result != -1) {
            EXPECT_EQ(result, c.result);
        }
    }
    EXPECT_TRUE(IsWindow(w.GetHandle())) << "the overridden OnClose kept the window";

    // Unhandled messages: default processing only when the call-default flag is set.
    EXPECT_EQ(w.WindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("quiet"), false), 0);
    EXPECT_STREQ(w.GetText().c_str(), "w");
    EXPECT_EQ(w.WindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("loud"), true), TRUE);
    EXPECT_STREQ(w.GetText().c_str(), "loud");
    // An empty title has to read back as empty, not as the previous text.
    SetWindowTextA(w.GetHandle(), "");
    EXPECT_STREQ(w.GetText().c_str(), "");
}

TEST_F(WindowWrapperTest, CreationRegistersOnceLinksTheWrapperAndStoresRectangles)
{
    // The window class keeps using the brush it was registered with, so both brushes live outside
    // the block and are deleted after the class is gone.
    HBRUSH firstBrush = CreateSolidBrush(RGB(1, 2, 3));
    HBRUSH secondBrush = CreateSolidBrush(RGB(4, 5, 6));
    auto firstCursor = LoadCursorA(nullptr, IDC_ARROW);
    auto secondCursor = reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(32513));
    {
        // These wrappers are locals, not fixture windows, so that the block's end destroys them
        // and the class can be checked afterwards.
        RecordingWindow a(&m_log, "a");
        HWND ha = a.Create(WS_POPUP, WS_EX_TOPMOST, "EngineWindowTestOnce", "hello", 10, 20, 120, 80, nullptr,
                           firstBrush, nullptr, nullptr, firstCursor, nullptr, CS_OWNDC);
        ASSERT_NE(ha, nullptr);
        EXPECT_EQ(a.GetHandle(), ha);
        EXPECT_EQ(a.Count("OnCreate(1)"), 1) << "OnCreate runs with the wrapper as creation parameter";
        // The window's id is set to its own handle.
        EXPECT_EQ(GetWindowLongPtrA(ha, GWLP_ID), reinterpret_cast<LONG_PTR>(ha));
        EXPECT_EQ(GetWindowLongPtrA(ha, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&a));
        // The lookup goes from the handle to the wrapper, so the link in the user data has to lead
        // back to this object.
        EXPECT_EQ(CWindow::FromHandle(ha), &a);
        EXPECT_TRUE(a.OwnsHandle());
        // The stored rectangle holds edges, not sizes: 10 + 120 = 130 and 20 + 80 = 100.
        EXPECT_EQ(a.WindowRect(), CRect(10, 20, 130, 100));
        EXPECT_EQ(a.ClientRect(), CRect(0, 0, 120, 80));
        EXPECT_STREQ(a.GetText().c_str(), "hello");
        EXPECT_STREQ(a.ClassData().lpszClassName, "EngineWindowTestOnce");
        // The wrapper still has its first window, so a second Create is refused. Otherwise the
        // first handle would be lost.
        EXPECT_EQ(a.Create(WS_POPUP, 0, "EngineWindowTestOnce", "again", 0, 0, 5, 5, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, 0),
                  nullptr)
            << "a wrapper holds one window";

        // A second window of the class: the first registration's cursor and brush apply.
        RecordingWindow b(&m_log, "b");
        ASSERT_NE(b.Create(WS_POPUP, 0, "EngineWindowTestOnce", "", 0, 0, 10, 10, nullptr, secondBrush, nullptr,
                           nullptr, secondCursor, nullptr, 0),
                  nullptr);
        // The class exists already, so the cursor, brush and style given to this second Create
        // have no effect.
        EXPECT_EQ(b.ClassData().hCursor, firstCursor);
        EXPECT_EQ(b.ClassData().hbrBackground, firstBrush);
        EXPECT_EQ(b.ClassData().style, static_cast<UINT>(CS_OWNDC));
        EXPECT_STREQ(b.GetText().c_str(), "");

        // Moving and sizing refresh the stored rectangles before the handlers run.
        SetWindowPos(ha, nullptr, 50, 60, 200, 150, SWP_NOZORDER | SWP_NOACTIVATE);
        // The new edges are 50 + 200 = 250 and 60 + 150 = 210. The two copies below must match,
        // which shows that the handlers did not see the old rectangle.
        EXPECT_EQ(a.WindowRect(), CRect(50, 60, 250, 210));
        EXPECT_EQ(a.ClientRect(), CRect(0, 0, 200, 150));
        EXPECT_EQ(a.rectAtPosChanged, CRect(50, 60, 250, 210));
        EXPECT_EQ(a.rectAtSize, CRect(50, 60, 250, 210));
        // The size handler runs before the move handler. Its arguments are the client rectangle's
        // corner, hence 0,0 and not 50,60.
        EXPECT_EQ(a.Last(), "OnMove(0,0)");
    }
    // The lookup fails only if the class was unregistered when the second of the two wrappers went
    // away.
    WNDCLASSEXA info{};
    EXPECT_FALSE(GetClassInfoExA(nullptr, "EngineWindowTestOnce", &info)) << "the last wrapper unregisters the class";
    DeleteObject(firstBrush);
    DeleteObject(secondBrush);
}

TEST_F(WindowWrapperTest, ProposedNonClientSizeBecomesTheStoredRectangles)
{
    RecordingWindow& w = Top("w");
    // Set after creation, so the window itself was created with its normal client area.
    w.ncShrink = 5;
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = RECT{10, 20, 110, 70};
    SendMessageA(w.GetHandle(), WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&params));
    // The window rectangle is the proposed one from before the handler shrank it.
    EXPECT_EQ(w.WindowRect(), CRect(10, 20, 110, 70));
    // The proposal is 100 by 50. Taking 5 off each side leaves 90 by 40, and the client rectangle
    // is stored starting at 0, 0.
    EXPECT_EQ(w.ClientRect(), CRect(0, 0, 90, 40));
    RECT plain{0, 0, 30, 30};
    SendMessageA(w.GetHandle(), WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&plain));
    EXPECT_EQ(w.ClientRect(), CRect(0, 0, 90, 40)) << "wParam 0 leaves the rectangles alone";
}

TEST_F(WindowWrapperTest, TopLevelWindowEntersOnItsEdgeAndLeavesOnTheHoverTimer)
{
    RecordingWindow& w = Top("w", WS_POPUP, 200, 200, 100, 80);
    w.ShowWindow(SW_SHOWNA);
    RecordingWindow& other = Top("other", WS_POPUP, 400, 200, 100, 80);

    // One pixel past the right edge is outside; the edge itself is inside.
    SendMessageA(other.GetHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(101, 80));
    EXPECT_FALSE(other.IsMouseInside());
    SendMessageA(w.GetHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(100, 80));
    EXPECT_TRUE(w.IsMouseInside());
    // Over its own area means that the cursor is on this window itself and not on one of its
    // children.
    EXPECT_TRUE(w.IsOverOwnArea());
    EXPECT_EQ(w.Count("OnMouseEnter()"), 1);
    SendMessageA(w.GetHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(50, 40));
    EXPECT_EQ(w.Count("OnMouseEnter()"), 1) << "entered once";

    // The cursor leaves without another mouse message: the next timer tick notices.
    Win32PushMouseMove(w.GetHandle(), -40, -40);
    EXPECT_TRUE(PumpUntil([&] { return !w.IsMouseInside(); }));
    EXPECT_EQ(w.Count("OnMouseLeave()"), 1);
    // Nothing was pumped while the cursor was inside, so the first tick to be dispatched already
    // finds it gone and no second one follows.
    EXPECT_EQ(w.Count(Call("OnTimer", {static_cast<long long>(HOVER_TIMER), 0})), 1)
        << "OnTimer sees the hover tick too";
    EXPECT_FALSE(w.IsOverOwnArea());
    // KillTimer fails when there is no such timer, so it serves here to ask whether the timer
    // still exists.
    EXPECT_FALSE(KillTimer(w.GetHandle(), HOVER_TIMER)) << "leaving kills the hover timer";

    // The non-client area enters as well: real input over a window that answers
    // HTCAPTION arrives as WM_NCMOUSEMOVE.
    ASSERT_TRUE(Win32PushMouseMove(w.GetHandle(), 30, 30));
    EXPECT_TRUE(PumpUntil([&] { return w.IsMouseInside(); }));
    EXPECT_TRUE(w.IsOverOwnArea());
    EXPECT_EQ(w.Count("OnMouseEnter()"), 2);
    // This time it must succeed, since entering started the timer again. It also stops the timer
    // before the test ends.
    EXPECT_TRUE(KillTimer(w.GetHandle(), HOVER_TIMER));
}

TEST_F(WindowWrapperTest, ChildrenTellSiblingsAndParentWhereTheCursorIs)
{
    // The two children lie side by side without touching, so each mouse position belongs to one
    // child or to the parent's own area.
    RecordingWindow& parent = Top("p", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
    RecordingWindow& a = Child("a", parent, WS_VISIBLE, 10, 10, 50, 50);
    RecordingWindow& b = Child("b", parent, WS_VISIBLE, 100, 10, 50, 50);

    SendMessageA(a.GetHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(a.IsMouseInside());
    EXPECT_TRUE(parent.IsMouseInside()) << "the child reports itself to its parent";
    EXPECT_FALSE(parent.IsOverOwnArea());
    // A child learns that the cursor has gone from its siblings and its parent, so it needs no
    // timer.
    EXPECT_FALSE(KillTimer(a.GetHandle(), HOVER_TIMER)) << "children have no hover timer";

    // No leave message is sent to a. Entering b has to tell it, while the parent stays entered and
    // must not get a second OnMouseEnter.
    SendMessageA(b.GetHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(b.IsMouseInside());
    EXPECT_FALSE(a.IsMouseInside()) << "a sibling entering makes the other leave";
    EXPECT_EQ(a.Count("OnMouseLeave()"), 1);
    EXPECT_EQ(parent.Count("OnMouseEnter()"), 1);

    // Back over the parent's own area: the children leave.
    SendMessageA(parent.GetHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(80, 80));
    EXPECT_FALSE(b.IsMouseInside());
    EXPECT_TRUE(parent.IsMouseInside());

    // The parent leaving takes its children with it.
    SendMessageA(a.GetHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(a.IsMouseInside());
    // The message goes to the parent alone, and it has to pass the leaving on to the child that is
    // still entered.
    SendMessageA(parent.GetHandle(), WM_MOUSELEFT, 0, 0);
    EXPECT_FALSE(parent.IsMouseInside());
    EXPECT_FALSE(a.IsMouseInside());
    // This is the report a child makes. It marks the parent as entered but not as over its own
    // area, and answers 1.
    EXPECT_EQ(SendMessageA(parent.GetHandle(), WM_MOUSEINCHILD, 0, 0), 1);
    EXPECT_TRUE(parent.IsMouseInside());
    EXPECT_FALSE(parent.IsOverOwnArea());
}

TEST_F(WindowWrapperTest, ChildNotificationsAreReflectedToTheControlsWrapper)
{
    RecordingWindow& parent = Top("p");
    RecordingWindow& control = Child("c", parent, WS_VISIBLE);
    HWND c = control.GetHandle();

    // The control's handle in lParam makes the parent reflect the command. Both windows are told,
    // but the answer comes from the parent's OnCommand.
    EXPECT_EQ(SendMessageA(parent.GetHandle(), WM_COMMAND, MAKEWPARAM(5, 7), reinterpret_cast<LPARAM>(c)), 11);
    // The control gets the code by itself and the whole packed wParam, whereas the parent gets
    // code and id apart.
    EXPECT_EQ(control.Last(), Call("OnReflectedCommand", {7, static_cast<long long>(MAKEWPARAM(5, 7))}));
    EXPECT_EQ(parent.Last(), Call("OnCommand", {7, 5, H(c)}));

    NMHDR header{c, 1, 77};
    control.notifyAnswer = 42;
    // The control's answer is passed back only because it marked the notification as handled; with
    // an answer of 0 the parent's result below is 0.
    EXPECT_EQ(SendMessageA(parent.GetHandle(), WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&header)), 42);
    EXPECT_EQ(parent.Last(), "OnNotify(1,77)");
    EXPECT_EQ(control.Last(), "OnReflectedNotify(77)");
    control.notifyAnswer = 0;
    EXPECT_EQ(SendMessageA(parent.GetHandle(), WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&header)), 0);

    DRAWITEMSTRUCT item{};
    item.CtlID = 9;
    // Reflection goes by the handle in the item, so this field decides which wrapper draws.
    item.hwndItem = c;
    control.drawItemAnswer = 3;
    EXPECT_EQ(SendMessageA(parent.GetHandle(), WM_DRAWITEM, 9, reinterpret_cast<LPARAM>(&item)), 3);
    EXPECT_EQ(control.Last(), "OnDrawItem(9)");

    control.ctlColorAnswer = 1234;
    EXPECT_EQ(SendMessageA(parent.GetHandle(), WM_CTLCOLOREDIT, 0, reinterpret_cast<LPARAM>(c)), 1234);
    EXPECT_EQ(control.Last(), "OnReflectedCtlColorEdit()");
    // The recording handler forwards to CWindow here, unlike the edit one above, so the answer
    // shown is the default.
    EXPECT_EQ(SendMessageA(parent.GetHandle(), WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(c)),
              reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)))
        << "the default is the control's own default processing";

    // Windows without a wrapper, or whose user data is something else, get nothing.
    int notAWindow = 0;
    // Created straight through the system, so no wrapper is linked to it. The class is registered
    // already, because the control above uses it.
    HWND foreign = CreateWindowExA(0, kChildClass, "foreign", WS_CHILD, 0, 0, 5, 5, parent.GetHandle(), nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(CWindow::FromHandle(foreign), nullptr);
    // The user data now points to a plain int. FromHandle must find out that this is no wrapper
    // and not use it as one.
    SetWindowLongPtrA(foreign, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&notAWindow));
    EXPECT_EQ(CWindow::FromHandle(foreign), nullptr);
    // The address belongs to a real wrapper, but that wrapper holds another handle. FromHandle
    // therefore has to compare the handle too, or c would receive messages meant for this window.
    SetWindowLongPtrA(foreign, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&control));
    EXPECT_EQ(CWindow::FromHandle(foreign), nullptr) << "a wrapper of another window";
    std::size_t before = m_log.size();
    SendMessageA(parent.GetHandle(), WM_COMMAND, 1, reinterpret_cast<LPARAM>(foreign));
    NMHDR foreignHeader{foreign, 2, 5};
    SendMessageA(parent.GetHandle(), WM_NOTIFY, 2, reinterpret_cast<LPARAM>(&foreignHeader));
    // The two entries are the parent's OnCommand and OnNotify; a reflected call would add more.
    EXPECT_EQ(m_log.size(), before + 2) << "only the parent's own handlers ran";
    // No wrapper owns this window, so the test destroys it itself.
    DestroyWindow(foreign);
}

TEST_F(WindowWrapperTest, TabMovesTheFocusThroughEnabledVisibleTabStops)
{
    // Children are created bottom first: each new child goes on top of its siblings.
    RecordingWindow& p = Top("p", WS_POPUP | WS_VISIBLE);
    // From top to bottom the siblings end up as a, b, c, h, d. Leaving out the disabled b and the
    // hidden h with its child, and entering c, which is no tab stop itself, the Tab order is a,
    // c1, d.
    RecordingWindow& d = Child("d", p, WS_VISIBLE | WS_TABSTOP);
    RecordingWindow& hidden = Child("h", p, 0);
    Child("h1", hidden, WS_VISIBLE | WS_TABSTOP);
    RecordingWindow& c = Child("c", p, WS_VISIBLE);
    RecordingWindow& c1 = Child("c1", c, WS_VISIBLE | WS_TABSTOP);
    Child("b", p, WS_VISIBLE | WS_TABSTOP | WS_DISABLED);
    RecordingWindow& a = Child("a", p, WS_VISIBLE | WS_TABSTOP);

    // The key goes to whichever window has the focus at that moment, as a real key press would.
    auto tab = [&]() { return SendMessageA(GetFocus(), WM_KEYDOWN, VK_TAB, 0); };
    SetFocus(a.GetHandle());
    EXPECT_EQ(tab(), 0);
    EXPECT_EQ(GetFocus(), c1.GetHandle()) << "past the disabled one, into a visible child";
    tab();
    EXPECT_EQ(GetFocus(), d.GetHandle()) << "not into the hidden window";
    tab();
    EXPECT_EQ(GetFocus(), a.GetHandle()) << "wraps to the start";
    EXPECT_EQ(a.Count(Call("OnKeyDown", {VK_TAB, 0})), 0) << "Tab is not passed on";

    // Shift is tracked from the key messages themselves, so sending one is enough. Unlike Tab, the
    // press is still passed on to OnKeyDown.
    SendMessageA(a.GetHandle(), WM_KEYDOWN, VK_SHIFT, 0);
    EXPECT_EQ(a.Last(), Call("OnKeyDown", {VK_SHIFT, 0}));
    tab();
    EXPECT_EQ(GetFocus(), d.GetHandle()) << "Shift+Tab goes backwards";
    // Going backwards from d leads to c1, so the search has to enter c from behind as well.
    tab();
    EXPECT_EQ(GetFocus(), c1.GetHandle());
    // Shift was pressed over a and is released over c1. The state must therefore be shared between
    // windows, or a would go on believing that Shift is down. The release is not passed on to
    // OnKeyUp.
    EXPECT_EQ(SendMessageA(GetFocus(), WM_KEYUP, VK_SHIFT, 0), 0);
    EXPECT_EQ(c1.Count(Call("OnKeyUp", {VK_SHIFT, 0})), 0);
    tab();
    EXPECT_EQ(GetFocus(), d.GetHandle()) << "forwards again once Shift is released";

    // No tab stop anywhere: the focus stays and the key is swallowed.
    RecordingWindow& lone = Top("lone", WS_POPUP | WS_VISIBLE);
    SetFocus(lone.GetHandle());
    EXPECT_EQ(tab(), 0);
    EXPECT_EQ(GetFocus(), lone.GetHandle());
    // The release of Tab is swallowed like the press, so a handler does not see half a key stroke.
    EXPECT_EQ(SendMessageA(lone.GetHandle(), WM_KEYUP, VK_TAB, 0), 0);
    EXPECT_EQ(lone.Count(Call("OnKeyUp", {VK_TAB, 0})), 0);
}

TEST_F(WindowWrapperTest, EnterReleasedClicksTheEnabledDefaultButton)
{
    RecordingWindow& p = Top("p", WS_POPUP | WS_VISIBLE);
    // The default button is recognised by its style bits, so a plain test window with
    // BS_DEFPUSHBUTTON is enough.
    RecordingWindow& ok = Child("ok", p, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON);
    RecordingWindow& field = Child("field", p, WS_VISIBLE | WS_TABSTOP);
    // The search starts from any child and finds the button among the parent's other children.
    EXPECT_EQ(field.FindDefaultButton(), ok.GetHandle());

    // The click happens on the release of Return, not on the press. It reaches the parent as an
    // ordinary command with code 0, and is then reflected to the button.
    SendMessageA(field.GetHandle(), WM_KEYUP, VK_RETURN, 0);
    EXPECT_EQ(p.Last(), Call("OnCommand", {0, 2, H(ok.GetHandle())}));
    EXPECT_EQ(ok.Last(), Call("OnReflectedCommand", {0, 2}));
    // The field sees the key as well; clicking the button does not use it up.
    EXPECT_EQ(field.Last(), Call("OnKeyUp", {VK_RETURN, 0}));

    EnableWindow(ok.GetHandle(), FALSE);
    EXPECT_EQ(field.FindDefaultButton(), nullptr);
    // The count is taken before the second Return, which must add nothing to it now that the
    // button is disabled.
    std::size_t commands = static_cast<std::size_t>(p.Count(Call("OnCommand", {0, 2, H(ok.GetHandle())})));
    SendMessageA(field.GetHandle(), WM_KEYUP, VK_RETURN, 0);
    EXPECT_EQ(static_cast<std::size_t>(p.Count(Call("OnCommand", {0, 2, H(ok.GetHandle())}))), commands);
}

TEST_F(WindowWrapperTest, ForeignWindowsAreWrappedButNeverDestroyed)
{
    {
        // The second argument says that the wrapper does not own the handle. The rectangles are
        // read while wrapping, without any move or size message.
        CWindow desktop(GetDesktopWindow(), false);
        RECT screen;
        ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &screen));
        EXPECT_EQ(desktop.WindowRect(), CRect(screen));
        EXPECT_GT(desktop.WindowRect().Width(), 0);
        EXPECT_FALSE(desktop.OwnsHandle());
    }
    EXPECT_TRUE(IsWindow(GetDesktopWindow()));

    RecordingWindow& w = Top("w");
    {
        // Wraps a window that already has a wrapper. Its end must neither destroy the window nor
        // disturb the link to the first wrapper.
        CWindow borrowed(w.GetHandle(), false);
        EXPECT_EQ(borrowed.ClientRect(), CRect(0, 0, 160, 120));
    }
    EXPECT_TRUE(IsWindow(w.GetHandle()));
    EXPECT_EQ(CWindow::FromHandle(w.GetHandle()), &w);
}

TEST_F(WindowWrapperTest, WrapperDestructionDestroysOnlyALiveOwnedWindowWithTheDefaults)
{
    // The window is closed first (as the disk's main window is at exit).
    auto closed = std::make_unique<RecordingWindow>(&m_log, "closed");
    HWND hc = closed->Create(WS_POPUP, 0, kTopClass, "", 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, 0);
    ASSERT_NE(hc, nullptr);
    // The window goes first and the wrapper stays. The wrapper has to notice this, or its
    // destructor would act on a dead handle.
    DestroyWindow(hc);
    EXPECT_EQ(closed->Count("OnDestroy()"), 1);
    closed.reset();
    EXPECT_FALSE(IsWindow(hc));
    // Counted by hand, because the wrapper that offers Count has been deleted.
    int destroys = 0;
    for (const std::string& entry : m_log)
        destroys += entry == "closed.OnDestroy()";
    EXPECT_EQ(destroys, 1) << "not destroyed a second time";

    // The window still exists: the wrapper destroys it, and only the defaults run.
    auto live = std::make_unique<RecordingWindow>(&m_log, "live");
    HWND hl = live->Create(WS_POPUP, 0, kTopClass, "", 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, 0);
    ASSERT_NE(hl, nullptr);
    // By the time the base destructor destroys the window, the derived part is gone and virtual
    // calls end in CWindow. The recording OnDestroy therefore cannot run, and a derived class that
    // needs it must destroy its window earlier.
    live.reset();
    EXPECT_FALSE(IsWindow(hl));
    for (const std::string& entry : m_log)
        EXPECT_NE(entry, "live.OnDestroy()");
}

} // namespace
