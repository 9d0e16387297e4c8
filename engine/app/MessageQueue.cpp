// CMessageQueue: the application's thread-safe queue of AppMessages.
#include "engine/app/MessageQueue.h"

CMessageQueue::CMessageQueue()
{
    m_lock.Init();
}

CMessageQueue::~CMessageQueue()
{
    // Payloads of messages nobody took still belong to the queue; deleting a null one does
    // nothing.
    for (AppMessage& message : m_pending)
        delete message.payload;
    m_pending.clear();
    m_lock.Delete();
}

void CMessageQueue::PostAppMessage(std::int32_t id, std::uintptr_t param1, std::uintptr_t param2, AppMessagePayload* payload)
{
    {
        CLock lock(m_lock);
        if (!m_quit.IsSet()) {
            m_pending.push_back(AppMessage{id, param1, param2, payload});
            m_wake.Set();
            return;
        }
    }
    delete payload;
}

std::vector<AppMessage> CMessageQueue::TakePending()
{
    std::vector<AppMessage> taken;
    CLock lock(m_lock);
    // Shares the lock with the swap, so a later post's wake-up cannot be erased while its message
    // waits.
    m_wake.Reset();
    // Empties m_pending, so the destructor no longer frees these payloads.
    taken.swap(m_pending);
    return taken;
}
