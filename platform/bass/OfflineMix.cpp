// BASS stand-in: mixing a music without an output device, as fast as it decodes.
#include "bass/OfflineMix.h"

#include "bass/LastError.h"
#include "bass/Library.h"

#include <algorithm>

using namespace bass;

// Drives a channel without a device by calling Service in a loop on the caller's thread, until the
// byte limit is reached or the channel no longer plays.
QWORD BassMixOffline(HMUSIC handle, QWORD maxBytes, std::vector<std::int16_t>* samples)
{
    std::shared_ptr<MusicChannel> channel = FindMusic(handle);
    if (!channel)
        return kBassMixOfflineError;
    if (channel->OnDevice())
        return Fail(kBassMixOfflineError, "the music plays on an output device");
    Library& lib = TheLibrary();
    // A stereo 16-bit frame is 4 bytes and a partial one is dropped: 10 bytes allow 2 frames.
    const QWORD maxFrames = maxBytes / 4;
    QWORD frames = 0;
    while (frames < maxFrames) {
        {
            // Asked before each step, since syncs fired inside Service may stop, pause or free the
            // channel.
            std::lock_guard<std::mutex> guard(channel->Lock());
            if (channel->GetState() != MusicChannel::State::Playing || channel->Freed())
                break;
        }
        const float gain = static_cast<float>(lib.musicVolume.load()) / 100.0f;
        const auto step = static_cast<std::size_t>(std::min<QWORD>(maxFrames - frames, MusicDecoder::kMaxStepFrames));
        frames += channel->Service(step, step, gain, lib.syncs, samples);
    }
    ClearLastError();
    return frames * 4;
}
