// CErrorLog and g_pErrorLog: every error raised since start, per thread, and the fatal paths.
#pragma once

#include "engine/error/CriticalSection.h"
#include "engine/error/Error.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CErrorLog {
public:
    // Publishes itself as g_pErrorLog and installs OnTerminate as this thread's
    // terminate handler.
    CErrorLog();
    virtual ~CErrorLog();
    CErrorLog(const CErrorLog&) = delete;
    CErrorLog& operator=(const CErrorLog&) = delete;

    virtual void Report(const qex::CErrorData& error);
    virtual void DebugPrint(const char* text);
    // The crash dialog: 1 (write dump), 7 (don't) or -1 (no dialog).
    virtual int ShowCrashDialog(const qex::CErrorData& error);
    virtual void Record(const qex::CErrorData& error);
    [[noreturn]] virtual void OnTerminate();
    [[noreturn]] virtual void OnUnhandledException(void* exceptionInfo);
    virtual void WriteDump(void* exceptionInfo);

    // The newest error raised by the thread, or false when it raised none.
    bool FindError(std::uint32_t threadId, qex::CErrorData& error) const;
    // Fills an empty message from the error-code table.
    static void Prepare(qex::CErrorData& error);

    // A copy of every recorded error, oldest first.
    std::vector<qex::CErrorData> GetErrors();

private:
    [[noreturn]] void Die(qex::CErrorData error, void* exceptionInfo);
    // The fatal path of a process that may hold any lock: the dialog from a fresh process
    // of the program (or the report on standard error), the dump step, ExitProcess(-1).
    [[noreturn]] void DieOutOfProcess(std::uint32_t threadId, void* exceptionInfo);
    // The thread's newest message (prepared from the code table), or "Unknown error",
    // into `text`; allocates nothing and waits for the lock only a short while.
    void CopyMessage(std::uint32_t threadId, char* text, std::size_t size) const;

    std::vector<qex::CErrorData> m_errors;
    mutable CCriticalSection m_lock;
};

extern CErrorLog* g_pErrorLog;
