// Win32 stand-in for kernel32's waitable handles, events and critical sections.
#include "win32/Sync.h"

#include <chrono>
#include <condition_variable>
#include <unordered_map>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Maps handles to kernel objects and lets threads sleep until those objects are signalled. A
// change that can end a wait is made under the kernel lock and followed by a wake, which notifies
// the condition variable and writes to each registered thread's eventfd. Woken threads look their
// handles up again and, when satisfied, consume the signals within that same locked look. Critical
// sections stand apart: each wraps its own heap-allocated recursive mutex.
std::mutex g_kernelLock;
// Kernel objects may be made during static construction (an application object's
// events), before this file's own statics would be: the containers are made on first use.
std::condition_variable& KernelWake()
{
    static std::condition_variable wake;
    return wake;
}
std::unordered_map<HANDLE, Win32KernelObject*>& Objects()
{
    static std::unordered_map<HANDLE, Win32KernelObject*> objects;
    return objects;
}
std::uintptr_t g_nextHandle = 0x100;

class Event final : public Win32KernelObject {
public:
    Event(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}
    bool IsSignalled() const override { return m_signalled; }
    // An auto-reset event lets one wait through per signal: the wait that sees it clears it under
    // the same lock. A manual-reset event stays signalled until ResetEvent.
    void OnWaitSatisfied() override
    {
        if (!m_manualReset)
            m_signalled = false;
    }
    bool m_manualReset;
    bool m_signalled;
};

// The wake descriptors of threads that wait with poll(); a leaf lock guards the list.
std::mutex g_wakeFdLock;
std::vector<int>& WakeFds()
{
    static std::vector<int> fds;
    return fds;
}

struct ThreadWakeFd {
    int fd = -1;
    ThreadWakeFd()
    {
        fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (fd >= 0) {
            std::lock_guard<std::mutex> lock(g_wakeFdLock);
            WakeFds().push_back(fd);
        }
    }
    ~ThreadWakeFd()
    {
        if (fd < 0)
            return;
        {
            // Off the list before the close, so that Win32WakeWaiters cannot write to a closed or
            // reused descriptor number.
            std::lock_guard<std::mutex> lock(g_wakeFdLock);
            std::erase(WakeFds(), fd);
        }
        ::close(fd);
    }
};

ThreadWakeFd& ThisThreadWakeFd()
{
    thread_local ThreadWakeFd wake;
    return wake;
}

Event* LookupEvent(HANDLE handle)
{
    return dynamic_cast<Event*>(Win32LookupObject(handle));
}

} // namespace

std::mutex& Win32KernelLock()
{
    return g_kernelLock;
}

void Win32WakeWaiters()
{
    KernelWake().notify_all();
    std::lock_guard<std::mutex> lock(g_wakeFdLock);
    for (int fd : WakeFds()) {
        std::uint64_t one = 1;
        // A full counter is still readable, so a failed write loses nothing.
        [[maybe_unused]] ssize_t written = ::write(fd, &one, sizeof one);
    }
}

int Win32ThreadWakeFd()
{
    return ThisThreadWakeFd().fd;
}

void Win32DrainThreadWakeFd()
{
    int fd = ThisThreadWakeFd().fd;
    std::uint64_t count;
    // One read of an eventfd returns the whole count and zeroes it (three wake-ups read as 3). The
    // next read fails, as the descriptor is non-blocking, and that ends the loop.
    if (fd >= 0)
        while (::read(fd, &count, sizeof count) > 0) {
        }
}

// Takes the kernel lock itself, so the caller must not hold it: the mutex is not recursive.
HANDLE Win32RegisterObject(Win32KernelObject* object)
{
    std::lock_guard<std::mutex> lock(g_kernelLock);
    // Handle values only go up, starting at 0x104, so a closed handle is not mistaken for a later
    // object.
    g_nextHandle += 4;
    HANDLE handle = reinterpret_cast<HANDLE>(g_nextHandle);
    Objects()[handle] = object;
    return handle;
}

Win32KernelObject* Win32LookupObject(HANDLE handle)
{
    auto it = Objects().find(handle);
    return it == Objects().end() ? nullptr : it->second;
}

bool Win32WaitFor(std::unique_lock<std::mutex>& lock, DWORD milliseconds, bool (*ready)(void*), void* context)
{
    if (milliseconds == INFINITE) {
        // `ready` may consume a signal when it returns true, so a success must end the wait at
        // once and not be asked for again.
        while (!ready(context))
            KernelWake().wait(lock);
        return true;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!ready(context)) {
        // A last look at the deadline catches a change that arrived with the time-out. With 0
        // milliseconds the wait is a plain poll.
        if (KernelWake().wait_until(lock, deadline) == std::cv_status::timeout)
            return ready(context);
    }
    return true;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR)
{
    return Win32RegisterObject(new Event(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE handle)
{
    {
        std::lock_guard<std::mutex> lock(g_kernelLock);
        Event* event = LookupEvent(handle);
        if (!event)
            return FALSE;
        event->m_signalled = true;
    }
    Win32WakeWaiters();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(g_kernelLock);
    Event* event = LookupEvent(handle);
    if (!event)
        return FALSE;
    event->m_signalled = false;
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    Win32KernelObject* object = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_kernelLock);
        auto it = Objects().find(handle);
        if (it == Objects().end())
            return FALSE;
        object = it->second;
        Objects().erase(it);
    }
    // Deleted after the lock is released, since a thread object's destructor may join. Waiters
    // keep handles rather than object pointers between looks, and the wake lets them find the
    // handle gone.
    delete object;
    Win32WakeWaiters();
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles)
        return WAIT_FAILED;
    std::unique_lock<std::mutex> lock(g_kernelLock);
    // Checked up front because a look without `waitAll` stops at the first signalled handle and
    // would not reach a bad one behind it.
    for (DWORD i = 0; i < count; ++i) {
        if (!Win32LookupObject(handles[i]))
            return WAIT_FAILED;
    }
    DWORD result = WAIT_TIMEOUT;
    // WAIT_FAILED counts as ready too, so closing one of the handles during the wait can end it
    // with that result.
    auto ready = [&]() {
        result = Win32LookAtWaitObjects(count, handles, waitAll, true);
        return result != WAIT_TIMEOUT;
    };
    if (!Win32WaitUntil(lock, milliseconds, ready))
        return WAIT_TIMEOUT;
    return result;
}

DWORD Win32LookAtWaitObjects(DWORD count, const HANDLE* handles, BOOL waitAll, bool more)
{
    // An empty set must not count as all signalled.
    bool all = count > 0;
    for (DWORD i = 0; i < count; ++i) {
        Win32KernelObject* object = Win32LookupObject(handles[i]);
        if (!object)
            return WAIT_FAILED;
        if (object->IsSignalled()) {
            if (!waitAll) {
                object->OnWaitSatisfied();
                return WAIT_OBJECT_0 + i;
            }
        } else {
            all = false;
        }
    }
    // Signals are consumed only once every object and `more` hold; taking them earlier would use
    // up an auto-reset event for a wait that goes on.
    if (waitAll && all && more) {
        for (DWORD i = 0; i < count; ++i)
            Win32LookupObject(handles[i])->OnWaitSatisfied();
        return WAIT_OBJECT_0;
    }
    return WAIT_TIMEOUT;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    section->impl = new std::recursive_mutex;
}

void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    delete section->impl;
    section->impl = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    section->impl->lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    // Succeeds again for the thread that already owns the section; each success needs its own
    // LeaveCriticalSection.
    return section->impl->try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    section->impl->unlock();
}
