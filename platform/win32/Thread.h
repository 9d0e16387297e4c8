// Win32 stand-in for threads: thread ids, the runtime's _beginthreadex, Sleep.
//
// A thread handle is a kernel object that becomes signalled when the thread ends, so
// that WaitForSingleObject on it joins. Closing the handle of a running thread
// detaches it.
#pragma once

#include "win32/Sync.h"

DWORD GetCurrentThreadId();
void Sleep(DWORD milliseconds);

using Win32ThreadProc = unsigned (*)(void* argument);
// The runtime's _beginthreadex: returns the thread handle (0 on failure) and writes the
// id through threadId when given. Stack size and creation flags are ignored: threads
// always start running.
std::uintptr_t _beginthreadex(void* security, unsigned stackSize, Win32ThreadProc proc, void* argument,
                              unsigned initFlags, unsigned* threadId);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
