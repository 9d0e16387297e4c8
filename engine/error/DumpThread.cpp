// CDumpThread: the worker that WriteDump runs while the faulting thread waits.
#include "engine/error/DumpThread.h"

#include "win32/Dialog.h"

int CDumpThread::Run()
{
    (void)m_pExceptionInfo;
    (void)m_nFaultingThreadId;
    MessageBoxA(nullptr, "Crash dumps disabled.", "Error", MB_OK);
    return 0;
}
