// CDumpThread: the worker that WriteDump runs while the faulting thread waits.
#include "engine/error/DumpThread.h"

#include "engine/error/CrashReporter.h"
#include "win32/Dialog.h"

int CDumpThread::Run()
{
    (void)m_pExceptionInfo;
    (void)m_nFaultingThreadId;
    // In a process on its crash path the box, like the dialog, comes from a fresh process.
    if (crash::InCrashPath()) {
        if (crash::AskReporter(crash::Request::Message, "Crash dumps disabled.", "Error", MB_OK) < 0)
            crash::SayToStandardError("[Error] Crash dumps disabled.\n");
        return 0;
    }
    MessageBoxA(nullptr, "Crash dumps disabled.", "Error", MB_OK);
    return 0;
}
