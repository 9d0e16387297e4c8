// CErrorLog and g_pErrorLog: every error raised since start, per thread, and the fatal paths.
#include "engine/error/ErrorLog.h"

#include "engine/error/CrashDialog.h"
#include "engine/error/CrashFilter.h"
#include "engine/error/CrashReporter.h"
#include "engine/error/CrashTemplate.h"
#include "engine/error/DumpThread.h"
#include "engine/error/ErrorCodes.h"
#include "engine/error/FaultSignals.h"
#include "win32/Debug.h"
#include "win32/Thread.h"

#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <new>

CErrorLog* g_pErrorLog = nullptr;

namespace {

void TerminateHandler()
{
    // As the crash filter: a debugger sees the failure itself, and a failure after the
    // first report (one inside the dialog, or rethrown past the filter) ends the process
    // by the runtime's default.
    if (IsDebuggerPresent() || !DisarmCrashFilter())
        std::abort();
    if (g_pErrorLog)
        g_pErrorLog->OnTerminate();
    ExitProcess(static_cast<UINT>(-1));
}

// Waits so long for the error log's lock on the crash path; its holder may be the
// thread that failed.
constexpr int kLockTries = 100;
constexpr long kLockPauseNs = 10 * 1000 * 1000;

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

void CErrorLog::CopyMessage(std::uint32_t threadId, char* text, std::size_t size) const
{
    const char* found = "Unknown error";
    bool locked = false;
    for (int i = 0; i < kLockTries && !(locked = m_lock.TryEnter()); ++i) {
        timespec pause{0, kLockPauseNs};
        nanosleep(&pause, nullptr);
    }
    // No allocation: the message is copied straight out of the newest matching error.
    if (locked) {
        for (auto it = m_errors.rbegin(); it != m_errors.rend(); ++it) {
            if (it->m_dwThreadId != threadId)
                continue;
            found = it->m_strMessage.c_str();
            if (it->m_strMessage.IsEmpty() && (it->m_nGroup != 0 || it->m_nCode != 0)) {
                const char* table = qex::FindErrorCodeText(it->m_nGroup, it->m_nCode);
                found = table ? table : "";
            }
            break;
        }
    }
    std::size_t n = 0;
    for (; found[n] && n + 1 < size; ++n)
        text[n] = found[n];
    if (size)
        text[n] = '\0';
    if (locked)
        m_lock.Leave();
}

void CErrorLog::DieOutOfProcess(std::uint32_t threadId, void* exceptionInfo)
{
    crash::BeginCrashPath(static_cast<const CrashInfo*>(exceptionInfo));
    static char message[crash::REQUEST_LIMIT + 1];
    CopyMessage(threadId, message, sizeof message);
    crash::SetReportMessage(message);
    const int answer = crash::AskReporter(crash::Request::Dialog, message);
    if (answer < 0)
        crash::ReportToStandardError(crash::HasReporter() ? "no crash dialog could be shown" : "no crash dialog in this program");
    crash::ArmWatchdog(crash::STEP_SECONDS);
    if (answer == crash::ID_WRITE_DUMP && exceptionInfo)
        WriteDump(exceptionInfo);
    ExitProcess(static_cast<UINT>(-1));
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
    // Nothing was unwound: the thread may hold any lock, so the dialog always comes from
    // a process of its own. No dump step: there is no exception information.
    DieOutOfProcess(GetCurrentThreadId(), nullptr);
}

void CErrorLog::OnUnhandledException(void* exceptionInfo)
{
    // A processor fault is reported from the crash thread on the faulting thread's
    // behalf: the error looked for is that thread's.
    const auto* info = static_cast<const CrashInfo*>(exceptionInfo);
    const std::uint32_t threadId = info && info->threadId ? info->threadId : GetCurrentThreadId();
    // The dialog runs in this process only for an error unwound to WinMain in a program
    // that cannot show its crashes from a process of their own: after a processor fault,
    // or on another thread, a lock the dialog needs may be held for ever.
    if (crash::HasReporter() || !info || !info->unwoundOnUiThread)
        DieOutOfProcess(threadId, exceptionInfo);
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
