// Tests of the BASS stand-in: starting, handles, failures and lengths.
#include "BassTestSupport.h"
#include "support/ModuleBuilder.h"
#include "support/Songs.h"
#include "support/TempFile.h"

#include "bass/OfflineMix.h"

#include <fstream>
#include <iterator>

namespace basstest {

using testmodules::Module;
using testmodules::PlainSong;
using testmodules::WriteTempFile;
using testmodules::XmFile;

namespace {

constexpr QWORD kAll = ~QWORD{0};
const char* const kRealXm = "/usr/share/games/heroes/mod/intro.xm";

std::vector<std::uint8_t> ReadBytes(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(BassLibrary, ReportsVersionTwoPointZero)
{
    EXPECT_EQ(BASS_GetVersion(), 2u);
}

TEST(BassLibrary, RefusesWorkBeforeInitAndAfterFree)
{
    const auto song = XmFile(PlainSong(1, 4, 2, 125, false));
    EXPECT_EQ(BASS_MusicLoad(TRUE, song.data(), 0, static_cast<DWORD>(song.size()), 0, 0), 0u);
    EXPECT_FALSE(BASS_Free());
    ASSERT_TRUE(BASS_Init(0, 48000, 0, nullptr, nullptr));
    HMUSIC music = BASS_MusicLoad(TRUE, song.data(), 0, static_cast<DWORD>(song.size()), 0, 0);
    EXPECT_NE(music, 0u);
    EXPECT_FALSE(BASS_Init(0, 48000, 0, nullptr, nullptr)) << "a second BASS_Init";
    EXPECT_TRUE(BASS_Free());
    // BASS_Free freed the music with everything else.
    EXPECT_FALSE(BASS_MusicPlayEx(music, 0, 0, TRUE));
    EXPECT_FALSE(BASS_Init(7, 48000, 0, nullptr, nullptr)) << "no such device";
    EXPECT_FALSE(BASS_Init(0, 0, 0, nullptr, nullptr)) << "no rate";
}

// Every call on a handle that is not a music fails with the library's error value.
class InvalidHandleTest : public OfflineBass, public ::testing::WithParamInterface<const char*> {
protected:
    DWORD Handle()
    {
        std::string which = GetParam();
        if (which == "zero")
            return 0;
        if (which == "unknown")
            return 0x7654321;
        const auto song = XmFile(PlainSong(1, 4, 2, 125, false));
        HMUSIC music = LoadMemory(song);
        EXPECT_TRUE(BASS_MusicFree(music));
        return music;
    }
};

TEST_P(InvalidHandleTest, EveryCallFails)
{
    const DWORD handle = Handle();
    EXPECT_FALSE(BASS_MusicFree(handle));
    EXPECT_FALSE(BASS_MusicSetAmplify(handle, 50));
    EXPECT_FALSE(BASS_MusicPlayEx(handle, 0, 0, TRUE));
    EXPECT_EQ(BASS_MusicGetLength(handle, TRUE), kAll);
    EXPECT_LT(BASS_ChannelBytes2Seconds(handle, 192000), 0.0f);
    EXPECT_FALSE(BASS_ChannelPause(handle));
    EXPECT_FALSE(BASS_ChannelResume(handle));
    EXPECT_FALSE(BASS_ChannelStop(handle));
    EXPECT_FALSE(BASS_ChannelSetPosition(handle, 0));
    SyncLog log;
    EXPECT_EQ(BASS_ChannelSetSync(handle, BASS_SYNC_END, 0, SyncLog::Record, &log), 0u);
    EXPECT_FALSE(BASS_ChannelRemoveSync(handle, 1));
    EXPECT_EQ(BASS_ChannelGetLevel(handle), 0xFFFFFFFFu);
    EXPECT_EQ(BassMixOffline(handle, kAll), kBassMixOfflineError);
    EXPECT_STRNE(BassLastErrorText(), "");
}

INSTANTIATE_TEST_SUITE_P(Handles, InvalidHandleTest, ::testing::Values("zero", "unknown", "freed"));

struct BadFile {
    const char* name;
    std::vector<std::uint8_t> (*bytes)();
};

const BadFile kBadFiles[] = {
    {"Empty", [] { return std::vector<std::uint8_t>(); }},
    {"Text", [] { return std::vector<std::uint8_t>(2000, 'x'); }},
    {"XmHeaderCut",
     [] {
         auto bytes = XmFile(PlainSong(2, 8, 2, 125, true));
         bytes.resize(70);
         return bytes;
     }},
    {"Mo3Garbage",
     [] {
         std::vector<std::uint8_t> bytes = {'M', 'O', '3', 5};
         for (int i = 0; i < 4000; ++i)
             bytes.push_back(static_cast<std::uint8_t>(i * 7919 >> 3));
         return bytes;
     }},
    {"Mo3Cut",
     [] {
         std::vector<std::uint8_t> bytes = {'M', 'O', '3', 5, 0x00, 0x40, 0x00, 0x00};
         return bytes;
     }},
};

class BadFileTest : public OfflineBass, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFileTest, LoadFailsFromFileAndMemory)
{
    const std::vector<std::uint8_t> bytes = GetParam().bytes();
    const std::string path = WriteTempFile(std::string("bad_") + GetParam().name + ".xm", bytes);
    EXPECT_EQ(BASS_MusicLoad(FALSE, path.c_str(), 0, 0, BASS_MUSIC_CALCLEN, 0), 0u);
    EXPECT_STRNE(BassLastErrorText(), "");
    if (!bytes.empty()) {
        EXPECT_EQ(LoadMemory(bytes), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OfflineBass, MissingFileAndBadArgumentsFail)
{
    EXPECT_EQ(BASS_MusicLoad(FALSE, "/nonexistent/tracks/none.mo3", 0, 0, BASS_MUSIC_CALCLEN, 0), 0u);
    EXPECT_EQ(BASS_MusicLoad(FALSE, nullptr, 0, 0, 0, 0), 0u);
    const auto song = XmFile(PlainSong(1, 4, 2, 125, false));
    EXPECT_EQ(BASS_MusicLoad(TRUE, song.data(), 0, 0, 0, 0), 0u) << "memory without a length";
    const std::string path = WriteTempFile("short.xm", song);
    EXPECT_EQ(BASS_MusicLoad(FALSE, path.c_str(), static_cast<DWORD>(song.size()) + 1, 0, 0, 0), 0u)
        << "offset beyond the file";
}

// Truncated modules: libopenmpt may accept some (missing sample data is silence); either
// the load fails or the song plays to its end, and nothing reads out of bounds.
TEST_F(OfflineBass, TruncatedRealModuleFailsOrPlays)
{
    const std::vector<std::uint8_t> whole = ReadBytes(kRealXm);
    if (whole.empty())
        GTEST_SKIP() << kRealXm << " is not installed";
    for (std::size_t cut : {std::size_t{16}, std::size_t{60}, std::size_t{400}, whole.size() / 3, whole.size() - 1}) {
        std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        HMUSIC music = LoadMemory(bytes);
        if (cut <= 60) {
            EXPECT_EQ(music, 0u) << "cut at " << cut;
        }
        if (!music)
            continue;
        ASSERT_TRUE(BASS_MusicPlayEx(music, 0, BASS_MUSIC_RAMP, TRUE));
        BassMixOffline(music, 48000 * 4 * 2);
        EXPECT_TRUE(BASS_MusicFree(music));
    }
}

TEST_F(OfflineBass, LoadsPartOfAFileByWindowsPath)
{
    std::vector<std::uint8_t> bytes(100, 0xEE);
    const auto song = XmFile(PlainSong(2, 8, 2, 125, false));
    bytes.insert(bytes.end(), song.begin(), song.end());
    bytes.insert(bytes.end(), 50, 0xEE);
    std::string path = WriteTempFile("Tracks_Song.XM", bytes);
    // The disk names its files the Windows way: either separator, any letter case.
    std::string windowsPath = path.substr(0, path.rfind('/')) + "\\tracks_song.xm";
    HMUSIC music = BASS_MusicLoad(FALSE, windowsPath.c_str(), 100, static_cast<DWORD>(song.size()), BASS_MUSIC_CALCLEN, 0);
    ASSERT_NE(music, 0u) << BassLastErrorText();
    EXPECT_EQ(BASS_MusicGetLength(music, FALSE), 2u);
}

TEST_F(OfflineBass, LengthInBytesOfSixteenBitStereo)
{
    // 2 patterns of 8 rows at speed 3, 125 BPM: 16 rows of 60 ms, 0.96 s.
    HMUSIC music = LoadMemory(XmFile(PlainSong(2, 8, 3, 125, false)));
    ASSERT_NE(music, 0u);
    EXPECT_EQ(BASS_MusicGetLength(music, TRUE), 46080u * 4);
    EXPECT_FLOAT_EQ(BASS_ChannelBytes2Seconds(music, 46080 * 4), 0.96f);
    EXPECT_FLOAT_EQ(BASS_ChannelBytes2Seconds(music, 192000), 1.0f);
    EXPECT_EQ(BASS_MusicGetLength(music, FALSE), 2u) << "orders";

    HMUSIC uncounted = LoadMemory(XmFile(PlainSong(2, 8, 3, 125, false)), 0);
    ASSERT_NE(uncounted, 0u);
    EXPECT_EQ(BASS_MusicGetLength(uncounted, TRUE), kAll) << "no BASS_MUSIC_CALCLEN";
}

TEST_F(OfflineBass, ZeroLengthSongEndsAtOnce)
{
    Module empty = PlainSong(0, 0, 6, 125, false); // no orders, no patterns
    for (DWORD flags : {DWORD{0}, BASS_MUSIC_LOOP}) {
        HMUSIC music = LoadMemory(XmFile(empty));
        ASSERT_NE(music, 0u) << BassLastErrorText();
        EXPECT_EQ(BASS_MusicGetLength(music, TRUE), 0u);
        SyncLog rows, ends;
        BASS_ChannelSetSync(music, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 0xFFFFFFFF, SyncLog::Record, &rows);
        BASS_ChannelSetSync(music, BASS_SYNC_END, 0, SyncLog::Record, &ends);
        ASSERT_TRUE(BASS_MusicPlayEx(music, 0, static_cast<int>(flags), TRUE));
        EXPECT_EQ(BassMixOffline(music, kAll), 0u);
        EXPECT_EQ(rows.Count(), 0u);
        // Even a looping music ends when it has nothing to loop.
        EXPECT_EQ(ends.Count(), 1u);
        EXPECT_EQ(BASS_ChannelGetLevel(music), 0xFFFFFFFFu) << "not playing";
        // Its owner may pause and resume what it believes is playing.
        EXPECT_TRUE(BASS_ChannelPause(music));
        EXPECT_TRUE(BASS_ChannelResume(music));
        EXPECT_TRUE(BASS_ChannelStop(music));
        EXPECT_TRUE(BASS_ChannelSetPosition(music, 0));
        EXPECT_TRUE(BASS_MusicFree(music));
    }
}

TEST_F(OfflineBass, ConfigurationRanges)
{
    EXPECT_EQ(BASS_SetConfig(BASS_CONFIG_BUFFER, 500), 500u);
    EXPECT_EQ(BASS_SetConfig(BASS_CONFIG_BUFFER, 1), 10u);
    EXPECT_EQ(BASS_SetConfig(BASS_CONFIG_BUFFER, 100000), 5000u);
    EXPECT_EQ(BASS_SetConfig(BASS_CONFIG_BUFFER, 500), 500u);
    EXPECT_EQ(BASS_SetConfig(BASS_CONFIG_GVOL_MUSIC, 75), 75u);
    EXPECT_EQ(BASS_SetConfig(BASS_CONFIG_GVOL_MUSIC, 101), 0xFFFFFFFFu);
    EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_GVOL_MUSIC), 75u) << "a refused value changes nothing";
    EXPECT_EQ(BASS_SetConfig(BASS_CONFIG_GVOL_MUSIC, 100), 100u);
    EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_BUFFER), 500u);
    EXPECT_EQ(BASS_SetConfig(12345, 1), 0xFFFFFFFFu);
    EXPECT_EQ(BASS_GetConfig(12345), 0xFFFFFFFFu);
}

TEST_F(OfflineBass, SyncsBelongToTheirChannel)
{
    const auto song = XmFile(PlainSong(1, 4, 2, 125, false));
    HMUSIC first = LoadMemory(song);
    HMUSIC second = LoadMemory(song);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    SyncLog log;
    EXPECT_EQ(BASS_ChannelSetSync(first, 7, 0, SyncLog::Record, &log), 0u) << "unknown type";
    EXPECT_EQ(BASS_ChannelSetSync(first, BASS_SYNC_END, 0, nullptr, &log), 0u) << "no callback";
    HSYNC sync = BASS_ChannelSetSync(first, BASS_SYNC_END, 0, SyncLog::Record, &log);
    ASSERT_NE(sync, 0u);
    EXPECT_FALSE(BASS_ChannelRemoveSync(second, sync));
    EXPECT_TRUE(BASS_ChannelRemoveSync(first, sync));
    EXPECT_FALSE(BASS_ChannelRemoveSync(first, sync)) << "removed twice";
}

} // namespace
} // namespace basstest
