// The Win32 stand-in's thread message queue, timers and MsgWaitForMultipleObjects.
#include "WindowTestSupport.h"

#include <atomic>
#include <ctime>
#include <thread>

namespace {

using QueueTest = WindowTest;

// Counts only the processor time of the calling thread, so time spent blocked adds nothing to it.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The timer is set first yet must come out last: the order follows the kind of message, and only
// posted messages keep their order among themselves.
TEST_F(QueueTest, PostedMessagesComeFirstThenQuitThenPaintThenTimers)
{
    HWND window = Create(WS_POPUP | WS_VISIBLE, 0, 0, 20, 20);
    Drain();
    SetTimer(window, 5, 10, nullptr);
    // Three times the timer's 10 ms interval, so the tick is already due when the loop starts.
    // Otherwise PeekMessageA could find nothing and end the loop before WM_TIMER.
    Sleep(30);
    InvalidateRect(window, nullptr, FALSE);
    PostMessageA(window, WM_USER + 1, 0, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 2, 0, 0);
    PostMessageA(window, WM_USER + 3, 0, 0);
    PostQuitMessage(7);
    PostMessageA(window, WM_USER + 4, 0, 0); // posted after the quit, still before it
    std::vector<UINT> order;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(m.message);
        if (m.message == WM_QUIT) {
            EXPECT_EQ(m.wParam, 7u);
        }
        DispatchMessageA(&m); // validates the window on WM_PAINT
        // The timer keeps firing, so without this stop further ticks could be added to the list.
        if (m.message == WM_TIMER)
            break;
    }
    std::vector<UINT> expected = {WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4, WM_QUIT, WM_PAINT, WM_TIMER};
    EXPECT_EQ(order, expected);
    KillTimer(window, 5);
}

TEST_F(QueueTest, PeekHonoursFiltersAndNoRemove)
{
    HWND a = Create(WS_POPUP, 0, 0, 10, 10);
    HWND b = Create(WS_POPUP, 0, 0, 10, 10);
    PostMessageA(a, WM_USER, 1, 0);
    PostMessageA(b, WM_USER + 5, 2, 0);
    MSG m;
    // The older message for a is passed over by the window filter, and PM_NOREMOVE leaves b's
    // message for the next call.
    ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 2u);
    // The message for a is WM_USER itself, just below the range, so b's is found again and this
    // time removed.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 1, WM_USER + 9, PM_REMOVE));
    EXPECT_EQ(m.hwnd, b);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, a);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    // GetMessage returns 0 for the quit message.
    PostQuitMessage(3);
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "the quit message is taken once";
}

TEST_F(QueueTest, TimersTickUntilKilled)
{
    HWND window = Create(WS_POPUP, 0, 0, 10, 10);
    ASSERT_EQ(SetTimer(window, 999, 15, nullptr), 999u);
    int ticks = 0;
    MSG m;
    // GetMessageA returns 0 for the quit message and -1 on an error, so both end the loop.
    while (ticks < 3 && GetMessageA(&m, nullptr, 0, 0) > 0) {
        if (m.message == WM_TIMER) {
            EXPECT_EQ(m.hwnd, window);
            EXPECT_EQ(m.wParam, 999u);
            ++ticks;
        }
        DispatchMessageA(&m);
    }
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(KillTimer(window, 999));
    EXPECT_FALSE(KillTimer(window, 999));
    // The 60 ms wait spans four periods of 15 ms, long enough for a surviving timer to show
    // itself.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 60, QS_ALLEVENTS), WAIT_TIMEOUT);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));

    // A thread timer with a procedure: DispatchMessage calls it.
    static int calls = 0;
    // The counter is static because a lambda that captures nothing is needed to convert to a plain
    // timer procedure. It keeps its value if the test runs again in the same process, hence the
    // reset.
    calls = 0;
    // Without a window the system picks the identifier, so the returned one is what KillTimer
    // needs.
    UINT_PTR id = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
    ASSERT_NE(id, 0u);
    while (calls == 0 && GetMessageA(&m, nullptr, 0, 0) > 0)
        DispatchMessageA(&m);
    EXPECT_EQ(calls, 1);
    KillTimer(nullptr, id);
    // Destroying a window ends its timers.
    SetTimer(window, 1, 10, nullptr);
    DestroyWindow(window);
    m_windows.clear();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 40, QS_ALLEVENTS), WAIT_TIMEOUT);
}

TEST_F(QueueTest, MessageWaitWakesOnObjectsAndOnPostsFromOtherThreads)
{
    // The first event is manual-reset and stays set after a wait; the second is auto-reset and is
    // cleared by the wait it satisfies.
    HANDLE events[2] = {CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    DWORD self = GetCurrentThreadId();
    struct Case {
        const char* what;
        std::function<void()> act;
        DWORD expected;
    } cases[] = {
        {"second event", [&] { SetEvent(events[1]); }, WAIT_OBJECT_0 + 1},
        {"thread message", [&] { PostThreadMessageA(self, WM_APP, 0, 0); }, WAIT_OBJECT_0 + 2},
        {"first event", [&] { SetEvent(events[0]); }, WAIT_OBJECT_0},
    };
    // A signalled event answers with its index in the array, a message with the number of handles,
    // here 2.
    for (const Case& c : cases) {
        std::thread other([&] {
            // The delay gives the main thread time to enter the wait, so that the act has to wake
            // it.
            Sleep(30);
            c.act();
        });
        EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, 10000, QS_ALLEVENTS), c.expected) << c.what;
        other.join();
        // Without this the manual-reset event would still be set after the last case, and the zero
        // time-out wait below would return at once.
        ResetEvent(events[0]);
        Drain();
    }
    EXPECT_EQ(WaitForSingleObject(events[1], 0), WAIT_TIMEOUT) << "the auto-reset event was consumed by the wait";
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, 0, QS_ALLEVENTS), WAIT_TIMEOUT);
    // A message already waiting answers at once, without time-out.
    PostThreadMessageA(self, WM_APP, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_ALLEVENTS), WAIT_OBJECT_0 + 2);
    Drain();
    CloseHandle(events[0]);
    // One closed handle fails the whole call, even though the second is still open.
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, 0, QS_ALLEVENTS), WAIT_FAILED);
    CloseHandle(events[1]);
}

TEST_F(QueueTest, MessageWaitBlocksWithoutSpinning)
{
    Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    Drain();
    double before = ThreadCpuSeconds();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 300, QS_ALLEVENTS), WAIT_TIMEOUT);
    double used = ThreadCpuSeconds() - before;
    // A busy wait would burn the whole 0.3 s; a blocking one next to nothing.
    EXPECT_LT(used, 0.1);
}

TEST_F(QueueTest, SendMessageFromAnotherThreadRunsOnTheOwnerThread)
{
    HWND window = Create(WS_POPUP, 0, 0, 10, 10);
    DWORD owner = GetCurrentThreadId();
    DWORD ranOn = 0;
    // Returning true makes *r the answer to the message; anything else is left to default
    // processing.
    TestWindows::Handler() = [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
        if (m != WM_USER + 9)
            return false;
        ranOn = GetCurrentThreadId();
        *r = static_cast<LRESULT>(wp * 2);
        return true;
    };
    // Written by the other thread and polled here, hence atomic. Zero means no answer yet, which
    // works because the expected answer, 21 * 2 = 42, is not zero.
    std::atomic<LRESULT> result{0};
    std::thread other([&] { result = SendMessageA(window, WM_USER + 9, 21, 0); });
    MSG m;
    while (result == 0) {
        // The short time-out lets the loop look at result again, since storing it in the other
        // thread wakes nobody.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        // PeekMessageA runs the window procedure for messages sent from other threads inside the
        // call and does not return them, so no dispatch is needed. Without this call the sender
        // would stay blocked.
        PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
    }
    other.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(ranOn, owner);
    EXPECT_FALSE(PostThreadMessageA(0, WM_USER, 0, 0));
}

} // namespace
