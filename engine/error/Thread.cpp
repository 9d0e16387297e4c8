// CThread: the engine's worker thread, its entry guarded by the crash filter; stop on request.
#include "engine/error/Thread.h"

#include "engine/error/CrashFilter.h"

CThread::CThread()
{
    m_stopEvent.Reset();
}

CThread::~CThread()
{
    if (m_hThread) {
        m_nFlags |= FLAG_STOP;
        m_stopEvent.Set();
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
}

HANDLE CThread::Start(void* pSecurity, unsigned nStackSize, unsigned nFlags, unsigned* pId)
{
    unsigned id = 0;
    const std::uintptr_t handle = _beginthreadex(pSecurity, nStackSize, Entry, this, nFlags, &id);
    if (!handle) {
        m_nId = 0;
        return nullptr;
    }
    m_hThread = reinterpret_cast<HANDLE>(handle);
    m_nId = id;
    if (pId)
        *pId = id;
    return m_hThread;
}

DWORD CThread::Stop(bool wait)
{
    if (!m_hThread)
        return 0;
    m_nFlags |= FLAG_STOP;
    m_stopEvent.Set();
    const DWORD result = WaitForSingleObject(m_hThread, wait ? INFINITE : 0);
    if (result == WAIT_TIMEOUT)
        return result;
    const BOOL closed = CloseHandle(m_hThread);
    m_hThread = nullptr;
    return static_cast<DWORD>(closed);
}

unsigned CThread::Entry(void* pThis)
{
    auto* thread = static_cast<CThread*>(pThis);
    // The structured-exception guard: whatever escapes Run goes to the crash filter
    // (processor faults reach it through the fault signals, on this thread's behalf).
    try {
        thread->m_nFlags |= FLAG_RUNNING;
        const int result = thread->Run();
        thread->m_nFlags &= ~FLAG_RUNNING;
        thread->OnFinished();
        return static_cast<unsigned>(result);
    } catch (...) {
        CrashInfo info = CrashInfo::ForThisThread();
        if (CrashFilter(&info) == EXCEPTION_CONTINUE_SEARCH)
            throw;
        return static_cast<unsigned>(-1);
    }
}
