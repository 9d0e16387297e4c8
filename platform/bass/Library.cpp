// BASS stand-in: the library's process-wide state: device, musics, configuration, syncs.
#include "bass/Library.h"

#include "bass/LastError.h"

namespace bass {

Library& TheLibrary()
{
    static Library library;
    return library;
}

std::shared_ptr<MusicChannel> FindMusic(DWORD handle)
{
    Library& lib = TheLibrary();
    std::lock_guard<std::mutex> guard(lib.lock);
    if (!lib.initialised)
        return Fail(std::shared_ptr<MusicChannel>(), "BASS_Init has not been called");
    auto it = lib.musics.find(handle);
    if (it == lib.musics.end())
        return Fail(std::shared_ptr<MusicChannel>(), "not a music handle");
    return it->second;
}

bool MixRound(const std::vector<std::shared_ptr<MusicChannel>>& channels)
{
    Library& lib = TheLibrary();
    bool more = false;
    for (const auto& channel : channels) {
        const std::size_t rate = static_cast<std::size_t>(channel->Rate());
        const std::size_t ahead = rate * lib.bufferMs.load() / 1000;
        // A tenth of a second a channel a round: the other channels get their turn.
        const std::size_t round = rate / 10;
        const float gain = static_cast<float>(lib.musicVolume.load()) / 100.0f;
        if (channel->Service(ahead, round, gain, lib.syncs) >= round)
            more = true;
    }
    return more;
}

} // namespace bass
