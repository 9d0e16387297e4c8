// BASS stand-in: the syncs set on channels, fired without locks held, removed safely.
#include "bass/SyncTable.h"

#include <algorithm>

namespace bass {

// A table of syncs kept per channel, with one mutex guarding the map, the handles and each sync's
// running state. Fire picks the matching syncs under the lock and lets go of it around each
// callback, so a callback can come back into Add, Remove or Fire. Remove and RemoveChannel first
// take a sync out of the map, then leave it to Retire to wait for calls still running. Shared
// ownership keeps a sync alive while a Fire still holds it after its removal.
HSYNC SyncTable::Add(DWORD channel, DWORD type, QWORD param, SYNCPROC* proc, void* user)
{
    DWORD kind = type & ~BASS_SYNC_MIXTIME;
    // After the mixtime flag is masked off the type must be exactly a position or an end sync; any
    // other flag left in it is refused with 0.
    if (!proc || (kind != BASS_SYNC_POS && kind != BASS_SYNC_END))
        return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    auto sync = std::make_shared<Sync>();
    sync->handle = m_nextHandle++;
    // Handle 0 means failure to the caller, so the counter steps over it when it wraps.
    if (m_nextHandle == 0)
        m_nextHandle = 1;
    sync->channel = channel;
    sync->type = type;
    sync->param = param;
    sync->proc = proc;
    sync->user = user;
    m_byChannel[channel].push_back(sync);
    return sync->handle;
}

void SyncTable::Retire(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Sync>& sync)
{
    sync->removed = true;
    // A callback that removes its own sync cannot wait for itself.
    m_idle.wait(lock, [&] { return sync->running == 0 || sync->runner == std::this_thread::get_id(); });
}

bool SyncTable::Remove(DWORD channel, HSYNC handle)
{
    std::unique_lock<std::mutex> lock(m_lock);
    auto list = m_byChannel.find(channel);
    if (list == m_byChannel.end())
        return false;
    auto& syncs = list->second;
    auto it = std::find_if(syncs.begin(), syncs.end(), [&](const auto& s) { return s->handle == handle; });
    if (it == syncs.end())
        return false;
    std::shared_ptr<Sync> sync = *it;
    syncs.erase(it);
    if (syncs.empty())
        m_byChannel.erase(list);
    Retire(lock, sync);
    return true;
}

void SyncTable::RemoveChannel(DWORD channel)
{
    std::unique_lock<std::mutex> lock(m_lock);
    auto list = m_byChannel.find(channel);
    if (list == m_byChannel.end())
        return;
    std::vector<std::shared_ptr<Sync>> syncs = std::move(list->second);
    m_byChannel.erase(list);
    for (const auto& sync : syncs)
        Retire(lock, sync);
}

bool SyncTable::Matches(const Sync& sync, const MixEvent& event, bool mixTime) const
{
    // A sync fires in one of the two passes only, the one that agrees with its mixtime flag.
    if (sync.removed || ((sync.type & BASS_SYNC_MIXTIME) != 0) != mixTime)
        return false;
    DWORD kind = sync.type & ~BASS_SYNC_MIXTIME;
    if (event.kind == MixEvent::End)
        return kind == BASS_SYNC_END;
    if (kind != BASS_SYNC_POS)
        return false;
    // Order in the low word, row in the high word; 0xFFFF matches any.
    DWORD order = static_cast<DWORD>(sync.param & 0xFFFF);
    // With param 0x0005FFFF the order is free and the row must be 5, so an event of 0x00050002
    // (order 2, row 5) matches.
    DWORD row = static_cast<DWORD>((sync.param >> 16) & 0xFFFF);
    return (order == 0xFFFF || order == LOWORD(event.data)) && (row == 0xFFFF || row == HIWORD(event.data));
}

void SyncTable::Fire(DWORD channel, const MixEvent& event, bool mixTime)
{
    std::unique_lock<std::mutex> lock(m_lock);
    auto list = m_byChannel.find(channel);
    if (list == m_byChannel.end())
        return;
    // The list can change while a callback runs unlocked, so the loop walks its own copy; a sync
    // added meanwhile waits for the next event.
    std::vector<std::shared_ptr<Sync>> due;
    for (const auto& sync : list->second) {
        if (Matches(*sync, event, mixTime))
            due.push_back(sync);
    }
    for (const auto& sync : due) {
        // An earlier callback of this event may have removed it.
        if (sync->removed)
            continue;
        ++sync->running;
        sync->runner = std::this_thread::get_id();
        // Ends the call's bookkeeping even when the callback throws.
        struct Finish {
            SyncTable& table;
            std::unique_lock<std::mutex>& lock;
            Sync& sync;
            ~Finish()
            {
                // The lock is taken back here, so the next round reads the removed flag under it.
                // Only Retire waits, and only on removed syncs.
                lock.lock();
                --sync.running;
                if (sync.removed)
                    table.m_idle.notify_all();
            }
        };
        lock.unlock();
        Finish finish{*this, lock, *sync};
        sync->proc(sync->handle, channel, event.kind == MixEvent::Row ? event.data : 0, sync->user);
    }
}

} // namespace bass
