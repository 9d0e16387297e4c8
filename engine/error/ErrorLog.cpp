// CErrorLog and g_pErrorLog: every error raised since start, per thread, and the fatal paths.
#include "engine/error/ErrorLog.h"

#include "engine/error/CrashDialog.h"
#include "engine/error/CrashFilter.h"
#include "engine/error/CrashTemplate.h"
#include "engine/error/DumpThread.h"
#include "engine/error/ErrorCodes.h"
#include "engine/error/FaultSignals.h"
#include "win32/Debug.h"
#include "win32/Thread.h"

#include <exception>
#include <memory>
#include <new>

CErrorLog* g_pErrorLog = nullptr;

namespace {

void TerminateHandler()
{
    if (g_pErrorLog)
        g_pErrorLog->OnTerminate();
    ExitProcess(static_cast<UINT>(-1));
}

} // namespace

CErrorLog::CErrorLog()
{
    m_lock.Init();
    g_pErrorLog = this;
    std::set_terminate(TerminateHandler);
    InstallFaultSignals();
}

CErrorLog::~CErrorLog()
{
    if (g_pErrorLog == this)
        g_pErrorLog = nullptr;
    m_lock.Delete();
}

void CErrorLog::Report(const qex::CErrorData& error)
{
    Record(error);
}

void CErrorLog::DebugPrint(const char* text)
{
    OutputDebugStringA(text);
}

int CErrorLog::ShowCrashDialog(const qex::CErrorData& error)
{
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[crash::TEMPLATE_SIZE]());
    if (!buffer || !crash::BuildTemplate(error.m_strMessage.c_str(), buffer.get(), crash::TEMPLATE_SIZE))
        return -1;
    // Without a display the dialog's texts go to standard error and the answer is
    // "&Don't write dump" (the dialog makes it the default button then).
    CCrashDialog dialog;
    return static_cast<int>(dialog.RunModal(buffer.get()));
}

void CErrorLog::Record(const qex::CErrorData& error)
{
    CLock lock(m_lock);
    m_errors.push_back(error);
}

bool CErrorLog::FindError(std::uint32_t threadId, qex::CErrorData& error) const
{
    // Only the dying thread reads here, but other threads may still be appending.
    CLock lock(m_lock);
    for (auto it = m_errors.rbegin(); it != m_errors.rend(); ++it) {
        if (it->m_dwThreadId == threadId) {
            error = *it;
            return true;
        }
    }
    return false;
}

void CErrorLog::Prepare(qex::CErrorData& error)
{
    if (error.m_strMessage.IsEmpty() && (error.m_nGroup != 0 || error.m_nCode != 0)) {
        const char* text = qex::FindErrorCodeText(error.m_nGroup, error.m_nCode);
        error.m_strMessage = text;
    }
}

std::vector<qex::CErrorData> CErrorLog::GetErrors()
{
    CLock lock(m_lock);
    return m_errors;
}

void CErrorLog::Die(qex::CErrorData error, void* exceptionInfo)
{
    int answer = ShowCrashDialog(error);
    if (answer == 1 && exceptionInfo)
        WriteDump(exceptionInfo);
    ExitProcess(static_cast<UINT>(-1));
}

void CErrorLog::OnTerminate()
{
    qex::CErrorData error;
    if (FindError(GetCurrentThreadId(), error))
        Prepare(error);
    else
        error = qex::CErrorData("Unknown error");
    Die(error, nullptr);
}

void CErrorLog::OnUnhandledException(void* exceptionInfo)
{
    // A processor fault is reported from the crash thread on the faulting thread's
    // behalf: the error looked for is that thread's.
    const auto* info = static_cast<const CrashInfo*>(exceptionInfo);
    const std::uint32_t threadId = info && info->threadId ? info->threadId : GetCurrentThreadId();
    qex::CErrorData error;
    if (FindError(threadId, error))
        Prepare(error);
    else
        error = qex::CErrorData("Unknown error");
    Die(error, exceptionInfo);
}

void CErrorLog::WriteDump(void* exceptionInfo)
{
    // Dump writing is switched off: a worker says so while this thread waits.
    const auto* info = static_cast<const CrashInfo*>(exceptionInfo);
    CDumpThread thread(exceptionInfo, info && info->threadId ? info->threadId : GetCurrentThreadId());
    if (thread.Start(nullptr, 0, 0, nullptr))
        thread.Stop(true);
}
