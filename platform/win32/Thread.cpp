// Win32 stand-in for threads: thread ids, the runtime's _beginthreadex, Sleep.
#include "win32/Thread.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Runs threads as kernel objects whose handles become signalled when the thread procedure returns.
// The new thread takes its preassigned id, runs the procedure, then records the exit code and the
// finished flag under the kernel lock and wakes the waiters. Threads started elsewhere get an id
// when they first ask for one, from the same counter.
std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

class ThreadObject final : public Win32KernelObject {
public:
    bool IsSignalled() const override { return m_finished; }
    ~ThreadObject() override
    {
        // A std::thread destroyed while joinable terminates the program, so it is joined or
        // detached here. A thread closing its own handle cannot join itself, and joining an
        // unfinished one would block CloseHandle.
        if (m_thread.joinable()) {
            if (m_thread.get_id() == std::this_thread::get_id())
                m_thread.detach();
            else if (m_finished)
                m_thread.join();
            else
                m_thread.detach();
        }
    }
    std::thread m_thread;
    bool m_finished = false;
    DWORD m_exitCode = 0x103; // STILL_ACTIVE
};

} // namespace

DWORD GetCurrentThreadId()
{
    // 0 marks a thread without an id; the counter starts at 1.
    if (t_threadId == 0)
        t_threadId = g_nextThreadId.fetch_add(1);
    return t_threadId;
}

void Sleep(DWORD milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::uintptr_t _beginthreadex(void*, unsigned, Win32ThreadProc proc, void* argument, unsigned, unsigned* threadId)
{
    if (!proc)
        return 0;
    auto* object = new ThreadObject;
    HANDLE handle = Win32RegisterObject(object);
    DWORD id = g_nextThreadId.fetch_add(1);
    // The handle stays registered until CloseHandle; the thread only touches the
    // object through the handle, under the kernel lock, so a closed handle is safe.
    {
        // Held until `m_thread` is assigned: a thread that finishes at once waits for this lock
        // before it can mark the object finished.
        std::lock_guard<std::mutex> lock(Win32KernelLock());
        object->m_thread = std::thread([handle, id, proc, argument]() {
            t_threadId = id;
            unsigned code = proc(argument);
            {
                std::lock_guard<std::mutex> inner(Win32KernelLock());
                // Null when the handle was closed meanwhile; the exit code is then dropped.
                if (auto* self = dynamic_cast<ThreadObject*>(Win32LookupObject(handle))) {
                    self->m_exitCode = code;
                    self->m_finished = true;
                }
            }
            Win32WakeWaiters();
        });
    }
    if (threadId)
        *threadId = id;
    return reinterpret_cast<std::uintptr_t>(handle);
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode)
{
    std::lock_guard<std::mutex> lock(Win32KernelLock());
    auto* object = dynamic_cast<ThreadObject*>(Win32LookupObject(thread));
    if (!object || !exitCode)
        return FALSE;
    *exitCode = object->m_exitCode;
    return TRUE;
}
