// The stand-in's record of when each row leaves for the device and is heard, against the
// row syncs fired as the rows are mixed.
#include "BassTestSupport.h"
#include "support/ModuleBuilder.h"
#include "support/Songs.h"

#include "bass/RowOutput.h"
#include "win32/Win32.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace basstest {

namespace {

using namespace std::chrono_literals;

// The mix-time row syncs with the time each fired.
struct TimedRows {
    std::mutex lock;
    std::vector<std::pair<DWORD, DWORD>> rows; // order and row, timeGetTime

    static void Record(HSYNC, DWORD, DWORD value, void* user)
    {
        auto* log = static_cast<TimedRows*>(user);
        std::lock_guard<std::mutex> guard(log->lock);
        log->rows.emplace_back(value, timeGetTime());
    }
};

class RowOutputTest : public DeviceBass, public ::testing::WithParamInterface<DWORD> {};

// 16 rows of 120 ms; every row is recorded once, in playing order, leaving for the device
// a row's length after the one before and about the mixing-ahead distance after its sync,
// and heard one device buffer after it leaves.
TEST_P(RowOutputTest, EveryRowLeavesAndIsHeardInTime)
{
    const DWORD bufferMs = GetParam();
    const auto bytes = testmodules::XmFile(testmodules::PlainSong(2, 8, 6, 125, true));
    HMUSIC music = BASS_MusicLoad(TRUE, bytes.data(), 0, static_cast<DWORD>(bytes.size()), BASS_MUSIC_CALCLEN, 0);
    ASSERT_NE(music, 0u) << BassLastErrorText();
    TimedRows& synced = Make<TimedRows>();
    BASS_ChannelSetSync(music, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 0xFFFFFFFF, TimedRows::Record, &synced);
    BASS_SetConfig(BASS_CONFIG_BUFFER, bufferMs);
    ASSERT_TRUE(BASS_MusicPlayEx(music, 0, BASS_MUSIC_RAMP, TRUE));

    std::vector<BassRowOutput> outputs;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (outputs.size() < 16 && std::chrono::steady_clock::now() < end) {
        BassRowOutput records[4];
        const DWORD count = BassTakeRowOutputs(music, records, 4);
        ASSERT_NE(count, kBassRowOutputError) << BassLastErrorText();
        outputs.insert(outputs.end(), records, records + count);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(outputs.size(), 16u);
    std::lock_guard<std::mutex> guard(synced.lock);
    ASSERT_EQ(synced.rows.size(), 16u);
    // A busy machine may hold a device callback or the mixing thread back: single rows
    // then leave late or are mixed late, so the timing is checked on medians.
    std::vector<double> intervals, leads;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const BassRowOutput& output = outputs[i];
        EXPECT_EQ(output.orderRow, synced.rows[i].first) << i;
        EXPECT_EQ(output.orderRow, MAKELONG(i / 8, i % 8)) << i;
        // One buffer of SDL's dummy device at 48 kHz.
        EXPECT_NEAR(output.heardMs - output.leaveMs, 1024 * 1000.0 / 48000, 0.01) << i;
        if (i > 0) {
            EXPECT_GT(output.leaveMs, outputs[i - 1].leaveMs) << i;
            intervals.push_back(output.leaveMs - outputs[i - 1].leaveMs);
        }
        // The first rows are mixed at the start, all at once; later ones as they come
        // within the mixing-ahead distance (checked at each device buffer).
        const double lead = output.leaveMs - static_cast<double>(synced.rows[i].second);
        if (output.leaveMs > outputs.front().leaveMs + bufferMs + 50)
            leads.push_back(lead);
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    EXPECT_NEAR(median(intervals), 120.0, 5.0);
    ASSERT_FALSE(leads.empty());
    EXPECT_LE(median(leads), bufferMs + 30.0);
    EXPECT_GE(median(leads), bufferMs - 1024 * 1000.0 / 48000 - 5.0);
    // Nothing twice.
    BassRowOutput more[4];
    EXPECT_EQ(BassTakeRowOutputs(music, more, 4), 0u);
}

INSTANTIATE_TEST_SUITE_P(MixingAhead, RowOutputTest, ::testing::Values(500u, 200u));

TEST(RowOutputErrors, OnlyMusicsOfAnOutputDevice)
{
    BassRowOutput records[2];
    ASSERT_TRUE(BASS_Init(0, 48000, 0, nullptr, nullptr));
    EXPECT_EQ(BassTakeRowOutputs(12345, records, 2), kBassRowOutputError);
    const auto bytes = testmodules::XmFile(testmodules::PlainSong(1, 4, 6, 125, true));
    HMUSIC music = BASS_MusicLoad(TRUE, bytes.data(), 0, static_cast<DWORD>(bytes.size()), 0, 0);
    ASSERT_NE(music, 0u);
    EXPECT_EQ(BassTakeRowOutputs(music, records, 2), kBassRowOutputError) << "the no-sound device";
    BASS_Free();
}

} // namespace

} // namespace basstest
