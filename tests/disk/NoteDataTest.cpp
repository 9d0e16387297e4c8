// Note-data files: the encoder's exact bytes, decoding, the cache round trip, damage.
#include "support/ModuleBuilder.h"

#include "disk/notes/ITModule.h"
#include "disk/notes/NoteData.h"
#include "disk/notes/NoteDataExport.h"
#include "disk/notes/XMModule.h"
#include "engine/error/ErrorLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using testmodules::Bytes;

// Checks the note-data format from both ends: the exact bytes built from XM and IT modules, and
// the cells read back after loading them. Module bytes are parsed and encoded into a payload,
// which is compressed and then loaded into CNoteData; hand-written and damaged payloads enter at
// the compression step. The last fixture repeats the trip through real files in a temporary
// directory.
Bytes PayloadOf(const CByteBuffer& buffer)
{
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

Bytes XMPayload(const Bytes& file)
{
    CXMModule module;
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(module.LoadFromMemory(file.data(), file.size()));
    return PayloadOf(BuildNoteDataPayload(module));
}

Bytes ITPayload(const Bytes& file)
{
    CITModule module;
    EXPECT_TRUE(module.LoadFromMemory(file.data(), file.size()));
    return PayloadOf(BuildNoteDataPayload(module));
}

// CNoteData loads only the compressed form, so the payload is compressed first. The result is
// returned unchecked because some callers expect a refusal.
bool LoadPayload(CNoteData& notes, const Bytes& payload)
{
    CByteBuffer buffer;
    buffer.Append(payload.data(), static_cast<std::uint32_t>(payload.size()));
    CByteBuffer file = CompressNoteData(buffer);
    return notes.LoadFromMemory(file.GetData(), file.GetSize());
}

// Cell (c, r) of the pattern the first order names, as note/instrument/volume.
std::vector<int> Cell(CNoteData& notes, int order, int row, int channel)
{
    const std::vector<NoteCell>& cells = notes.GetRow(order, row);
    // A channel beyond the row gives an empty vector, which a comparison tells apart from an empty
    // cell's {0, 0, 0}.
    if (channel >= static_cast<int>(cells.size()))
        return {};
    return {cells[static_cast<std::size_t>(channel)].note, cells[static_cast<std::size_t>(channel)].instrument,
            cells[static_cast<std::size_t>(channel)].volume};
}

class NoteDataTest : public ::testing::Test {
protected:
    CErrorLog m_log;
};

// Two channels, four rows; channel 1 plays note 49 with instrument 1 at volume 63 in
// row 0 and at volume 40 in row 2.
Bytes WorkedExampleXM()
{
    // Each line is one row, channel 0 first. The 0x80 cells must stay, since a cell's position
    // alone decides its row and channel. 0x83 brings a note and an instrument but no volume, which
    // then counts as 63.
    Bytes packed = {0x80, 0x83, 49, 1,
                    0x80, 0x80,
                    0x80, 0x87, 49, 1, 40,
                    0x80, 0x80};
    return testmodules::PatternXm(2, {0}, {{4, packed}});
}

TEST_F(NoteDataTest, WorkedExampleBytesAndDecoding)
{
    // One order, one pattern, order 0, 4 rows. Mask 0x07 on channel 1 gives note 0x31 (49), volume
    // 0x3F (63) and instrument 1. Two 0x08 records step to row 2, where mask 0x02 stores only the
    // changed volume, 0x28 (40). One more 0x08 closes that row and 0x10 ends the pattern.
    Bytes expected = {0x01, 0x01, 0x00, 0x04, 0x07, 0x01, 0x31, 0x3F, 0x01, 0x08, 0x08, 0x02, 0x01, 0x28, 0x08, 0x10};
    Bytes payload = XMPayload(WorkedExampleXM());
    EXPECT_EQ(payload, expected);

    CNoteData notes;
    ASSERT_TRUE(LoadPayload(notes, payload));
    ASSERT_EQ(notes.GetPatternCount(), 1);
    EXPECT_EQ(notes.GetPattern(0)->GetWidth(), 2);
    EXPECT_EQ(notes.GetPattern(0)->GetHeight(), 4);
    EXPECT_EQ(Cell(notes, 0, 0, 0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Cell(notes, 0, 0, 1), (std::vector<int>{49, 1, 63}));
    EXPECT_EQ(Cell(notes, 0, 1, 1), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Cell(notes, 0, 2, 1), (std::vector<int>{49, 1, 40}));
    EXPECT_EQ(notes.GetRow(0, 3).size(), 2u);
}

TEST_F(NoteDataTest, EncoderRecords)
{
    // An event is a mask, a channel and then the masked values in the order note, volume,
    // instrument. A channel's first event writes instrument 0 as well, so the encoder does not
    // take 0 for granted. Empty rows after the last event leave no records.
    struct Case {
        const char* name;
        unsigned channels;
        unsigned rows;
        Bytes packed;
        Bytes patternBlock; // the bytes after the order list
    } cases[] = {
        {"no events: row count and end", 1, 16, {}, {16, 0x10}},
        {"events only in row 0", 1, 8, {0x83, 30, 2}, {8, 0x07, 0, 30, 0x3F, 2, 0x08, 0x10}},
        {"one empty row is a single next-row", 1, 3, {0x81, 30, 0x80, 0x81, 31},
         {3, 0x07, 0, 30, 0x3F, 0, 0x08, 0x08, 0x01, 0, 31, 0x08, 0x10}},
        {"two empty rows set the row", 1, 4, {0x81, 30, 0x80, 0x80, 0x81, 31},
         {4, 0x07, 0, 30, 0x3F, 0, 0x08, 0x20, 3, 0x01, 0, 31, 0x08, 0x10}},
        {"a repeated note is mask 0", 1, 2, {0x83, 30, 2, 0x83, 30, 2},
         {2, 0x07, 0, 30, 0x3F, 2, 0x08, 0x00, 0, 0x08, 0x10}},
        {"a cell without a note is no event", 2, 1, {0x8E, 5, 20, 3, 0x81, 40},
         {1, 0x07, 1, 40, 0x3F, 0, 0x08, 0x10}},
        {"256 rows store 0", 1, 256, {}, {0, 0x10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes payload = XMPayload(testmodules::PatternXm(c.channels, {0}, {{c.rows, c.packed}}));
        // Guards the iterator below: the 3 skipped bytes are the order count, the pattern count
        // and the single order.
        ASSERT_GE(payload.size(), 3u);
        EXPECT_EQ(Bytes(payload.begin() + 3, payload.end()), c.patternBlock);
        CNoteData notes;
        EXPECT_TRUE(LoadPayload(notes, payload));
    }
}

TEST_F(NoteDataTest, EmptyPatternDecodesToWidthOne)
{
    CNoteData notes;
    ASSERT_TRUE(LoadPayload(notes, XMPayload(testmodules::PatternXm(4, {0}, {{16, {}}}))));
    // The payload stores no channel count, so the module's four channels are lost and a pattern
    // without events gets width 1.
    EXPECT_EQ(notes.GetPattern(0)->GetWidth(), 1);
    EXPECT_EQ(notes.GetPattern(0)->GetHeight(), 16);
    EXPECT_EQ(notes.GetRow(0, 15).size(), 1u);
    EXPECT_TRUE(notes.GetRow(0, 16).empty());
}

TEST_F(NoteDataTest, ChannelMemoryCarriesAcrossPatterns)
{
    // Pattern 0 sets instrument 2 on channel 0; pattern 1 repeats note and instrument.
    Bytes file = testmodules::PatternXm(1, {0, 1}, {{1, {0x83, 30, 2}}, {1, {0x83, 30, 2}}});
    Bytes payload = XMPayload(file);
    // The second pattern's event is only mask 0 and channel 0. Its note, volume and instrument
    // come from what pattern 0 left behind, so patterns must be decoded in stored order.
    Bytes expected = {2, 2, 0, 1,
                      1, 0x07, 0, 30, 0x3F, 2, 0x08, 0x10,
                      1, 0x00, 0, 0x08, 0x10};
    EXPECT_EQ(payload, expected);
    CNoteData notes;
    ASSERT_TRUE(LoadPayload(notes, payload));
    EXPECT_EQ(Cell(notes, 1, 0, 0), (std::vector<int>{30, 2, 63}));
}

TEST_F(NoteDataTest, ITComparesOnlyPresentFields)
{
    // Channel 0: instrument 4 alone (no note yet in the file); then a note without
    // volume; a command alone is no event.
    Bytes packed = {0x81, 0x02, 4, 0,
                    0x81, 0x01, 50, 0,
                    0x81, 0x08, 1, 1, 0};
    Bytes payload = ITPayload(testmodules::PatternIt({0}, {{3, packed}}));
    Bytes expected = {1, 1, 0,
                      3, 0x04, 0, 4, 0x08, 0x01, 0, 50, 0x08, 0x10};
    EXPECT_EQ(payload, expected);
    CNoteData notes;
    ASSERT_TRUE(LoadPayload(notes, payload));
    // A field the channel has never been given reads as 0xFF, not 0; the next row shows instrument
    // 4 carried over from memory.
    EXPECT_EQ(Cell(notes, 0, 0, 0), (std::vector<int>{0xFF, 4, 0xFF}));
    EXPECT_EQ(Cell(notes, 0, 1, 0), (std::vector<int>{50, 4, 0xFF}));
    EXPECT_EQ(Cell(notes, 0, 2, 0), (std::vector<int>{0, 0, 0}));
}

TEST_F(NoteDataTest, RowsOfA256RowPatternDecodeInPlace)
{
    Bytes packed(256, 0x80);
    // Row 200's empty cell turns into a note-only cell, and its note byte goes in right after it,
    // so the data still holds 256 cells.
    packed[200] = 0x81;
    packed.insert(packed.begin() + 201, 45);
    Bytes payload = XMPayload(testmodules::PatternXm(1, {0}, {{256, packed}}));
    CNoteData notes;
    ASSERT_TRUE(LoadPayload(notes, payload));
    EXPECT_EQ(Cell(notes, 0, 200, 0), (std::vector<int>{45, 0, 63}));
    // 256 rows are stored as 0, so the height comes from the last row with an event: row 200 gives
    // 201.
    EXPECT_EQ(notes.GetPattern(0)->GetHeight(), 201);
}

TEST_F(NoteDataTest, GetRowOutsideTheSong)
{
    CNoteData notes;
    ASSERT_TRUE(LoadPayload(notes, XMPayload(WorkedExampleXM())));
    EXPECT_TRUE(notes.GetRow(1, 0).empty());  // no such order
    EXPECT_TRUE(notes.GetRow(-1, 0).empty());
    EXPECT_TRUE(notes.GetRow(0, 4).empty());  // row beyond the pattern
    EXPECT_TRUE(notes.GetRow(0, -1).empty());
    // An order naming a pattern that does not exist (IT's end marker).
    CNoteData markers;
    // Two orders, one pattern, orders 0 and 255, then a one-row pattern holding just its end
    // record.
    ASSERT_TRUE(LoadPayload(markers, {2, 1, 0, 255, 1, 0x10}));
    EXPECT_EQ(markers.GetRow(0, 0).size(), 1u);
    EXPECT_TRUE(markers.GetRow(1, 0).empty());
}

TEST_F(NoteDataTest, DamagedPayloads)
{
    // Data that stops between records costs only the unfinished pattern, while data that stops
    // inside a record or the order list refuses the whole payload.
    struct Case {
        const char* name;
        Bytes payload;
        bool loads;
        int patterns;
    } cases[] = {
        {"empty", {}, false, 0},
        {"order list cut short", {3, 1, 0}, false, 0},
        {"no patterns", {1, 0, 0}, true, 0},
        {"pattern without its end is discarded", {1, 2, 0, 4, 0x10, 4, 0x00, 0, 0x08}, true, 1},
        {"channel 128", {1, 1, 0, 4, 0x01, 128, 30, 0x08, 0x10}, false, 0},
        {"event cut short", {1, 1, 0, 4, 0x07, 1, 30}, false, 0},
        {"set-row cut short", {1, 1, 0, 4, 0x20}, false, 0},
        {"row 256 reached by next-row records", [] {
             // The row count 0 stands for 256 rows. From row 0, 256 next-row records lead to row
             // 256, one past the last valid row, and the event there makes the load fail.
             Bytes p = {1, 1, 0, 0};
             p.insert(p.end(), 256, 0x08);
             p.insert(p.end(), {0x01, 0, 30, 0x10});
             return p;
         }(), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNoteData notes;
        EXPECT_EQ(LoadPayload(notes, c.payload), c.loads);
        EXPECT_EQ(notes.GetPatternCount(), c.patterns);
        if (!c.loads) {
            // Holds even where the order list itself was intact, as in the channel 128 case: a
            // refused payload leaves nothing behind.
            EXPECT_EQ(notes.GetOrderList().GetSize(), 0u);
        }
    }
}

TEST_F(NoteDataTest, DamagedFiles)
{
    Bytes finished = {0x78, 0x9C, 0x4B, 0x4C, 0x4A, 0x06, 0x00, 0x02, 0x4D, 0x01, 0x27}; // "abc", final block
    Bytes garbage = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const Bytes* file : {&finished, &garbage}) {
        CNoteData notes;
        // A good song is loaded first, so the checks below prove that a failed load clears old
        // contents.
        ASSERT_TRUE(LoadPayload(notes, XMPayload(WorkedExampleXM())));
        EXPECT_FALSE(notes.LoadFromMemory(file->data(), file->size()));
        EXPECT_EQ(notes.GetPatternCount(), 0); // a failed load leaves it empty
        EXPECT_TRUE(notes.GetRow(0, 0).empty());
    }
}

TEST_F(NoteDataTest, LongSongsKeepTheFirst255Orders)
{
    // The order count is one byte, so of these 256 orders the last is dropped. Order 254 is the
    // last one kept, and naming pattern 1 there makes it recognisable by its note 9.
    Bytes orders(256, 0);
    orders[254] = 1;
    Bytes payload = XMPayload(testmodules::PatternXm(1, orders, {{1, {}}, {1, {0x81, 9}}}));
    ASSERT_GE(payload.size(), 2u);
    EXPECT_EQ(payload[0], 255);
    CNoteData notes;
    ASSERT_TRUE(LoadPayload(notes, payload));
    EXPECT_EQ(notes.GetOrderList().GetSize(), 255u);
    EXPECT_EQ(Cell(notes, 254, 0, 0), (std::vector<int>{9, 0, 63}));
}

class NoteDataFileTest : public NoteDataTest {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        m_dir = std::filesystem::temp_directory_path() / ("notedata_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string Path(const char* name) const { return (m_dir / name).string(); }
    void Write(const char* name, const Bytes& bytes) const
    {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before a test reads it.
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::path m_dir;
};

TEST_F(NoteDataFileTest, ExportThenLoadAndOverwriteADamagedCache)
{
    Write("Song.XM", WorkedExampleXM());
    Write("song.xm.pd", {0xDE, 0xAD}); // a damaged cache, found case-insensitively
    CNoteData notes;
    // The backslash and the lower-case name differ from the file written as Song.XM, so loading
    // and exporting must both resolve such paths.
    std::string module = m_dir.string() + "\\song.xm";
    std::string cache = module + ".pd";
    EXPECT_FALSE(notes.Load(cache.c_str()));
    // The export has to replace the damaged cache, since the load after it uses the same path.
    EXPECT_TRUE(ExportNoteData(module.c_str(), cache.c_str()));
    ASSERT_TRUE(notes.Load(cache.c_str()));
    EXPECT_EQ(Cell(notes, 0, 2, 1), (std::vector<int>{49, 1, 40}));

    // IT is tried first; a file of neither format writes nothing.
    Write("x.it", testmodules::PatternIt({0}, {{2, {0x81, 0x01, 60, 0}}}));
    EXPECT_TRUE(ExportNoteData(Path("x.it").c_str(), Path("x.it.pd").c_str()));
    // Reuses the object that held the XM song, so the new song must replace the old one; the
    // note-only IT cell leaves instrument and volume at 0xFF.
    ASSERT_TRUE(notes.Load(Path("x.it.pd").c_str()));
    EXPECT_EQ(Cell(notes, 0, 0, 0), (std::vector<int>{60, 0xFF, 0xFF}));

    Write("x.mod", Bytes(2000, 0));
    EXPECT_FALSE(ExportNoteData(Path("x.mod").c_str(), Path("x.mod.pd").c_str()));
    EXPECT_FALSE(std::filesystem::exists(Path("x.mod.pd")));
    // The module is valid here; the export fails because the target directory does not exist.
    EXPECT_FALSE(ExportNoteData(Path("x.it").c_str(), (m_dir / "missing" / "x.pd").c_str()));
    EXPECT_FALSE(notes.Load(Path("nothing.pd").c_str()));
}

} // namespace
