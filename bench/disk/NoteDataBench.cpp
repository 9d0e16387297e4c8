// Note data of the thirty songs: export, load and row lookup, beside plain file reading
// and plain zlib inflation of the same bytes as references.
#include "disk/notes/NoteData.h"
#include "disk/notes/NoteDataExport.h"
#include "disk/player/Playlist.h"
#include "engine/app/WholeFile.h"
#include "engine/error/ErrorLog.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

CErrorLog g_log;

std::string ModulePath(int i)
{
    return std::string(DISK_RUN_DIR) + "/" + g_playlist[i].pszFile;
}

const std::string& CacheDir()
{
    static const std::string dir = [] {
        auto path = std::filesystem::temp_directory_path() / ("bench_notedata_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return dir;
}

std::string CachePath(int i)
{
    return CacheDir() + "/" + std::to_string(i) + ".pd";
}

void EnsureCaches()
{
    for (int i = 0; i < PLAYLIST_COUNT; ++i)
        ExportNoteData(ModulePath(i).c_str(), CachePath(i).c_str());
}

// Reference: reading the thirty module files, the least an export must do.
void BM_ReadModules(benchmark::State& state)
{
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        for (int i = 0; i < PLAYLIST_COUNT; ++i) {
            ReadWholeFile(ModulePath(i).c_str(), bytes, 64u << 20);
            benchmark::DoNotOptimize(bytes.data());
        }
    }
}
BENCHMARK(BM_ReadModules)->Unit(benchmark::kMillisecond);

void BM_ExportAll(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < PLAYLIST_COUNT; ++i)
            ExportNoteData(ModulePath(i).c_str(), CachePath(i).c_str());
    }
}
BENCHMARK(BM_ExportAll)->Unit(benchmark::kMillisecond);

// Reference: reading and inflating the thirty note-data files with zlib alone.
void BM_InflateOnly(benchmark::State& state)
{
    EnsureCaches();
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> out(1 << 20);
    for (auto _ : state) {
        for (int i = 0; i < PLAYLIST_COUNT; ++i) {
            ReadWholeFile(CachePath(i).c_str(), bytes, 16u << 20);
            z_stream stream{};
            inflateInit(&stream);
            stream.next_in = bytes.data();
            stream.avail_in = static_cast<uInt>(bytes.size());
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            inflate(&stream, Z_NO_FLUSH);
            inflateEnd(&stream);
            benchmark::DoNotOptimize(out.data());
        }
    }
}
BENCHMARK(BM_InflateOnly)->Unit(benchmark::kMillisecond);

void BM_LoadAll(benchmark::State& state)
{
    EnsureCaches();
    CNoteData notes;
    for (auto _ : state) {
        for (int i = 0; i < PLAYLIST_COUNT; ++i)
            benchmark::DoNotOptimize(notes.Load(CachePath(i).c_str()));
    }
}
BENCHMARK(BM_LoadAll)->Unit(benchmark::kMillisecond);

// One lookup per mixed row, as the row handler does: every row of every order of a song.
void BM_GetRow(benchmark::State& state)
{
    EnsureCaches();
    CNoteData notes;
    notes.Load(CachePath(static_cast<int>(state.range(0))).c_str());
    const int orders = static_cast<int>(notes.GetOrderList().GetSize());
    std::int64_t rows = 0;
    for (auto _ : state) {
        for (int order = 0; order < orders; ++order) {
            for (int row = 0; row < 64; ++row) {
                benchmark::DoNotOptimize(notes.GetRow(order, row).data());
                ++rows;
            }
        }
    }
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_GetRow)->Arg(5)->Arg(23);

} // namespace
