// CrashFilter and CrashInfo: the unhandled-exception filter of WinMain's guard and of every CThread.
#include "engine/error/CrashFilter.h"

#include "engine/error/ErrorLog.h"
#include "win32/Debug.h"
#include "win32/Thread.h"

#include <atomic>

namespace {

// The crash report is made once per process: a second failure (say, inside the
// dialog) goes to the default handling.
std::atomic<bool> g_armed{true};

} // namespace

CrashInfo CrashInfo::ForThisThread()
{
    CrashInfo info;
    info.threadId = GetCurrentThreadId();
    return info;
}

long CrashFilter(CrashInfo* pInfo)
{
    if (IsDebuggerPresent())
        return EXCEPTION_CONTINUE_SEARCH;
    if (!g_armed.exchange(false))
        return EXCEPTION_CONTINUE_SEARCH;
    if (g_pErrorLog)
        g_pErrorLog->OnUnhandledException(pInfo);
    return EXCEPTION_EXECUTE_HANDLER;
}

bool CrashFilterArmed()
{
    return g_armed.load();
}

bool DisarmCrashFilter()
{
    return g_armed.exchange(false);
}
