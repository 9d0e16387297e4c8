// The playlist's real songs: every event cell of every module survives export and load.
#include "disk/notes/ITModule.h"
#include "disk/notes/NoteData.h"
#include "disk/notes/NoteDataExport.h"
#include "disk/player/Playlist.h"
#include "disk/notes/XMModule.h"
#include "engine/error/ErrorLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A module's cells reduced to what note data keeps: for each order and row, the event
// cells by channel with the fields their format marks as given.
struct Expected {
    // False means all three fields of the loaded cell must be zero. A default Expected therefore
    // also describes a row past the pattern's end, a channel past its width and an order without a
    // pattern.
    bool event = false;
    int note = -1; // -1: not given, any value allowed
    int instrument = -1;
    int volume = -1;
};

// One instance runs per playlist index. The process id and the index go into the directory name,
// so test processes running side by side never write the same song.pd.
class RealSongsTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() / ("realsongs_" + std::to_string(::getpid()) + "_" + std::to_string(GetParam()));
        std::filesystem::create_directories(m_dir);
    }
    // Runs after a failed ASSERT in the test body too, so no directory is left behind by a failing
    // song.
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    CErrorLog m_log;
    std::filesystem::path m_dir;
};

std::string ModulePath(const PlaylistEntry& entry)
{
    return std::string(DISK_RUN_DIR) + "/" + entry.pszFile;
}

// Walks every order, row and channel position, not just the module's cells, so an event that
// appears where the module has none fails as well. toExpected hides the difference between the
// formats. The ASSERT macros return from the function they stand in, which is why this one must be
// void.
template <class Cell, class ToExpected>
void CheckAgainst(CNoteData& notes, const std::vector<int>& orders, const std::vector<const CCellGrid<Cell>*>& patterns,
                  ToExpected toExpected)
{
    long events = 0;
    // At most orders 0 to 254 are compared: a list of 300 entries is checked up to its 255th.
    for (std::size_t order = 0; order < orders.size() && order < 255; ++order) {
        int index = orders[order];
        // An entry at or past the pattern count has no pattern, such as IT's 254 (skip) and 255
        // (end) markers, and neither has a null slot. Its 256 rows must then all be empty.
        const CCellGrid<Cell>* grid = index < static_cast<int>(patterns.size()) ? patterns[static_cast<std::size_t>(index)] : nullptr;
        int rows = grid ? grid->GetHeight() : 0;
        // Goes on past the pattern's height: for a 64-row pattern, rows 64 to 255 must hold no
        // events.
        for (int row = 0; row < 256; ++row) {
            const std::vector<NoteCell>& got = notes.GetRow(static_cast<int>(order), row);
            for (int c = 0; c < 128; ++c) {
                Expected want;
                if (grid && row < rows && c < grid->GetWidth())
                    want = toExpected(*grid->Get(c, row));
                // A row may hold fewer than 128 cells; a channel it leaves out counts as an empty
                // cell.
                NoteCell cell = c < static_cast<int>(got.size()) ? got[static_cast<std::size_t>(c)] : NoteCell{0, 0, 0};
                bool nonEmpty = cell.note || cell.instrument || cell.volume;
                ASSERT_EQ(nonEmpty, want.event) << "order " << order << " row " << row << " channel " << c;
                if (!want.event)
                    continue;
                ++events;
                // A field the module does not give stays at -1 and is not compared, so the export
                // is free to fill it in.
                if (want.note >= 0) {
                    ASSERT_EQ(cell.note, want.note) << "order " << order << " row " << row << " channel " << c;
                }
                if (want.instrument >= 0) {
                    ASSERT_EQ(cell.instrument, want.instrument) << "order " << order << " row " << row << " channel " << c;
                }
                if (want.volume >= 0) {
                    ASSERT_EQ(cell.volume, want.volume) << "order " << order << " row " << row << " channel " << c;
                }
            }
        }
    }
    // Without this, a song with no orders or only empty patterns would pass with nothing compared.
    EXPECT_GT(events, 0);
}

TEST_P(RealSongsTest, EveryEventCellSurvives)
{
    const PlaylistEntry& entry = g_playlist[GetParam()];
    SCOPED_TRACE(entry.pszFile);
    std::string module = ModulePath(entry);
    std::string cache = (m_dir / "song.pd").string();
    // ASSERT stops here on failure, as the steps below need the written cache file.
    ASSERT_TRUE(ExportNoteData(module.c_str(), cache.c_str())) << module;
    CNoteData notes;
    ASSERT_TRUE(notes.Load(cache.c_str()));

    CITModule it;
    CXMModule xm;
    // The loader that accepts the file decides the format: IT is tried first, and a file that
    // neither loader takes fails at the XM assertion.
    if (it.Load(module.c_str())) {
        std::vector<int> orders(it.GetOrderList().GetData(), it.GetOrderList().GetData() + it.GetOrderList().GetSize());
        std::vector<const CCellGrid<ITCell>*> patterns;
        // Each pattern's position must equal its number, because CheckAgainst indexes this vector
        // with the order values.
        for (int p = 0; p < it.GetStoredPatternCount(); ++p)
            patterns.push_back(it.GetPattern(p));
        CheckAgainst(notes, orders, patterns, [](const ITCell& cell) {
            Expected e;
            // Any one of the three flags makes an event; a cell with none of them must come out
            // empty, whatever else it holds.
            e.event = (cell.flags & (ITCell::HAS_NOTE | ITCell::HAS_INSTRUMENT | ITCell::HAS_VOLUME)) != 0;
            if (cell.flags & ITCell::HAS_NOTE)
                e.note = cell.note;
            if (cell.flags & ITCell::HAS_INSTRUMENT)
                e.instrument = cell.instrument;
            if (cell.flags & ITCell::HAS_VOLUME)
                e.volume = cell.volume;
            return e;
        });
    } else {
        ASSERT_TRUE(xm.Load(module.c_str()));
        std::vector<int> orders(xm.GetOrderTable(), xm.GetOrderTable() + xm.GetSongLength());
        std::vector<const CCellGrid<XMCell>*> patterns;
        for (int p = 0; p < xm.GetPatternCount(); ++p)
            patterns.push_back(xm.GetPattern(p) ? &xm.GetPattern(p)->cells : nullptr);
        CheckAgainst(notes, orders, patterns, [](const XMCell& cell) {
            Expected e;
            // Here only a note makes an event: an XM cell with an instrument or volume but no note
            // must come out empty. With a note, all three fields are compared, zeros included.
            e.event = cell.note != 0;
            if (e.event) {
                e.note = cell.note;
                e.instrument = cell.instrument;
                e.volume = cell.volume;
            }
            return e;
        });
    }
}

// Range leaves out its upper bound, so the indices run from 0 to PLAYLIST_COUNT - 1.
INSTANTIATE_TEST_SUITE_P(Playlist, RealSongsTest, ::testing::Range(0, PLAYLIST_COUNT));

} // namespace
