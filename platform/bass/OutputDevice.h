// BASS stand-in: the SDL2 audio output and the mixing thread that feeds it.
#pragma once

#include "win32/Types.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bass {

class MusicChannel;

class OutputDevice {
public:
    // What the mixing thread does on every round: keep the channels mixed ahead. True
    // when a channel wants another round at once.
    using MixRound = std::function<bool(const std::vector<std::shared_ptr<MusicChannel>>&)>;

    // Opens SDL's default output at `rate`, 16-bit stereo, and starts the mixing thread.
    // Without a usable device (and no SDL_AUDIODRIVER chosen) it falls back to SDL's
    // dummy driver, which consumes sound in real time. Null with `error` on failure.
    static std::unique_ptr<OutputDevice> Open(int rate, MixRound mixRound, std::string& error);
    // Stops the mixing thread and closes the output.
    ~OutputDevice();
    OutputDevice(const OutputDevice&) = delete;
    OutputDevice& operator=(const OutputDevice&) = delete;

    void Add(const std::shared_ptr<MusicChannel>& channel);
    void Remove(const MusicChannel* channel);
    // Makes the mixing thread run a round now (a channel started or moved).
    void Wake();
    bool OnMixingThread() const { return std::this_thread::get_id() == m_thread.get_id(); }
    // Frames the device holds after the callback has taken them: what is heard lags by this.
    std::size_t LatencyFrames() const { return m_latency; }
    int Rate() const { return m_rate; }

private:
    OutputDevice(int rate, MixRound mixRound);
    bool OpenSdl(std::string& error);
    static void AudioCallback(void* self, std::uint8_t* stream, int length);
    // True when a channel plays (and so wants mixing and hearing).
    bool Fill(std::int16_t* out, std::size_t frames);
    void MixerLoop();

    int m_rate;
    MixRound m_mixRound;
    std::uint32_t m_device = 0;
    bool m_usedAudioInit = false;
    std::size_t m_latency = 0;

    std::mutex m_channelsLock; // taken before any channel's lock
    std::vector<std::shared_ptr<MusicChannel>> m_channels;
    std::vector<std::int32_t> m_mix;

    std::mutex m_wakeLock;
    std::condition_variable m_wakeSignal;
    bool m_woken = false;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace bass
