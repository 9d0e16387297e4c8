// BASS stand-in: the library's process-wide state: device, musics, configuration, syncs.
#pragma once

#include "bass/MusicChannel.h"
#include "bass/OutputDevice.h"
#include "bass/SyncTable.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace bass {

struct Library {
    std::mutex lock; // guards the members above the atomics; never held while mixing
    bool initialised = false;
    int rate = 0;
    std::unique_ptr<OutputDevice> output; // null for the no-sound device
    std::map<DWORD, std::shared_ptr<MusicChannel>> musics;
    DWORD nextMusic = 1;
    // Counts BASS_Free calls, so that a load that ran unlocked notices one.
    unsigned generation = 0;

    std::atomic<DWORD> bufferMs{500};
    std::atomic<DWORD> musicVolume{100};
    SyncTable syncs;
};

Library& TheLibrary();
// The music behind a handle, or null (recording why) when there is none.
std::shared_ptr<MusicChannel> FindMusic(DWORD handle);
// One round of the mixing thread: keeps every playing channel mixed ahead. True when a
// channel wants more at once.
bool MixRound(const std::vector<std::shared_ptr<MusicChannel>>& channels);

} // namespace bass
