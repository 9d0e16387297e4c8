// Tests of the BASS stand-in: the row syncs of the real songs against libopenmpt's rows.
#include "BassTestSupport.h"

#include "bass/OfflineMix.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace basstest {
namespace {

std::vector<std::string> RealSongs()
{
    std::vector<std::string> songs;
    const char* folders[] = {"/usr/share/games/heroes/mod", "/usr/share/games/biniax2/music",
                             "/usr/share/games/pekka-kana-2/data/music"};
    for (const char* folder : folders) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            std::string ext = entry.path().extension().string();
            if (ext == ".xm" || ext == ".it" || ext == ".mod" || ext == ".mo3")
                songs.push_back(entry.path().string());
        }
    }
    std::sort(songs.begin(), songs.end());
    return songs;
}

// The rows libopenmpt itself passes through, read straight from it in 1 ms steps at a
// low rate (row timing does not depend on the rate): a row is where the position
// changes. At the song's end libopenmpt moves to the row it would repeat, which is
// not played: a short last read marks that.
std::vector<OrderRow> LibopenmptRows(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!module)
        return {};
    openmpt_module_set_repeat_count(module, 0);
    openmpt_module_ctl_set_text(module, "play.at_end", "stop");
    constexpr int kRate = 8000;
    constexpr std::size_t kStep = 8;
    float scratch[kStep * 2];
    std::vector<OrderRow> rows;
    while (openmpt_module_read_interleaved_float_stereo(module, kRate, kStep, scratch) == kStep) {
        OrderRow now{openmpt_module_get_current_order(module), openmpt_module_get_current_row(module)};
        if (rows.empty() || rows.back() != now)
            rows.push_back(now);
    }
    openmpt_module_destroy(module);
    return rows;
}

class RealSongRowsTest : public OfflineBass, public ::testing::WithParamInterface<std::string> {};

TEST_P(RealSongRowsTest, EveryRowOnceInLibopenmptsOrder)
{
    const std::string& path = GetParam();
    if (path.empty())
        GTEST_SKIP() << "the song packages are not installed";
    HMUSIC music = BASS_MusicLoad(FALSE, path.c_str(), 0, 0, BASS_MUSIC_CALCLEN, 0);
    ASSERT_NE(music, 0u) << BassLastErrorText();
    SyncLog rows, ends;
    BASS_ChannelSetSync(music, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 0xFFFFFFFF, SyncLog::Record, &rows);
    BASS_ChannelSetSync(music, BASS_SYNC_END, 0, SyncLog::Record, &ends);
    ASSERT_TRUE(BASS_MusicPlayEx(music, 0, BASS_MUSIC_RAMP, TRUE));
    const QWORD mixed = BassMixOffline(music, ~QWORD{0});

    const std::vector<OrderRow> expected = LibopenmptRows(path);
    ASSERT_FALSE(expected.empty());
    const std::vector<OrderRow> got = rows.Rows();
    EXPECT_EQ(got.size(), expected.size());
    auto mismatch = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    EXPECT_TRUE(mismatch.first == got.end() && mismatch.second == expected.end())
        << "first difference at row sync " << (mismatch.first - got.begin());
    EXPECT_EQ(ends.Count(), 1u);
    EXPECT_EQ(mixed, BASS_MusicGetLength(music, TRUE));
}

std::vector<std::string> SongsOrPlaceholder()
{
    std::vector<std::string> songs = RealSongs();
    if (songs.empty())
        songs.push_back("");
    return songs;
}

INSTANTIATE_TEST_SUITE_P(Packages, RealSongRowsTest, ::testing::ValuesIn(SongsOrPlaceholder()), [](const auto& info) {
    if (info.param.empty())
        return std::string("none");
    std::filesystem::path path(info.param);
    std::string name = path.parent_path().filename().string() + "_" + path.stem().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

} // namespace
} // namespace basstest
