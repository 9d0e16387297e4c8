// Win32 stand-in for kernel32's waitable handles, events and critical sections.
//
// Every kernel object (event, thread) lives behind a HANDLE and is signalled or not.
// All signal state is guarded by one process-wide mutex and every change wakes one
// process-wide condition variable; waits re-check their handles under that mutex.
// The program has only a handful of waitable objects, so this simple scheme is
// exact (no lost wake-ups) and cheap. Other parts of the stand-in (the thread message
// queue) wake waiters through Win32WakeWaiters().
//
// Critical sections are recursive, as on Win32.
#pragma once

#include "win32/Types.h"

#include <mutex>

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
BOOL CloseHandle(HANDLE handle);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// A critical section: recursive mutual exclusion within the process.
struct CRITICAL_SECTION {
    std::recursive_mutex* impl = nullptr;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
// Enters when no other thread holds the section (TRUE), without waiting.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);

// --- for the rest of the stand-in -------------------------------------------------

// A waitable kernel object. Signal state is read and written under Win32KernelLock().
struct Win32KernelObject {
    virtual ~Win32KernelObject() = default;
    // Called under the kernel lock: true when a wait on this object is satisfied now.
    virtual bool IsSignalled() const = 0;
    // Called under the kernel lock when a wait has been satisfied by this object.
    virtual void OnWaitSatisfied() {}
};

std::mutex& Win32KernelLock();
// One look at the objects of a wait, under the kernel lock: WAIT_FAILED when a handle is
// not a kernel object; without `waitAll`, WAIT_OBJECT_0 + i for the first signalled one
// (its wait satisfied); with it, WAIT_OBJECT_0 when every one is signalled and `more`
// (the caller's own condition, such as input for a message wait) holds too, every wait
// satisfied; else WAIT_TIMEOUT.
DWORD Win32LookAtWaitObjects(DWORD count, const HANDLE* handles, BOOL waitAll, bool more);
// Wakes every waiting thread so that it re-checks its objects. Call after changing any
// state a waiter may be waiting for, with or without the kernel lock held.
void Win32WakeWaiters();
// A descriptor (an eventfd) of the calling thread that becomes readable whenever
// Win32WakeWaiters runs, for waits that poll() other descriptors as well (the message
// wait polls it with the display connection). Drain it before checking the state
// waited for, then poll: a wake-up between the check and the poll is not lost. -1 when
// no eventfd can be made.
int Win32ThreadWakeFd();
void Win32DrainThreadWakeFd();
// Registers a new object and returns its handle.
HANDLE Win32RegisterObject(Win32KernelObject* object);
// The object behind a handle, or null (unknown or closed handle). Kernel lock held.
Win32KernelObject* Win32LookupObject(HANDLE handle);
// Waits, under the kernel lock held by `lock`, until `ready()` holds or the time-out
// passes. Returns false on time-out.
template <class Ready>
bool Win32WaitUntil(std::unique_lock<std::mutex>& lock, DWORD milliseconds, Ready ready);
bool Win32WaitFor(std::unique_lock<std::mutex>& lock, DWORD milliseconds, bool (*ready)(void*), void* context);

template <class Ready>
bool Win32WaitUntil(std::unique_lock<std::mutex>& lock, DWORD milliseconds, Ready ready)
{
    return Win32WaitFor(lock, milliseconds, [](void* c) { return (*static_cast<Ready*>(c))(); }, &ready);
}
