// CMessageQueue: the application's thread-safe queue of AppMessages.
//
// Any thread may post. The main loop takes the whole pending list under the lock and
// handles it outside the lock, so a handler may post again (handled in a later pass).
// Once a quit message has been handled the queue drops every post.
#pragma once

#include "engine/app/AppMessage.h"
#include "engine/error/CriticalSection.h"
#include "engine/error/Event.h"

#include <vector>

class CMessageQueue {
public:
    CMessageQueue();
    virtual ~CMessageQueue();
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

    // Appends the message and wakes the loop; once quit, frees the payload and drops it.
    void PostAppMessage(std::int32_t id, std::uintptr_t param1 = 0, std::uintptr_t param2 = 0,
                        AppMessagePayload* payload = nullptr);

protected:
    // Takes every pending message (resetting the wake event under the lock).
    std::vector<AppMessage> TakePending();

    CEvent m_wake;
    CEvent m_quit;
    CCriticalSection m_lock;
    std::vector<AppMessage> m_pending;
};
