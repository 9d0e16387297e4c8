// CrashFilter and CrashInfo: the unhandled-exception filter of WinMain's guard and of every CThread.
//
// On Linux the "structured exceptions" are two kinds of failure: a C++ exception that
// leaves WinMain's run or a CThread's Run (caught there, its stack unwound), and a
// processor fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL), which FaultSignals turns into a
// call of this filter from a safe thread on the faulting thread's behalf.
#pragma once

#include <csignal>
#include <cstdint>

constexpr long EXCEPTION_CONTINUE_SEARCH = 0;
constexpr long EXCEPTION_EXECUTE_HANDLER = 1;

// The exception information the fatal paths take.
struct CrashInfo {
    int signal = 0;             // the fault's signal; 0 for an exception
    int code = 0;               // its si_code (SI_USER and friends when sent from outside)
    void* address = nullptr;    // the faulting address, when the fault has one
    std::uint32_t threadId = 0; // the failing thread (its Win32 id)
    bool unwoundOnUiThread = false; // an exception caught by WinMain's guard, its stack unwound

    // An exception on the calling thread.
    static CrashInfo ForThisThread();
};

// With a debugger attached, or once the one-shot flag is spent: EXCEPTION_CONTINUE_SEARCH.
// Otherwise disarms the flag and reports through g_pErrorLog->OnUnhandledException,
// which ends the process with -1; EXCEPTION_EXECUTE_HANDLER should it ever return.
long CrashFilter(CrashInfo* pInfo);
// True until the filter has reported once (the flag is armed at process start).
bool CrashFilterArmed();
// Spends the one-shot flag (the terminate handler's report, a crash report's own
// process): whether it was still armed.
bool DisarmCrashFilter();
