// Whole-process cost of playing a song in real time through the BASS stand-in, beside
// the cost of libopenmpt rendering the same stretch of music.
//
//   bench_bass_playback standin SONG SECONDS     plays SONG for SECONDS on SDL's audio
//                                                 (run with SDL_AUDIODRIVER=dummy), with
//                                                 a mix-time row sync as the disk sets one
//   bench_bass_playback libopenmpt SONG SECONDS  plays SONG the plainest way libopenmpt
//                                                 allows: rendered in SDL's audio callback,
//                                                 on the same output (1024 frames a period)
//   bench_bass_playback render SONG SECONDS      renders SECONDS with libopenmpt, no output
//
// Each prints the processor time of the whole process (every thread, user and system)
// over the playback or the rendering, in milliseconds, and how often its threads woke
// (voluntary context switches); the stand-in also prints the rows it reported.
// bench/bass/playback_cost.sh runs the stand-in and libopenmpt for every song and
// compares them.
#include "bass/Bass.h"

#include <SDL.h>
#include <libopenmpt/libopenmpt.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 48000;

struct Usage {
    double ms;
    long wakeups;
};

Usage ProcessUsage()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                      (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    return {ms, usage.ru_nvcsw};
}

void CountRow(HSYNC, DWORD, DWORD, void* user)
{
    ++*static_cast<long*>(user);
}

int PlayStandIn(const char* song, double seconds)
{
    if (!BASS_Init(1, kRate, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "BASS_Init failed\n");
        return 1;
    }
    BASS_SetConfig(BASS_CONFIG_BUFFER, 500);
    HMUSIC music = BASS_MusicLoad(FALSE, song, 0, 0, BASS_MUSIC_CALCLEN, 0);
    if (!music) {
        std::fprintf(stderr, "cannot load %s\n", song);
        BASS_Free();
        return 1;
    }
    long rows = 0;
    BASS_ChannelSetSync(music, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 0xFFFFFFFF, CountRow, &rows);
    const Usage before = ProcessUsage();
    BASS_MusicPlayEx(music, 0, BASS_MUSIC_RAMP | BASS_MUSIC_LOOP, TRUE);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const Usage after = ProcessUsage();
    BASS_Free();
    std::printf("%.1f ms %ld wakeups %ld rows\n", after.ms - before.ms, after.wakeups - before.wakeups, rows);
    return 0;
}

openmpt_module* LoadModule(const char* song)
{
    std::ifstream file(song, std::ios::binary);
    const std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    openmpt_module* module = openmpt_module_create_from_memory2(data.data(), data.size(), openmpt_log_func_silent,
                                                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!module) {
        std::fprintf(stderr, "cannot load %s\n", song);
        return nullptr;
    }
    openmpt_module_set_repeat_count(module, -1);
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
    return module;
}

void RenderInCallback(void* user, Uint8* stream, int length)
{
    auto* module = static_cast<openmpt_module*>(user);
    const std::size_t frames = static_cast<std::size_t>(length) / 4;
    const std::size_t got =
        openmpt_module_read_interleaved_stereo(module, kRate, frames, reinterpret_cast<std::int16_t*>(stream));
    std::memset(stream + got * 4, 0, (frames - got) * 4);
}

int PlayLibopenmpt(const char* song, double seconds)
{
    openmpt_module* module = LoadModule(song);
    if (!module)
        return 1;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "no audio: %s\n", SDL_GetError());
        return 1;
    }
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = RenderInCallback;
    want.userdata = module;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        std::fprintf(stderr, "no audio device: %s\n", SDL_GetError());
        return 1;
    }
    const Usage before = ProcessUsage();
    SDL_PauseAudioDevice(device, 0);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const Usage after = ProcessUsage();
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    openmpt_module_destroy(module);
    std::printf("%.1f ms %ld wakeups\n", after.ms - before.ms, after.wakeups - before.wakeups);
    return 0;
}

int RenderLibopenmpt(const char* song, double seconds)
{
    openmpt_module* module = LoadModule(song);
    if (!module)
        return 1;
    std::vector<float> block(1024 * 2);
    const Usage before = ProcessUsage();
    const auto total = static_cast<std::size_t>(seconds * kRate);
    for (std::size_t frames = 0; frames < total;) {
        const std::size_t got = openmpt_module_read_interleaved_float_stereo(module, kRate, 1024, block.data());
        if (got == 0)
            break;
        frames += got;
    }
    const Usage after = ProcessUsage();
    openmpt_module_destroy(module);
    std::printf("%.1f ms %ld wakeups\n", after.ms - before.ms, after.wakeups - before.wakeups);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s standin|libopenmpt|render SONG SECONDS\n", argv[0]);
        return 2;
    }
    const double seconds = std::stod(argv[3]);
    if (std::strcmp(argv[1], "standin") == 0)
        return PlayStandIn(argv[2], seconds);
    if (std::strcmp(argv[1], "libopenmpt") == 0)
        return PlayLibopenmpt(argv[2], seconds);
    if (std::strcmp(argv[1], "render") == 0)
        return RenderLibopenmpt(argv[2], seconds);
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
}
