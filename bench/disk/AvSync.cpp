// disk_avsync: how the notes' visuals line up with the sound, measured on the running disk.
//
//   disk_avsync [--buffer MS] [--seconds S] [--no-scene] [SONG...]
//   (songs: playlist rows, default 0 1 3 13 20)
//
// For each song the disk plays it (SDL's dummy audio driver, the offscreen video driver,
// the generated scene of the run folder DISK_RUN_DIR) while this thread runs the frames.
// For every row the sound library records when it is heard (bass/RowOutput.h: the time
// its first sample leaves for the device plus the device's own buffer). A particle is
// seen to move at the Present of the first frame that moved it; a pulse reaches the
// camera at the Present of the frame that took it. Each is set against the hearing of
// the row that made it: offset = seen - heard, so a negative offset is seen before it is
// heard. --buffer sets the sound library's mixing-ahead distance after the start-up (to
// compare the disk's own setting with another). --no-scene runs the disk without its scene
// files (an empty sky), whose frames are cheap enough for the display's 60 a second on
// a slow renderer: the timing as the design gives it, apart from the renderer's speed.
#include "bass/RowOutput.h"
#include "disk/DiskApp.h"
#include "disk/player/Playlist.h"
#include "win32/Win32.h"
#include "d3d9_hooks/D3D9Hooks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// timeGetTime's clock with the fraction of a millisecond.
double NowMs()
{
    timespec clock{};
    clock_gettime(CLOCK_MONOTONIC, &clock);
    const std::uint64_t ms = static_cast<std::uint64_t>(clock.tv_sec) * 1000u + static_cast<std::uint64_t>(clock.tv_nsec) / 1000000u;
    return static_cast<double>(static_cast<DWORD>(ms)) + static_cast<double>(clock.tv_nsec % 1000000) / 1e6;
}

double g_lastPresent = 0.0;
void PresentHook(HWND window, const void* bgra, int width, int height, int pitch, void*)
{
    g_lastPresent = NowMs();
    // The frame still goes to the window, as in the disk.
    Win32PresentHook(window, bgra, width, height, pitch, nullptr);
}

struct Stats {
    std::vector<double> values;
    void Print(const char* what) const
    {
        if (values.empty()) {
            std::printf("  %-9s none\n", what);
            return;
        }
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (double x : v)
            sum += x;
        const auto early = std::count_if(v.begin(), v.end(), [](double x) { return x < 0; });
        const auto within = std::count_if(v.begin(), v.end(), [](double x) { return x >= 0 && x <= 17; });
        std::printf("  %-9s %4zu   min %6.1f  10%% %6.1f  median %6.1f  90%% %6.1f  max %6.1f  mean %6.1f ms   early %3ld%%  "
                    "within 0..17 ms %3ld%%\n",
                    what, v.size(), v.front(), v[v.size() / 10], v[v.size() / 2], v[v.size() * 9 / 10], v.back(),
                    sum / static_cast<double>(v.size()),
                    static_cast<long>(100 * early / static_cast<long>(v.size())),
                    static_cast<long>(100 * within / static_cast<long>(v.size())));
    }
};

struct Seen {
    DWORD orderRow;
    DWORD madeAt; // frame time of the row's handling (spawn or pulse time less 400)
    double seenMs;
};

// Rows heard this soon after a song starts were mixed all at once at its start, with less
// than the mixing-ahead distance to go: they are counted apart.
constexpr double kStartMs = 1000.0;

// The hearing of the row that made a visual: the first record of that row heard after
// the visual was made (rows repeat when a song loops back).
bool HeardOf(const std::vector<BassRowOutput>& heard, const Seen& seen, double& heardMs)
{
    for (const BassRowOutput& row : heard) {
        if (row.orderRow == seen.orderRow && row.heardMs >= seen.madeAt - 50.0 && row.heardMs <= seen.madeAt + 2000.0) {
            heardMs = row.heardMs;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    int bufferMs = -1;
    double seconds = 20;
    bool withScene = true;
    std::vector<int> songs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--buffer") == 0 && i + 1 < argc)
            bufferMs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--no-scene") == 0)
            withScene = false;
        else if (argv[i][0] >= '0' && argv[i][0] <= '9')
            songs.push_back(std::atoi(argv[i]) % PLAYLIST_COUNT);
        else {
            std::fprintf(stderr, "usage: disk_avsync [--buffer MS] [--seconds S] [--no-scene] [SONG...]\n");
            return 2;
        }
    }
    if (songs.empty())
        songs = {0, 1, 3, 13, 20};
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    fs::path folder = DISK_RUN_DIR;
    if (!withScene) {
        // The run folder's songs in a folder of their own, without gfx/.
        folder = fs::temp_directory_path() / ("disk_avsync_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::create_directory_symlink(fs::path(DISK_RUN_DIR) / "tracks", folder / "tracks");
    }
    fs::current_path(folder);

    auto app = std::make_unique<CDiskApp>();
    if (!app->InitInstance()) {
        std::fprintf(stderr, "disk_avsync: the disk did not start\n");
        return 1;
    }
    CMainWindow& window = app->GetMainWindow();
    if (bufferMs >= 0)
        BASS_SetConfig(BASS_CONFIG_BUFFER, static_cast<DWORD>(bufferMs));
    std::printf("mixing ahead %u ms; %g s a song%s; offsets seen - heard\n", BASS_GetConfig(BASS_CONFIG_BUFFER), seconds,
                withScene ? "" : ", no scene files");
    D3D9SetPresentHook(&PresentHook, nullptr);

    Stats allParticles, allPulses, startOffsets;
    for (int song : songs) {
        window.Player().LoadSong(song);
        window.Player().Play();
        const double started = NowMs();
        const HMUSIC music = window.Player().GetMusic();
        BassTakeRowOutputs(music, nullptr, 0);
        std::vector<BassRowOutput> heard;
        std::vector<Seen> particles, pulses;
        std::set<std::tuple<DWORD, DWORD, const void*>> moved;
        const double end = NowMs() + seconds * 1000.0;
        double frames = 0, firstFrame = NowMs(), longest = 0, previous = NowMs();
        while (NowMs() < end) {
            window.RenderFrame();
            ++frames;
            longest = std::max(longest, g_lastPresent - previous);
            previous = g_lastPresent;
            const double shown = g_lastPresent;
            const CParticleList& list = window.Notes().GetParticleSystem().GetParticles();
            for (int i = 0; i < list.GetCount(); ++i) {
                const CParticle* particle = list.Get(i);
                if (!particle->HasMoved())
                    continue;
                const auto key = std::make_tuple(particle->GetSpawnTime(), particle->GetOrderRow(), static_cast<const void*>(particle));
                if (moved.insert(key).second)
                    particles.push_back({particle->GetOrderRow(), particle->GetSpawnTime(), shown});
            }
            CameraPulse pulse{};
            if (window.View().GetFramePulse(pulse))
                pulses.push_back({pulse.dwOrderRow, pulse.dwDue - 400, shown});
            BassRowOutput records[256];
            DWORD count = 0;
            while ((count = BassTakeRowOutputs(music, records, 256)) != 0 && count != kBassRowOutputError)
                heard.insert(heard.end(), records, records + count);
        }
        const double fps = frames * 1000.0 / (NowMs() - firstFrame);
        Stats particleStats, pulseStats;
        auto collect = [&](const std::vector<Seen>& seenList, Stats& song, Stats& all) {
            for (const Seen& seen : seenList) {
                double heardMs = 0;
                if (!HeardOf(heard, seen, heardMs))
                    continue;
                if (heardMs < started + kStartMs) {
                    startOffsets.values.push_back(seen.seenMs - heardMs);
                    continue;
                }
                song.values.push_back(seen.seenMs - heardMs);
                all.values.push_back(seen.seenMs - heardMs);
            }
        };
        collect(particles, particleStats, allParticles);
        collect(pulses, pulseStats, allPulses);
        const PlaylistEntry& entry = g_playlist[song];
        std::printf("song %d, %s - %s: %zu rows heard, %.1f frames a second (longest %.0f ms)\n", song, entry.pszArtist,
                    entry.pszTitle, heard.size(), fps, longest);
        particleStats.Print("particles");
        pulseStats.Print("pulses");
        std::fflush(stdout);
    }
    std::printf("all songs:\n");
    allParticles.Print("particles");
    allPulses.Print("pulses");
    std::printf("rows heard in the first %.0f ms of a song (mixed at its start), both kinds:\n", kStartMs);
    startOffsets.Print("start");
    D3D9SetPresentHook(nullptr, nullptr);
    window.DestroyWindow();
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    app.reset();
    if (!withScene) {
        fs::current_path(DISK_RUN_DIR);
        fs::remove_all(folder);
    }
    return 0;
}
