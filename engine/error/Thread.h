// CThread: the engine's worker thread, its entry guarded by the crash filter; stop on request.
#pragma once

#include "engine/error/Event.h"
#include "win32/Thread.h"

#include <atomic>
#include <cstdint>

class CThread {
public:
    enum : std::uint32_t {
        FLAG_STOP = 1u << 0,    // a stop has been asked for
        FLAG_RUNNING = 1u << 1, // Run is under way
    };

    CThread();
    // Asks a running thread to stop and waits for it.
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Asks the thread to stop (FLAG_STOP and the stop event) and waits for it: forever
    // with `wait`, not at all without. 0 when there is no thread; WAIT_TIMEOUT when it
    // still runs; otherwise CloseHandle's result, the handle forgotten.
    virtual DWORD Stop(bool wait);
    virtual void OnFinished() {}
    virtual int Run() = 0;

    // Starts the thread (stack size and flags as _beginthreadex takes them); its handle,
    // or null with the id cleared on failure. The id goes to `pId` when given.
    HANDLE Start(void* pSecurity, unsigned nStackSize, unsigned nFlags, unsigned* pId);

    std::uint32_t GetFlags() const { return m_nFlags.load(); }
    bool StopRequested() const { return (m_nFlags.load() & FLAG_STOP) != 0; }
    HANDLE GetStopEvent() const { return m_stopEvent.GetHandle(); }
    HANDLE GetHandle() const { return m_hThread; }
    unsigned GetId() const { return m_nId; }

private:
    static unsigned Entry(void* pThis);

    std::atomic<std::uint32_t> m_nFlags{0};
    HANDLE m_hThread = nullptr;
    unsigned m_nId = 0;
    CEvent m_stopEvent;
};
