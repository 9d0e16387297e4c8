// Win32 stand-in for user32's thread message queues, timers and the message wait.
#include "win32/Sync.h"
#include "win32/Thread.h"
#include "win32/Time.h"
#include "win32/WindowData.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <poll.h>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;

// Keeps one message queue per thread and hands its contents out through PeekMessageA and
// GetMessageA. Posted messages are stored in the queue, while quit, paint and timer messages are
// made on demand from state kept elsewhere. A message sent to another thread's window is queued by
// address; the owner runs it in ProcessSentMessages while the sender sleeps until the result is
// filled in. Queue state is read and written under the kernel lock, which is released around
// window procedures, and changes that may end a wait are followed by Win32WakeWaiters.
// MsgWaitForMultipleObjects is the sleep beneath GetMessageA.
struct SentMessage {
    MSG message{};
    LRESULT result = 0;
    bool done = false;
};

// A timer is identified by window and id together. It never queues anything: PeekLocked compares
// due with the clock and makes the WM_TIMER message when asked, so a slow reader finds at most one
// tick per timer.
struct Timer {
    HWND window;
    UINT_PTR id;
    UINT period;
    TIMERPROC proc;
    Clock::time_point due;
};

// A thread's queue. Everything here is guarded by the kernel lock (Sync.h), so that a
// post and the waits of Sync.h and MsgWaitForMultipleObjects see one consistent state.
struct Queue {
    std::deque<MSG> posted; // posted and input messages, in arrival order
    bool quit = false;
    int quitCode = 0;
    // Messages from other threads waiting for this one. The pointers are not owned; each refers to
    // a local variable of a sender blocked in SendMessageA.
    std::deque<SentMessage*> sent;
    std::vector<Timer> timers;
};

// Must be called with the kernel lock held. Indexing with a new thread id creates an empty queue,
// so posting works before the target thread has looked at its queue.
std::unordered_map<DWORD, Queue>& Queues()
{
    // Allocated once and never freed, so threads still running while the program exits do not meet
    // a destroyed map.
    static auto* queues = new std::unordered_map<DWORD, Queue>;
    return *queues;
}

// Indexed by virtual key code. Atomic because the key functions read and write it without the
// kernel lock.
std::atomic<bool> g_keys[256];
std::atomic<UINT_PTR> g_nextTimerId{0x7F00};
thread_local DWORD t_lastMessageTime = 0;

// Decides whether a message passes the caller's window and range filter. A null window accepts
// messages for any window and for none; a real window also accepts those for its children.
bool Matches(const MSG& message, HWND window, UINT filterMin, UINT filterMax)
{
    // The handle value -1 asks only for messages that belong to no window, such as those from
    // PostThreadMessageA.
    if (window == reinterpret_cast<HWND>(-1)) {
        if (message.hwnd)
            return false;
    } else if (window && message.hwnd != window && !IsChild(window, message.hwnd)) {
        return false;
    }
    // A range of 0 to 0 means no filter; otherwise both ends are included.
    if (filterMin == 0 && filterMax == 0)
        return true;
    return message.message >= filterMin && message.message <= filterMax;
}

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return MSG{window, message, wParam, lParam, timeGetTime(), Win32LastCursor()};
}

bool Post(DWORD threadId, const MSG& message, bool coalesceMoves)
{
    {
        std::lock_guard<std::mutex> lock(Win32KernelLock());
        Queue& queue = Queues()[threadId];
        // Only the last entry is compared, so a move is never merged across a click or key that
        // arrived in between, and the order of input is kept.
        if (coalesceMoves && !queue.posted.empty() && queue.posted.back().hwnd == message.hwnd &&
            queue.posted.back().message == message.message &&
            (message.message == WM_MOUSEMOVE || message.message == WM_NCMOUSEMOVE)) {
            queue.posted.back() = message; // only the latest position matters, as on Windows
        } else {
            queue.posted.push_back(message);
        }
    }
    // The lock's scope has ended here, so a woken thread can take it at once to look at the queue.
    Win32WakeWaiters();
    return true;
}

// Calls the window procedures for messages other threads sent to this thread.
void ProcessSentMessages()
{
    DWORD self = GetCurrentThreadId();
    for (;;) {
        SentMessage* sent = nullptr;
        {
            std::lock_guard<std::mutex> lock(Win32KernelLock());
            auto it = Queues().find(self);
            if (it == Queues().end() || it->second.sent.empty())
                return;
            // Taken off the queue before the procedure runs, so a nested peek inside that
            // procedure does not deliver the same message again.
            sent = it->second.sent.front();
            it->second.sent.pop_front();
        }
        // Called without the lock: the procedure may post, peek or set timers, which take this
        // non-recursive mutex themselves. On the owning thread SendMessageA calls the procedure
        // directly.
        LRESULT result = SendMessageA(sent->message.hwnd, sent->message.message, sent->message.wParam,
                                      sent->message.lParam);
        {
            std::lock_guard<std::mutex> lock(Win32KernelLock());
            // The result is stored together with done under the lock, because the sender's wait
            // tests done under it and then reads the result.
            sent->result = result;
            sent->done = true;
        }
        Win32WakeWaiters();
    }
}

bool NeedsPaint(Win32Window* window)
{
    if (window->update.IsEmpty() || !IsWindowVisible(window->handle))
        return false;
    // A child is held back too while its top-level window is minimised; the update area stays, so
    // the paint appears once the window is restored.
    Win32Window* top = Win32TopLevel(window);
    return !(top && top->minimised);
}

// Finds the next message under the kernel lock, in the order posted/input, quit,
// paint, timers.
bool PeekLocked(DWORD self, LPMSG out, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    Queue& queue = Queues()[self];
    // The first match in arrival order is taken, so a filter can pull a message out from behind
    // others that stay queued.
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (Matches(*it, window, filterMin, filterMax)) {
            *out = *it;
            if (remove)
                queue.posted.erase(it);
            return true;
        }
    }
    // Quit is a flag and is looked at only after the posted messages, so those that pass the
    // filter are delivered before the loop ends.
    if (queue.quit) {
        MSG quit = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0);
        if (filterMin == 0 && filterMax == 0 ? true : Matches(quit, nullptr, filterMin, filterMax)) {
            *out = quit;
            if (remove)
                queue.quit = false;
            return true;
        }
    }
    for (Win32Window* w : Win32ThreadWindows(self)) {
        if (!NeedsPaint(w))
            continue;
        MSG paint = MakeMessage(w->handle, WM_PAINT, 0, 0);
        if (Matches(paint, window, filterMin, filterMax)) {
            *out = paint; // stays pending until the window is validated
            return true;
        }
    }
    Clock::time_point now = Clock::now();
    for (Timer& timer : queue.timers) {
        if (timer.due > now)
            continue;
        // The callback travels in lParam, where DispatchMessageA picks it up.
        MSG tick = MakeMessage(timer.window, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc));
        if (!Matches(tick, window, filterMin, filterMax))
            continue;
        *out = tick;
        // Counted from now and not from the old due time, so missed ticks are dropped: a 100 ms
        // timer due at 1000 and fetched at 1350 is next due at 1450. Without removal it stays due.
        if (remove)
            timer.due = now + std::chrono::milliseconds(timer.period);
        return true;
    }
    return false;
}

// Whether input of the kinds in `mask` is waiting; the time of the next timer otherwise.
bool InputPending(DWORD self, DWORD mask, Clock::time_point* nextTimer)
{
    Queue& queue = Queues()[self];
    // Posted messages and input share one deque, so any of these mask bits is satisfied by any
    // entry in it, and by a pending quit.
    if ((mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE | QS_INPUT | QS_HOTKEY)) && (!queue.posted.empty() || queue.quit))
        return true;
    if ((mask & QS_SENDMESSAGE) && !queue.sent.empty())
        return true;
    if (mask & QS_PAINT) {
        for (Win32Window* w : Win32ThreadWindows(self)) {
            if (NeedsPaint(w))
                return true;
        }
    }
    if (mask & QS_TIMER) {
        Clock::time_point now = Clock::now();
        // The next due time is only ever lowered here, so the caller has to start it at the
        // maximum. Without QS_TIMER it is left alone and timers do not shorten the wait.
        for (const Timer& timer : queue.timers) {
            if (timer.due <= now)
                return true;
            *nextTimer = std::min(*nextTimer, timer.due);
        }
    }
    return false;
}

} // namespace

bool Win32PostWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Thread 0 means that no window was found, and the result is then false. Unlike PostMessageA,
    // this path lets consecutive mouse moves merge.
    DWORD thread = Win32WindowThread(window);
    return thread && Post(thread, MakeMessage(window, message, wParam, lParam), true);
}

void Win32ForgetWindowMessages(HWND window)
{
    // Goes through every thread's queue. Sent messages are not touched here; the wait in
    // SendMessageA notices the missing window and removes its own entry.
    std::lock_guard<std::mutex> lock(Win32KernelLock());
    for (auto& [thread, queue] : Queues()) {
        std::erase_if(queue.posted, [window](const MSG& m) { return m.hwnd == window; });
        std::erase_if(queue.timers, [window](const Timer& t) { return t.window == window; });
    }
}

void Win32SetKeyDown(int key, bool down)
{
    if (key > 0 && key < 256)
        g_keys[key] = down;
}

WPARAM Win32MouseKeyFlags()
{
    WPARAM flags = 0;
    if (g_keys[VK_LBUTTON])
        flags |= MK_LBUTTON;
    if (g_keys[VK_RBUTTON])
        flags |= MK_RBUTTON;
    if (g_keys[VK_MBUTTON])
        flags |= MK_MBUTTON;
    if (g_keys[VK_SHIFT])
        flags |= MK_SHIFT;
    if (g_keys[VK_CONTROL])
        flags |= MK_CONTROL;
    return flags;
}

short GetKeyState(int key)
{
    // Only the high bit is reported, which makes the short negative while the key is down; the
    // toggle bit is never set.
    return key > 0 && key < 256 && g_keys[key] ? static_cast<short>(0x8000) : 0;
}

short GetAsyncKeyState(int key)
{
    return GetKeyState(key);
}

BOOL PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!message)
        return FALSE;
    // Sent messages and display events are handled before the lock is taken, since
    // ProcessSentMessages locks the same mutex. Sent messages therefore run even when the peek
    // finds nothing.
    ProcessSentMessages();
    Win32PumpDisplayEvents();
    std::lock_guard<std::mutex> lock(Win32KernelLock());
    if (!PeekLocked(GetCurrentThreadId(), message, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0))
        return FALSE;
    t_lastMessageTime = message->time;
    return TRUE;
}

BOOL GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax)
{
    if (!message)
        return -1;
    // Waiting on another thread's window or an unknown one could never succeed, so it is reported
    // as an error. A null window and -1 are exempt.
    if (window && window != reinterpret_cast<HWND>(-1) && Win32WindowThread(window) != GetCurrentThreadId())
        return -1;
    for (;;) {
        if (PeekMessageA(message, window, filterMin, filterMax, PM_REMOVE))
            return message->message == WM_QUIT ? 0 : 1;
        // Any input ends this wait, including input the filter rejects, so the loop peeks again
        // instead of relying on the result.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
    }
}

BOOL TranslateMessage(const MSG* message)
{
    if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN))
        return FALSE;
    int key = static_cast<int>(message->wParam);
    bool shift = GetKeyState(VK_SHIFT) < 0;
    int ch = 0;
    // Letter key codes equal the capital letters' ASCII codes: 'A' (65) without shift becomes 65 -
    // 65 + 97 = 97, 'a'. Digits with shift and other keys outside this list give no character and
    // return FALSE.
    if (key >= 'A' && key <= 'Z')
        ch = shift ? key : key - 'A' + 'a';
    else if (key >= '0' && key <= '9' && !shift)
        ch = key;
    else if (key == VK_SPACE || key == VK_RETURN || key == VK_TAB || key == VK_BACK || key == VK_ESCAPE)
        ch = key;
    if (!ch)
        return FALSE;
    // The character goes to the end of the queue, behind messages already waiting, and the key
    // message itself is left as it is.
    PostMessageA(message->hwnd, message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, static_cast<WPARAM>(ch),
                 message->lParam);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* message)
{
    if (!message)
        return 0;
    // A timer with a callback bypasses the window procedure; one without falls through and reaches
    // it as an ordinary WM_TIMER.
    if (message->message == WM_TIMER && message->lParam) {
        reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam, timeGetTime());
        return 0;
    }
    if (!message->hwnd)
        return 0;
    return SendMessageA(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Win32Window* target = Win32FindWindow(window);
    if (!target)
        return 0;
    DWORD owner = target->threadId;
    if (owner == GetCurrentThreadId() || owner == 0)
        return target->proc ? target->proc(window, message, wParam, lParam) : 0;
    // Another thread's window: its thread calls the procedure the next time it looks
    // at its queue, and this thread waits for the result.
    SentMessage sent;
    sent.message = MakeMessage(window, message, wParam, lParam);
    {
        std::unique_lock<std::mutex> lock(Win32KernelLock());
        // The queue stores the address of a local variable, so the entry has to be off the queue
        // before this function returns.
        Queues()[owner].sent.push_back(&sent);
    }
    Win32WakeWaiters();
    std::unique_lock<std::mutex> lock(Win32KernelLock());
    // The condition is evaluated under the kernel lock, so it can read done and edit the owner's
    // queue directly.
    Win32WaitUntil(lock, INFINITE, [&] {
        if (sent.done)
            return true;
        if (!Win32FindWindow(window)) {
            // The window went away before its thread took the message.
            std::erase(Queues()[owner].sent, &sent);
            return true;
        }
        return false;
    });
    return sent.result;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without a window the message goes to the calling thread's own queue.
    if (!window)
        return PostThreadMessageA(GetCurrentThreadId(), message, wParam, lParam);
    DWORD thread = Win32WindowThread(window);
    if (!thread)
        return FALSE;
    return Post(thread, MakeMessage(window, message, wParam, lParam), false);
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!threadId)
        return FALSE;
    return Post(threadId, MakeMessage(nullptr, message, wParam, lParam), false);
}

void PostQuitMessage(int exitCode)
{
    {
        std::lock_guard<std::mutex> lock(Win32KernelLock());
        Queue& queue = Queues()[GetCurrentThreadId()];
        // A second call before the quit is fetched replaces the exit code; there is still only one
        // WM_QUIT.
        queue.quit = true;
        queue.quitCode = exitCode;
    }
    Win32WakeWaiters();
}

DWORD GetMessageTime()
{
    return t_lastMessageTime;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC proc)
{
    if (window && Win32WindowThread(window) != GetCurrentThreadId())
        return 0;
    // Timers without a window get a fresh id and the caller's id is ignored, so the returned value
    // is the one to pass to KillTimer.
    if (!window)
        id = g_nextTimerId++;
    // Short periods, zero included, are raised to the minimum, so a timer cannot be due again the
    // moment it is fetched.
    UINT period = std::max(milliseconds, USER_TIMER_MINIMUM);
    {
        std::lock_guard<std::mutex> lock(Win32KernelLock());
        auto& timers = Queues()[GetCurrentThreadId()].timers;
        Timer timer{window, id, period, proc, Clock::now() + std::chrono::milliseconds(period)};
        auto it = std::find_if(timers.begin(), timers.end(),
                               [&](const Timer& t) { return t.window == window && t.id == id; });
        if (it != timers.end())
            *it = timer; // setting an existing timer restarts it
        else
            timers.push_back(timer);
    }
    // A sleeping wait has computed its timeout from the old timers and must compute it again.
    Win32WakeWaiters();
    return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    std::lock_guard<std::mutex> lock(Win32KernelLock());
    // Only the calling thread's timers are searched, which is also where SetTimer puts them.
    auto& timers = Queues()[GetCurrentThreadId()].timers;
    auto removed = std::erase_if(timers, [&](const Timer& t) { return t.window == window && t.id == id; });
    return removed > 0;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask)
{
    // One slot is kept back because WAIT_OBJECT_0 + count is the result that reports input.
    if (count > MAXIMUM_WAIT_OBJECTS - 1 || (count > 0 && !handles))
        return WAIT_FAILED;
    DWORD self = GetCurrentThreadId();
    Clock::time_point start = Clock::now();
    Clock::time_point deadline = milliseconds == INFINITE ? Clock::time_point::max()
                                                          : start + std::chrono::milliseconds(milliseconds);
    int wakeFd = Win32ThreadWakeFd();
    for (;;) {
        ProcessSentMessages();
        Win32PumpDisplayEvents();
        // Drained before the state is checked: a wake arriving after this leaves the descriptor
        // readable and ends the poll below. Draining after the check could swallow a wake and
        // sleep through its change.
        Win32DrainThreadWakeFd();
        Clock::time_point nextTimer = Clock::time_point::max();
        DWORD result = WAIT_TIMEOUT;
        // Under the kernel lock: true when the wait is over, with its result.
        auto check = [&]() {
            const bool input = InputPending(self, wakeMask, &nextTimer);
            result = Win32LookAtWaitObjects(count, handles, waitAll, input);
            if (result != WAIT_TIMEOUT)
                return true;
            if (!waitAll && input) {
                result = WAIT_OBJECT_0 + count;
                return true;
            }
            return false;
        };
        {
            std::lock_guard<std::mutex> lock(Win32KernelLock());
            if (check())
                return result;
        }
        Clock::time_point now = Clock::now();
        // Tested only after the check, so a timeout of 0 still looks at the objects and the queue
        // once.
        if (now >= deadline)
            return WAIT_TIMEOUT;
        Clock::time_point until = std::min(deadline, nextTimer);
        int timeout = -1;
        if (until != Clock::time_point::max()) {
            // Rounded up, since 0.4 ms cut down to 0 would make poll return at once and spin until
            // the timer is due. The clamp keeps the value inside int; a longer wait simply takes
            // another round.
            auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
            timeout = static_cast<int>(std::clamp<long long>(ms, 0, 1 << 30));
        }
        pollfd fds[2];
        int n = 0;
        if (wakeFd >= 0)
            fds[n++] = pollfd{wakeFd, POLLIN, 0};
        // Only the display thread watches the display connection; other threads rely on the wake
        // descriptor.
        int displayFd = Win32IsDisplayThread() ? Win32DisplayFd() : -1;
        if (displayFd >= 0)
            fds[n++] = pollfd{displayFd, POLLIN, 0};
        if (n == 0) {
            // No eventfd: wait on the kernel condition variable instead (no display input).
            std::unique_lock<std::mutex> lock(Win32KernelLock());
            // A false return means the time ran out, perhaps only up to the next timer, so the
            // loop starts over and judges the deadline itself.
            if (Win32WaitUntil(lock, timeout < 0 ? INFINITE : static_cast<DWORD>(timeout), check))
                return result;
            continue;
        }
        ::poll(fds, static_cast<nfds_t>(n), timeout);
    }
}
