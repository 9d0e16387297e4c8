// Tests of the BASS stand-in on SDL's dummy audio driver: real time, real mixing thread.
#include "BassTestSupport.h"
#include "support/ModuleBuilder.h"
#include "support/Songs.h"

#include <atomic>
#include <chrono>

namespace basstest {

using testmodules::Module;
using testmodules::PlainSong;
using testmodules::XmFile;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Waits (polling) until `done` holds or `limit` passes; returns whether it held.
template <class Done>
bool WaitFor(Done done, std::chrono::milliseconds limit = 5000ms)
{
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

HMUSIC Load(const Module& song)
{
    const auto bytes = XmFile(song);
    return BASS_MusicLoad(TRUE, bytes.data(), 0, static_cast<DWORD>(bytes.size()), BASS_MUSIC_CALCLEN, 0);
}

TEST_F(DeviceBass, RowsFireOnTheMixingThreadAndTheEndWhenHeard)
{
    // 16 rows of 60 ms: 0.96 s.
    HMUSIC music = Load(PlainSong(2, 8, 3, 125, true));
    ASSERT_NE(music, 0u) << BassLastErrorText();
    SyncLog& rows = Make<SyncLog>();
    SyncLog& ends = Make<SyncLog>();
    BASS_ChannelSetSync(music, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 0xFFFFFFFF, SyncLog::Record, &rows);
    BASS_ChannelSetSync(music, BASS_SYNC_END, 0, SyncLog::Record, &ends);
    BASS_SetConfig(BASS_CONFIG_BUFFER, 500);
    const auto start = Clock::now();
    ASSERT_TRUE(BASS_MusicPlayEx(music, 0, BASS_MUSIC_RAMP, TRUE));

    ASSERT_TRUE(WaitFor([&] { return ends.Count() > 0; })) << "no end sync";
    const auto endHeard = Clock::now() - start;
    std::vector<OrderRow> expected;
    for (int order = 0; order < 2; ++order) {
        for (int row = 0; row < 8; ++row)
            expected.emplace_back(order, row);
    }
    EXPECT_EQ(rows.Rows(), expected);
    // Played in real time: the end is heard after the song's length less the mixing
    // buffer at the very least (the output only ever runs late).
    EXPECT_GE(endHeard, 400ms);
    const std::thread::id mixer = rows.threads.front();
    EXPECT_NE(mixer, std::this_thread::get_id());
    for (std::thread::id thread : rows.threads)
        EXPECT_EQ(thread, mixer);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ends.Count(), 1u);
    EXPECT_EQ(BASS_ChannelGetLevel(music), 0xFFFFFFFFu) << "ended";
}

TEST_F(DeviceBass, LevelsFollowWhatIsHeard)
{
    HMUSIC loud = Load(PlainSong(1, 16, 6, 125, true));
    HMUSIC silent = Load(PlainSong(1, 16, 6, 125, false));
    ASSERT_NE(loud, 0u);
    ASSERT_NE(silent, 0u);
    ASSERT_TRUE(BASS_MusicPlayEx(silent, 0, BASS_MUSIC_LOOP, TRUE));
    ASSERT_TRUE(BASS_MusicPlayEx(loud, 0, BASS_MUSIC_LOOP, TRUE));
    EXPECT_TRUE(WaitFor([&] {
        DWORD level = BASS_ChannelGetLevel(loud);
        return level != 0xFFFFFFFFu && LOWORD(level) > 0 && HIWORD(level) > 0;
    })) << "the loud song is never heard";
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(BASS_ChannelGetLevel(silent), 0u);
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(BASS_ChannelPause(loud));
    EXPECT_EQ(BASS_ChannelGetLevel(loud), 0xFFFFFFFFu);
}

TEST_F(DeviceBass, PauseHoldsTheRowsAndResumeGoesOn)
{
    HMUSIC music = Load(PlainSong(1, 64, 1, 125, false)); // 20 ms rows
    ASSERT_NE(music, 0u);
    SyncLog& rows = Make<SyncLog>();
    BASS_ChannelSetSync(music, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 0xFFFFFFFF, SyncLog::Record, &rows);
    ASSERT_TRUE(BASS_MusicPlayEx(music, 0, BASS_MUSIC_LOOP, TRUE));
    ASSERT_TRUE(WaitFor([&] { return rows.Count() >= 30; }));
    ASSERT_TRUE(BASS_ChannelPause(music));
    EXPECT_FALSE(BASS_ChannelPause(music)) << "already paused";
    std::this_thread::sleep_for(50ms); // a round of the mixer that was under way ends
    const std::size_t held = rows.Count();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(rows.Count(), held) << "rows went on while paused";
    ASSERT_TRUE(BASS_ChannelResume(music));
    ASSERT_TRUE(WaitFor([&] { return rows.Count() >= held + 30; }));
    // One unbroken sequence across the pause and the loop.
    std::vector<OrderRow> got = rows.Rows();
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], OrderRow(0, static_cast<int>(i % 64))) << "row sync " << i;
}

TEST_F(DeviceBass, StopRewindAndPlayStartsAgain)
{
    HMUSIC music = Load(PlainSong(1, 64, 1, 125, false));
    ASSERT_NE(music, 0u);
    SyncLog& rows = Make<SyncLog>();
    BASS_ChannelSetSync(music, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 0xFFFFFFFF, SyncLog::Record, &rows);
    ASSERT_TRUE(BASS_MusicPlayEx(music, 0, 0, TRUE));
    ASSERT_TRUE(WaitFor([&] { return rows.Count() >= 40; }));
    ASSERT_TRUE(BASS_ChannelStop(music));
    ASSERT_TRUE(BASS_ChannelSetPosition(music, 0));
    std::this_thread::sleep_for(30ms);
    const std::size_t before = rows.Count();
    ASSERT_TRUE(BASS_MusicPlayEx(music, 0, 0, TRUE));
    ASSERT_TRUE(WaitFor([&] { return rows.Count() >= before + 3; }));
    std::vector<OrderRow> got = rows.Rows();
    EXPECT_EQ(got[before], OrderRow(0, 0));
    EXPECT_EQ(got[before + 1], OrderRow(0, 1));
}

// A row callback that takes a while, so that removal meets it running.
struct SlowSync {
    std::atomic<int> inside{0};
    std::atomic<int> calls{0};
    static void Proc(HSYNC, DWORD, DWORD, void* user)
    {
        auto* self = static_cast<SlowSync*>(user);
        self->inside = 1;
        ++self->calls;
        std::this_thread::sleep_for(20ms);
        self->inside = 0;
    }
};

enum class Removal { RemoveSync, MusicFree, Free };

class RemovalTest : public DeviceBass, public ::testing::WithParamInterface<Removal> {};

TEST_P(RemovalTest, WaitsForARunningCallbackAndStopsAllCalls)
{
    HMUSIC music = Load(PlainSong(1, 64, 1, 125, false));
    ASSERT_NE(music, 0u);
    SlowSync& slow = Make<SlowSync>();
    HSYNC sync = BASS_ChannelSetSync(music, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 0xFFFFFFFF, &SlowSync::Proc, &slow);
    ASSERT_NE(sync, 0u);
    ASSERT_TRUE(BASS_MusicPlayEx(music, 0, BASS_MUSIC_LOOP, TRUE));
    ASSERT_TRUE(WaitFor([&] { return slow.inside.load() == 1; }));
    switch (GetParam()) {
    case Removal::RemoveSync:
        EXPECT_TRUE(BASS_ChannelRemoveSync(music, sync));
        break;
    case Removal::MusicFree:
        EXPECT_TRUE(BASS_MusicFree(music));
        break;
    case Removal::Free:
        EXPECT_TRUE(BASS_Free());
        break;
    }
    EXPECT_EQ(slow.inside.load(), 0) << "returned while the callback ran";
    const int calls = slow.calls.load();
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(slow.calls.load(), calls) << "a callback ran after its removal";
}

INSTANTIATE_TEST_SUITE_P(Ways, RemovalTest, ::testing::Values(Removal::RemoveSync, Removal::MusicFree, Removal::Free));

// BASS_Free from a mix-time callback would wait for its own thread.
struct FreeInCallback {
    std::atomic<int> result{-1};
    static void Proc(HSYNC, DWORD, DWORD, void* user)
    {
        auto* self = static_cast<FreeInCallback*>(user);
        if (self->result.load() == -1)
            self->result = BASS_Free();
    }
};

TEST_F(DeviceBass, FreeFromTheMixingThreadIsRefused)
{
    HMUSIC music = Load(PlainSong(1, 8, 1, 125, false));
    ASSERT_NE(music, 0u);
    FreeInCallback& probe = Make<FreeInCallback>();
    BASS_ChannelSetSync(music, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 0xFFFFFFFF, &FreeInCallback::Proc, &probe);
    ASSERT_TRUE(BASS_MusicPlayEx(music, 0, 0, TRUE));
    ASSERT_TRUE(WaitFor([&] { return probe.result.load() != -1; }));
    EXPECT_EQ(probe.result.load(), FALSE);
}

} // namespace
} // namespace basstest
