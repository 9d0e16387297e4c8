// CEvent: an unnamed, manual-reset Win32 event, created unsignalled.
#pragma once

#include "win32/Sync.h"

// Owns the handle from construction to destruction; copying is deleted because a second owner
// would close the same handle again.
class CEvent {
public:
    CEvent() : m_hEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~CEvent()
    {
        if (m_hEvent)
            CloseHandle(m_hEvent);
    }
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    DWORD Wait(DWORD milliseconds) { return WaitForSingleObject(m_hEvent, milliseconds); }
    bool Set() { return SetEvent(m_hEvent) != FALSE; }
    bool Reset() { return ResetEvent(m_hEvent) != FALSE; }
    // The zero timeout polls without blocking, and a manual-reset event stays signalled after the
    // poll.
    bool IsSet() { return Wait(0) != WAIT_TIMEOUT; }
    HANDLE GetHandle() const { return m_hEvent; }

private:
    HANDLE m_hEvent;
};
