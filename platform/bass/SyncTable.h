// BASS stand-in: the syncs set on channels, fired without locks held, removed safely.
#pragma once

#include "bass/Bass.h"
#include "bass/MusicDecoder.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace bass {

// Every sync of the library. A callback runs with no lock of the library held, so it may
// call the library (even remove its own sync). Removing a sync waits until a callback
// of it that is running on another thread has returned; afterwards it never runs again.
class SyncTable {
public:
    // Returns the new sync's handle, or 0 for a type this library cannot honour.
    HSYNC Add(DWORD channel, DWORD type, QWORD param, SYNCPROC* proc, void* user);
    // False when `sync` is not a sync of `channel`.
    bool Remove(DWORD channel, HSYNC sync);
    void RemoveChannel(DWORD channel);

    // Calls every sync of `channel` that matches the event: those with BASS_SYNC_MIXTIME
    // when `mixTime`, the others when not.
    void Fire(DWORD channel, const MixEvent& event, bool mixTime);

private:
    struct Sync {
        HSYNC handle;
        DWORD channel;
        DWORD type;
        QWORD param;
        SYNCPROC* proc;
        void* user;
        bool removed = false;
        int running = 0;
        std::thread::id runner;
    };
    bool Matches(const Sync& sync, const MixEvent& event, bool mixTime) const;
    // Lock held: marks the sync removed and waits for its callbacks on other threads.
    void Retire(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Sync>& sync);

    std::mutex m_lock;
    std::condition_variable m_idle;
    std::map<DWORD, std::vector<std::shared_ptr<Sync>>> m_byChannel;
    HSYNC m_nextHandle = 1;
};

} // namespace bass
