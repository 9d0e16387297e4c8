// BASS stand-in: the SDL2 audio output and the mixing thread that feeds it.
#include "bass/OutputDevice.h"

#include "bass/MusicChannel.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace bass {

namespace {

// The mixing thread sleeps until the device has taken sound (which makes room to mix
// into and moves what is heard on) or a call changes what plays; this is only a guard.
constexpr auto kIdleCheck = std::chrono::seconds(1);
constexpr int kDeviceFrames = 1024;

} // namespace

OutputDevice::OutputDevice(int rate, MixRound mixRound) : m_rate(rate), m_mixRound(std::move(mixRound)) {}

std::unique_ptr<OutputDevice> OutputDevice::Open(int rate, MixRound mixRound, std::string& error)
{
    std::unique_ptr<OutputDevice> device(new OutputDevice(rate, std::move(mixRound)));
    if (!device->OpenSdl(error))
        return nullptr;
    device->m_thread = std::thread([raw = device.get()] { raw->MixerLoop(); });
    SDL_PauseAudioDevice(device->m_device, 0);
    return device;
}

bool OutputDevice::OpenSdl(std::string& error)
{
    SDL_AudioSpec want{};
    want.freq = m_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = &OutputDevice::AudioCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device != 0) {
            m_latency = have.samples;
            m_mix.resize(static_cast<std::size_t>(have.samples) * 2);
            return true;
        }
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
        error = SDL_GetError();
    }
    // No sound hardware: the dummy driver keeps the clock and the syncs running. A
    // driver chosen by the user is respected, and its failure is the answer.
    if (std::getenv("SDL_AUDIODRIVER"))
        return false;
    if (SDL_AudioInit("dummy") != 0) {
        error += "; ";
        error += SDL_GetError();
        return false;
    }
    m_usedAudioInit = true;
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) {
        error += "; ";
        error += SDL_GetError();
        SDL_AudioQuit();
        return false;
    }
    m_latency = have.samples;
    m_mix.resize(static_cast<std::size_t>(have.samples) * 2);
    return true;
}

OutputDevice::~OutputDevice()
{
    {
        std::lock_guard<std::mutex> guard(m_wakeLock);
        m_quit = true;
    }
    m_wakeSignal.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // Closing waits for a running callback.
    SDL_CloseAudioDevice(m_device);
    if (m_usedAudioInit)
        SDL_AudioQuit();
    else
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void OutputDevice::Add(const std::shared_ptr<MusicChannel>& channel)
{
    std::lock_guard<std::mutex> guard(m_channelsLock);
    m_channels.push_back(channel);
}

void OutputDevice::Remove(const MusicChannel* channel)
{
    std::lock_guard<std::mutex> guard(m_channelsLock);
    std::erase_if(m_channels, [&](const auto& c) { return c.get() == channel; });
}

void OutputDevice::Wake()
{
    {
        std::lock_guard<std::mutex> guard(m_wakeLock);
        m_woken = true;
    }
    m_wakeSignal.notify_one();
}

void OutputDevice::AudioCallback(void* self, std::uint8_t* stream, int length)
{
    auto* device = static_cast<OutputDevice*>(self);
    // Room was made in the rings of the channels that play: the mixer tops them up (and
    // fires what has now been heard). With nothing playing it sleeps on.
    if (device->Fill(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(length) / 4))
        device->Wake();
}

bool OutputDevice::Fill(std::int16_t* out, std::size_t frames)
{
    if (m_mix.size() < frames * 2)
        m_mix.resize(frames * 2); // SDL keeps to the size it reported; this is a guard
    std::fill(m_mix.begin(), m_mix.begin() + static_cast<std::ptrdiff_t>(frames * 2), 0);
    bool playing = false;
    {
        std::lock_guard<std::mutex> guard(m_channelsLock);
        for (const auto& channel : m_channels) {
            std::lock_guard<std::mutex> channelGuard(channel->Lock());
            playing |= channel->TakeOutput(m_mix.data(), frames);
        }
    }
    for (std::size_t i = 0; i < frames * 2; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(m_mix[i], -32768, 32767));
    return playing;
}

void OutputDevice::MixerLoop()
{
    std::vector<std::shared_ptr<MusicChannel>> channels;
    bool more = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_wakeLock);
            if (!more)
                m_wakeSignal.wait_for(lock, kIdleCheck, [&] { return m_woken || m_quit; });
            if (m_quit)
                return;
            m_woken = false;
        }
        {
            std::lock_guard<std::mutex> guard(m_channelsLock);
            channels = m_channels;
        }
        more = m_mixRound(channels);
        channels.clear();
    }
}

} // namespace bass
