// Benchmark: a minute of each song mixed through the BASS stand-in against libopenmpt alone.
//
// Both sides render the same minute with the same settings (48 kHz stereo, linear
// interpolation, default ramping); the stand-in also converts with its gain, checks the
// row after every step, fires a row sync and keeps its ring, as on the mixing thread.
// The ratio of the two processor times is the stand-in's overhead.
#include "bass/Bass.h"
#include "bass/OfflineMix.h"

#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr QWORD kMinuteBytes = QWORD{60} * kRate * 4;

std::vector<std::string> Songs()
{
    std::vector<std::string> songs;
    for (const char* folder : {"/usr/share/games/heroes/mod", "/usr/share/games/biniax2/music",
                               "/usr/share/games/pekka-kana-2/data/music"}) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            std::string ext = entry.path().extension().string();
            if (ext == ".xm" || ext == ".it" || ext == ".mod")
                songs.push_back(entry.path().string());
        }
    }
    std::sort(songs.begin(), songs.end());
    return songs;
}

void CountRow(HSYNC, DWORD, DWORD, void* user)
{
    ++*static_cast<long*>(user);
}

void StandInMinute(benchmark::State& state, const std::string& path)
{
    if (!BASS_Init(0, kRate, 0, nullptr, nullptr)) {
        state.SkipWithError("BASS_Init failed");
        return;
    }
    HMUSIC music = BASS_MusicLoad(FALSE, path.c_str(), 0, 0, BASS_MUSIC_CALCLEN, 0);
    long rows = 0;
    BASS_ChannelSetSync(music, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 0xFFFFFFFF, CountRow, &rows);
    QWORD bytes = 0;
    for (auto _ : state) {
        BASS_MusicPlayEx(music, 0, BASS_MUSIC_RAMP, TRUE);
        bytes += BassMixOffline(music, kMinuteBytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
    BASS_Free();
}

void LibopenmptMinute(benchmark::State& state, const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    openmpt_module* module = openmpt_module_create_from_memory2(data.data(), data.size(), openmpt_log_func_silent,
                                                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!module) {
        state.SkipWithError("libopenmpt cannot read the song");
        return;
    }
    openmpt_module_set_repeat_count(module, 0);
    openmpt_module_ctl_set_text(module, "play.at_end", "stop");
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
    // Float output: libopenmpt's own cheapest path (no dither, no conversion).
    std::vector<float> block(1024 * 2);
    QWORD bytes = 0;
    for (auto _ : state) {
        openmpt_module_set_position_seconds(module, 0);
        QWORD frames = 0;
        while (frames < kMinuteBytes / 4) {
            std::size_t want = static_cast<std::size_t>(std::min<QWORD>(1024, kMinuteBytes / 4 - frames));
            std::size_t got = openmpt_module_read_interleaved_float_stereo(module, kRate, want, block.data());
            if (got == 0)
                break;
            frames += got;
        }
        benchmark::DoNotOptimize(block.data());
        bytes += frames * 4;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    openmpt_module_destroy(module);
}

// Registers the pair for every installed song, side by side.
const bool g_registered = [] {
    for (const std::string& song : Songs()) {
        // The package's folder and the file: two packages have an "intro.xm".
        std::string name = std::filesystem::path(song).filename().string();
        const std::size_t games = song.find("/games/");
        if (games != std::string::npos)
            name = song.substr(games + 7, song.find('/', games + 7) - games - 7) + "/" + name;
        benchmark::RegisterBenchmark(("StandInMinute/" + name).c_str(), StandInMinute, song)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("LibopenmptMinute/" + name).c_str(), LibopenmptMinute, song)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
