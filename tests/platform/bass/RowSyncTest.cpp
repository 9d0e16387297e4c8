// Tests of the BASS stand-in: every row's position sync, once and in playing order.
#include "BassTestSupport.h"
#include "support/ModuleBuilder.h"
#include "support/Songs.h"

#include "bass/OfflineMix.h"

#include <functional>
#include <ostream>

namespace basstest {

using testmodules::kXmExtended;
using testmodules::kXmPatternBreak;
using testmodules::kXmPositionJump;
using testmodules::kXmSetSpeed;
using testmodules::Module;
using testmodules::PlainSong;
using testmodules::XmFile;

namespace {

// Plays small XM songs built in memory and checks which rows the position syncs report, in what
// order and how often. The tests share one path: load the song, register SyncLog callbacks, start
// playback, then let BassMixOffline pull the sound, during which the callbacks run. Syncs are
// registered before playback starts, so that row 0 is caught too. The table of songs drives the
// run-once test whole, and the looped test with the songs that repeat unchanged. The remaining
// tests use a plain song for rewinding, for order and row filters, and for a callback that removes
// itself.
constexpr QWORD kAll = ~QWORD{0};

// The song is held as a function, so the module is built when a test asks for it and not while the
// table is initialised. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct RowCase {
    const char* name;
    std::function<Module()> song;
    std::vector<OrderRow> expected;
    // Looped, the song plays `expected` over and over. Not so after a pattern loop (FT2
    // starts the next pattern at the loop's row) or a tempo change (it carries over).
    bool repeatsWhole = true;
};

// Both ends are included: Sequence(1, 2, 3) gives {1, 2} and {1, 3}. A last row below the first
// gives an empty list.
std::vector<OrderRow> Sequence(int order, int firstRow, int lastRow)
{
    std::vector<OrderRow> rows;
    for (int row = firstRow; row <= lastRow; ++row)
        rows.emplace_back(order, row);
    return rows;
}

std::vector<OrderRow> Join(std::initializer_list<std::vector<OrderRow>> parts)
{
    std::vector<OrderRow> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Replaces the whole cell on channel 1, which leaves the notes that PlainSong puts on channel 0
// alone. The song is taken by value and returned, so calls can be chained to place several
// effects.
Module WithEffect(Module song, int pattern, int row, std::uint8_t effect, std::uint8_t param)
{
    song.patterns[pattern].At(row, 1) = {0, 0, 0, effect, param};
    return song;
}

const RowCase kRowCases[] = {
    {"Plain", [] { return PlainSong(2, 3, 3, 125, true); }, Join({Sequence(0, 0, 2), Sequence(1, 0, 2)})},
    {"PatternBreak", [] { return WithEffect(PlainSong(2, 4, 2, 125, true), 0, 1, kXmPatternBreak, 0x02); },
     Join({Sequence(0, 0, 1), Sequence(1, 2, 3)})},
    {"PositionJump", [] { return WithEffect(PlainSong(3, 4, 2, 125, true), 0, 1, kXmPositionJump, 2); },
     Join({Sequence(0, 0, 1), Sequence(2, 0, 3)})},
    {"PatternLoop",
     [] {
         // Parameter 0x60 marks row 1 as the loop start and 0x62 on row 2 jumps back twice, so
         // rows 1 and 2 play three times: 1 + 3 * 2 + 1 = 8 row starts in all.
         Module song = WithEffect(PlainSong(1, 4, 2, 125, true), 0, 1, kXmExtended, 0x60);
         return WithEffect(song, 0, 2, kXmExtended, 0x62);
     },
     {{0, 0}, {0, 1}, {0, 2}, {0, 1}, {0, 2}, {0, 1}, {0, 2}, {0, 3}},
     false},
    // The jump back would repeat the song: a song that is not looped ends there.
    {"BackwardJumpEnds", [] { return WithEffect(PlainSong(2, 3, 2, 125, true), 1, 2, kXmPositionJump, 0); },
     Join({Sequence(0, 0, 2), Sequence(1, 0, 2)})},
    {"RepeatedPattern",
     [] {
         // One pattern at three orders: the syncs must report the order, not the pattern, or the
         // three passes could not be told apart.
         Module song = PlainSong(1, 3, 2, 125, true);
         song.orders = {0, 0, 0};
         return song;
     },
     Join({Sequence(0, 0, 2), Sequence(1, 0, 2), Sequence(2, 0, 2)})},
    // One tick a row at the highest tempo: the shortest rows the trackers make.
    {"HighestTempo", [] { return PlainSong(2, 64, 1, 255, true); }, Join({Sequence(0, 0, 63), Sequence(1, 0, 63)})},
    // Long rows first, then the shortest: the step must shrink at once.
    {"TempoJump",
     [] {
         // Row 0 lasts 31 ticks of 2.5 / 32 s, about 2.4 s. From row 1 on, a row is one tick of
         // 2.5 / 255 s, about 10 ms.
         Module song = WithEffect(PlainSong(1, 40, 31, 32, true), 0, 1, kXmSetSpeed, 0x01);
         // Speed and tempo share one effect, so setting both on the same row takes two channels.
         // The assignment replaces the cell, so note 49 and instrument 1 are given again to keep
         // the row audible.
         song.patterns[0].At(1, 0) = {49, 1, 0, kXmSetSpeed, 0xFF};
         return song;
     },
     Sequence(0, 0, 39),
     false},
    {"OneRow", [] { return PlainSong(1, 1, 1, 125, true); }, {{0, 0}}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in RowCase's namespace.
// Without it, a failure would print the parameter as raw bytes.
void PrintTo(const RowCase& rowCase, std::ostream* out)
{
    *out << rowCase.name;
}

// Filters the table, so that the looped test can expect pass after pass to match the same list.
std::vector<RowCase> WholeRepeatCases()
{
    std::vector<RowCase> cases;
    for (const RowCase& rowCase : kRowCases) {
        if (rowCase.repeatsWhole)
            cases.push_back(rowCase);
    }
    return cases;
}

// OfflineBass is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second testing::Test base.
class RowSyncTest : public OfflineBass, public ::testing::WithParamInterface<RowCase> {};
// A type of its own, so that it can be instantiated with the filtered cases.
class LoopedRowSyncTest : public RowSyncTest {};

TEST_P(RowSyncTest, ReportsEveryRowOnceInPlayingOrderThenEndsOnce)
{
    HMUSIC music = LoadMemory(XmFile(GetParam().song()));
    ASSERT_NE(music, 0u) << BassLastErrorText();
    SyncLog rows, mixEnd, heardEnd;
    // 0xFFFFFFFF sets both the order and the row word to 0xFFFF, which matches any position.
    ASSERT_NE(BASS_ChannelSetSync(music, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 0xFFFFFFFF, SyncLog::Record, &rows), 0u);
    // The end is watched twice, at mix time and as heard, because the two kinds of sync are
    // separate and each must fire once.
    ASSERT_NE(BASS_ChannelSetSync(music, BASS_SYNC_END | BASS_SYNC_MIXTIME, 0, SyncLog::Record, &mixEnd), 0u);
    ASSERT_NE(BASS_ChannelSetSync(music, BASS_SYNC_END, 0, SyncLog::Record, &heardEnd), 0u);
    ASSERT_TRUE(BASS_MusicPlayEx(music, 0, BASS_MUSIC_RAMP, TRUE));

    // kAll is more than any song holds, so the mix stops at the song's end, and the return value
    // is the number of bytes up to there.
    QWORD mixed = BassMixOffline(music, kAll);

    EXPECT_EQ(rows.Rows(), GetParam().expected);
    EXPECT_EQ(mixEnd.Count(), 1u);
    EXPECT_EQ(heardEnd.Count(), 1u);
    // Everything up to the end was mixed, and the end is where the length says.
    EXPECT_EQ(mixed, BASS_MusicGetLength(music, TRUE));
    // Without a device the syncs run on the mixing caller.
    for (std::thread::id thread : rows.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
    // Once ended, nothing more is mixed and nothing fires again.
    EXPECT_EQ(BassMixOffline(music, kAll), 0u);
    EXPECT_EQ(heardEnd.Count(), 1u);
}

TEST_P(LoopedRowSyncTest, RepeatsTheRowsAndNeverEnds)
{
    HMUSIC music = LoadMemory(XmFile(GetParam().song()));
    ASSERT_NE(music, 0u);
    SyncLog rows, ends;
    BASS_ChannelSetSync(music, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 0xFFFFFFFF, SyncLog::Record, &rows);
    BASS_ChannelSetSync(music, BASS_SYNC_END, 0, SyncLog::Record, &ends);
    BASS_ChannelSetSync(music, BASS_SYNC_END | BASS_SYNC_MIXTIME, 0, SyncLog::Record, &ends);
    ASSERT_TRUE(BASS_MusicPlayEx(music, 0, BASS_MUSIC_LOOP | BASS_MUSIC_RAMP, TRUE));

    const QWORD length = BASS_MusicGetLength(music, TRUE);
    // Three and a half passes, so that the mix stops inside a pass and not on its boundary.
    const QWORD want = length * 3 + length / 2;
    // A 16-bit stereo frame is 4 bytes and half a length may split one, so the request is rounded
    // down: with a length of 12, 42 bytes become 40.
    EXPECT_EQ(BassMixOffline(music, want), want / 4 * 4);

    // These songs loop to their start: three whole passes, then part of a fourth.
    const auto& pass = GetParam().expected;
    std::vector<OrderRow> got = rows.Rows();
    ASSERT_GT(got.size(), pass.size() * 3);
    // Four full passes are allowed because the last row may have started before the halfway point:
    // the one-row song reports exactly 4 starts.
    ASSERT_LE(got.size(), pass.size() * 4);
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], pass[i % pass.size()]) << "row sync " << i;
    // Both kinds of end sync write to this one log, so a single zero covers them.
    EXPECT_EQ(ends.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Songs, RowSyncTest, ::testing::ValuesIn(kRowCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Songs, LoopedRowSyncTest, ::testing::ValuesIn(WholeRepeatCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OfflineBass, RestartFromTheBeginningRepeatsRowsAndSound)
{
    HMUSIC music = LoadMemory(XmFile(PlainSong(2, 8, 3, 125, true)));
    ASSERT_NE(music, 0u);
    SyncLog rows;
    BASS_ChannelSetSync(music, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 0xFFFFFFFF, SyncLog::Record, &rows);
    ASSERT_TRUE(BASS_MusicPlayEx(music, 0, BASS_MUSIC_RAMP, TRUE));
    std::vector<std::int16_t> first;
    BassMixOffline(music, kAll, &first);
    const std::vector<OrderRow> firstRows = rows.Rows();

    // Halfway through a second play, stop, rewind and start again.
    ASSERT_TRUE(BASS_MusicPlayEx(music, 0, BASS_MUSIC_RAMP, TRUE));
    // The size counts 16-bit samples but is passed as bytes, which makes it half the song: 1000
    // samples are 2000 bytes, and 1000 are asked for.
    BassMixOffline(music, first.size());
    ASSERT_TRUE(BASS_ChannelStop(music));
    ASSERT_TRUE(BASS_ChannelSetPosition(music, 0));
    // Drops the rows of the first play and of the half play, so that the log holds the last play
    // alone.
    rows.data.clear();
    ASSERT_TRUE(BASS_MusicPlayEx(music, 0, BASS_MUSIC_RAMP, TRUE));
    std::vector<std::int16_t> again;
    BassMixOffline(music, kAll, &again);

    EXPECT_EQ(rows.Rows(), firstRows);
    // Compares sample for sample, so sound left over from the interrupted play would show here
    // even if the rows were right.
    EXPECT_EQ(again, first);
}

TEST_F(OfflineBass, PositionSyncMatchesItsOrderAndRow)
{
    HMUSIC music = LoadMemory(XmFile(PlainSong(3, 4, 2, 125, false)));
    ASSERT_NE(music, 0u);
    SyncLog orderOne, rowTwo, exact;
    // The low word is the order and the high word the row, with 0xFFFF matching any: this one asks
    // for every row of order 1.
    BASS_ChannelSetSync(music, BASS_SYNC_POS | BASS_SYNC_MIXTIME, MAKELONG(1, 0xFFFF), SyncLog::Record, &orderOne);
    BASS_ChannelSetSync(music, BASS_SYNC_POS | BASS_SYNC_MIXTIME, MAKELONG(0xFFFF, 2), SyncLog::Record, &rowTwo);
    BASS_ChannelSetSync(music, BASS_SYNC_POS | BASS_SYNC_MIXTIME, MAKELONG(2, 3), SyncLog::Record, &exact);
    ASSERT_TRUE(BASS_MusicPlayEx(music, 0, 0, TRUE));
    BassMixOffline(music, kAll);
    EXPECT_EQ(orderOne.Rows(), Sequence(1, 0, 3));
    EXPECT_EQ(rowTwo.Rows(), (std::vector<OrderRow>{{0, 2}, {1, 2}, {2, 2}}));
    EXPECT_EQ(exact.Rows(), (std::vector<OrderRow>{{2, 3}}));
}

// Removes its own sync on the second row it sees.
struct SelfRemover {
    HMUSIC music = 0;
    HSYNC sync = 0;
    int calls = 0;
    // Static, because BASS takes a plain function pointer; the object comes back through the user
    // pointer and must outlive the playback.
    static void Proc(HSYNC, DWORD, DWORD, void* user)
    {
        auto* self = static_cast<SelfRemover*>(user);
        if (++self->calls == 2) {
            EXPECT_TRUE(BASS_ChannelRemoveSync(self->music, self->sync));
        }
    }
};

TEST_F(OfflineBass, SyncMayRemoveItselfAndThenNeverRuns)
{
    SelfRemover remover;
    remover.music = LoadMemory(XmFile(PlainSong(2, 8, 2, 125, false)));
    ASSERT_NE(remover.music, 0u);
    // The handle is stored before playback starts, as the callback needs it to remove the sync.
    remover.sync = BASS_ChannelSetSync(remover.music, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 0xFFFFFFFF,
                                       &SelfRemover::Proc, &remover);
    SyncLog others;
    // Registered after the sync that removes itself, to show that a removal during the callbacks
    // does not make a later sync miss a row: 2 patterns of 8 rows give 16 calls.
    BASS_ChannelSetSync(remover.music, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 0xFFFFFFFF, SyncLog::Record, &others);
    ASSERT_TRUE(BASS_MusicPlayEx(remover.music, 0, 0, TRUE));
    BassMixOffline(remover.music, kAll);
    EXPECT_EQ(remover.calls, 2);
    EXPECT_EQ(others.Count(), 16u);
    // The sync is already gone, so removing it a second time must fail.
    EXPECT_FALSE(BASS_ChannelRemoveSync(remover.music, remover.sync));
}

} // namespace
} // namespace basstest
