// CDumpThread: the worker that WriteDump runs while the faulting thread waits.
#pragma once

#include "engine/error/Thread.h"

class CDumpThread : public CThread {
public:
    CDumpThread(void* pExceptionInfo, std::uint32_t nFaultingThreadId)
        : m_pExceptionInfo(pExceptionInfo), m_nFaultingThreadId(nFaultingThreadId)
    {
    }
    // Dump writing is switched off: says so in a message box and returns 0.
    int Run() override;

private:
    // Kept for a dump writer; unused while dumps are off.
    void* m_pExceptionInfo;
    std::uint32_t m_nFaultingThreadId;
};
