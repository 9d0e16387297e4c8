// XM and IT pattern readers: packed cells, grid growth, channel memory, damaged files.
#include "support/ModuleBuilder.h"

#include "disk/notes/ITModule.h"
#include "disk/notes/XMModule.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using testmodules::Bytes;

struct XMExpect {
    int column;
    int row;
    XMCell cell;
};

bool SameCell(const XMCell& a, const XMCell& b)
{
    return a.note == b.note && a.instrument == b.instrument && a.volume == b.volume && a.effect == b.effect && a.param == b.param;
}

TEST(CXMModule, DecodesPackedCells)
{
    struct Case {
        const char* name;
        unsigned channels;
        unsigned rows;
        Bytes packed;
        int width;
        int height;
        std::vector<XMExpect> cells;
    } cases[] = {
        {"note flag gives volume 63", 2, 2, {0x81, 49}, 2, 2, {{0, 0, {49, 0, 63, 0, 0}}}},
        {"volume flag replaces 63", 2, 2, {0x85, 49, 32}, 2, 2, {{0, 0, {49, 0, 32, 0, 0}}}},
        {"all fields in order", 1, 1, {0x9F, 50, 3, 40, 12, 7}, 1, 1, {{0, 0, {50, 3, 40, 12, 7}}}},
        {"0x80 alone is an empty cell that counts", 2, 2, {0x80, 0x81, 49}, 2, 2, {{0, 0, {}}, {1, 0, {49, 0, 63, 0, 0}}}},
        {"unpacked cell takes five bytes", 2, 1, {49, 1, 2, 3, 4, 0x81, 50}, 2, 1, {{0, 0, {49, 1, 2, 3, 4}}, {1, 0, {50, 0, 63, 0, 0}}}},
        {"cells wrap to the next row", 2, 2, {0x80, 0x80, 0x81, 60}, 2, 2, {{0, 1, {60, 0, 63, 0, 0}}}},
        {"more cells than rows grow the grid", 1, 1, {0x81, 1, 0x81, 2, 0x81, 3}, 1, 3, {{0, 2, {3, 0, 63, 0, 0}}}},
        {"a flag asking beyond the data ends it", 2, 2, {0x81, 49, 0x83, 50}, 2, 2, {{0, 0, {49, 0, 63, 0, 0}}, {1, 0, {}}}},
        {"an unpacked cell cut short is dropped", 2, 1, {49, 1, 2}, 2, 1, {{0, 0, {}}}},
        {"packed size 0 leaves the pattern empty", 4, 64, {}, 4, 64, {{3, 63, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = testmodules::PatternXm(c.channels, {0}, {{c.rows, c.packed}});
        CXMModule module;
        ASSERT_TRUE(module.LoadFromMemory(file.data(), file.size()));
        const CXMPattern* pattern = module.GetPattern(0);
        ASSERT_NE(pattern, nullptr);
        EXPECT_EQ(pattern->cells.GetWidth(), c.width);
        EXPECT_EQ(pattern->cells.GetHeight(), c.height);
        for (const XMExpect& e : c.cells) {
            const XMCell* cell = pattern->cells.Get(e.column, e.row);
            ASSERT_NE(cell, nullptr);
            EXPECT_TRUE(SameCell(*cell, e.cell)) << "cell " << e.column << "," << e.row << " note " << int(cell->note);
        }
    }
}

TEST(CXMModule, FourChannelsFullPattern)
{
    Bytes exact(4 * 64, 0x80);
    Bytes extra(4 * 64 + 4, 0x80);
    extra.back() = 0x80;
    for (const auto& [packed, height] : {std::pair{exact, 64}, std::pair{extra, 65}}) {
        Bytes file = testmodules::PatternXm(4, {0}, {{64, packed}});
        CXMModule module;
        ASSERT_TRUE(module.LoadFromMemory(file.data(), file.size()));
        EXPECT_EQ(module.GetPattern(0)->cells.GetWidth(), 4);
        EXPECT_EQ(module.GetPattern(0)->cells.GetHeight(), height);
    }
}

TEST(CXMModule, HeaderSizesAndDamage)
{
    Bytes base = testmodules::PatternXm(2, {0, 1}, {{2, {0x81, 10}}, {2, {0x81, 20, 0x81, 21}}});
    auto load = [](const Bytes& file, CXMModule& module) { return module.LoadFromMemory(file.data(), file.size()); };

    {
        // A longer header: the extra bytes are skipped, not stored.
        Bytes file = base;
        file[60] = 280 & 0xFF;
        file[61] = 280 >> 8;
        file.insert(file.begin() + 336, {0xEE, 0xEE, 0xEE, 0xEE});
        CXMModule module;
        ASSERT_TRUE(load(file, module));
        EXPECT_EQ(module.GetPattern(1)->cells.Get(1, 0)->note, 21);
    }
    {
        // A longer pattern header: its extra bytes are skipped.
        Bytes file = base;
        file[336] = 11;
        file.insert(file.begin() + 345, {0xEE, 0xEE});
        CXMModule module;
        ASSERT_TRUE(load(file, module));
        EXPECT_EQ(module.GetPattern(0)->cells.Get(0, 0)->note, 10);
        EXPECT_EQ(module.GetPattern(1)->cells.Get(0, 0)->note, 20);
    }
    {
        // Cut inside the second pattern's data: the first is whole, the second partial.
        Bytes file(base.begin(), base.end() - 2);
        CXMModule module;
        ASSERT_TRUE(load(file, module));
        EXPECT_EQ(module.GetPattern(0)->cells.Get(0, 0)->note, 10);
        EXPECT_EQ(module.GetPattern(1)->cells.Get(0, 0)->note, 20);
        EXPECT_EQ(module.GetPattern(1)->cells.Get(1, 0)->note, 0);
    }
    {
        // Cut before the second pattern: it is absent.
        Bytes file(base.begin(), base.begin() + 336 + 9 + 2);
        CXMModule module;
        ASSERT_TRUE(load(file, module));
        EXPECT_EQ(module.GetPattern(1), nullptr);
    }
    {
        // No channels: nothing to decode, nothing to crash on.
        Bytes file = testmodules::PatternXm(0, {0}, {{4, {0x81, 1, 0x81, 2}}});
        CXMModule module;
        ASSERT_TRUE(load(file, module));
        EXPECT_EQ(module.GetPattern(0)->cells.GetWidth(), 0);
    }
    {
        // More channels than note data can keep.
        Bytes file = testmodules::PatternXm(300, {0}, {{1, {}}});
        CXMModule module;
        EXPECT_FALSE(load(file, module));
    }
}

TEST(ModuleReaders, OtherFormatsAreRefused)
{
    Bytes mod(1084, 0);
    std::memcpy(mod.data() + 1080, "M.K.", 4);
    Bytes s3m(0x60, 0);
    std::memcpy(s3m.data() + 0x2C, "SCRM", 4);
    Bytes mo3 = {'M', 'O', '3', 5, 0, 0, 0, 0};
    Bytes shortXM = {'E', 'x', 't', 'e', 'n', 'd', 'e', 'd'};
    Bytes nearlyXM = testmodules::PatternXm(2, {0}, {});
    nearlyXM[16] = '_'; // the blank after the colon is part of the id
    for (const Bytes* file : {&mod, &s3m, &mo3, &shortXM, &nearlyXM}) {
        CXMModule xm;
        CITModule it;
        EXPECT_FALSE(xm.LoadFromMemory(file->data(), file->size()));
        EXPECT_FALSE(it.LoadFromMemory(file->data(), file->size()));
    }
    CXMModule xm;
    EXPECT_FALSE(xm.Load("/nonexistent/file.xm"));
    CITModule it;
    EXPECT_FALSE(it.Load("/nonexistent/file.it"));
}

TEST(CITModule, ChannelMemoryAndMasks)
{
    // Row 0: channel 0 with mask 0x03 (note 60, instrument 2). Row 1: channel 0 again
    // without a new mask: the mask repeats, so note 62 and instrument 3 are read.
    // Row 2: channel 1, mask 0x14 (remembered note: none yet, so 0; new volume 20).
    // Row 3: channel 0, mask 0x10: remembered note 62, volume 63.
    // Row 4: channel 0, mask 0x08: command 1 value 2; channel 1, mask 0x80: channel 1's
    // own last command, which it never had (memory is per channel).
    Bytes packed = {0x81, 0x03, 60, 2, 0,
                    0x01, 62, 3, 0,
                    0x82, 0x14, 20, 0,
                    0x81, 0x10, 0,
                    0x81, 0x08, 1, 2, 0x82, 0x80, 0};
    Bytes file = testmodules::PatternIt({0}, {{8, packed}});
    CITModule module;
    ASSERT_TRUE(module.LoadFromMemory(file.data(), file.size()));
    const CCellGrid<ITCell>* grid = module.GetPattern(0);
    ASSERT_NE(grid, nullptr);
    struct Expect {
        int column, row;
        ITCell cell;
    } expected[] = {
        {0, 0, {60, 2, 63, 0, 0, ITCell::HAS_NOTE | ITCell::HAS_INSTRUMENT}},
        {0, 1, {62, 3, 63, 0, 0, ITCell::HAS_NOTE | ITCell::HAS_INSTRUMENT}},
        {1, 2, {0, 0, 20, 0, 0, ITCell::HAS_NOTE | ITCell::HAS_VOLUME}},
        {0, 3, {62, 0, 63, 0, 0, ITCell::HAS_NOTE}},
        {0, 4, {0, 0, 0, 1, 2, ITCell::HAS_COMMAND}},
        {1, 4, {0, 0, 0, 0, 0, ITCell::HAS_COMMAND}},
        {1, 0, {0, 0, 0, 0, 0, 0}},
    };
    for (const Expect& e : expected) {
        const ITCell* cell = grid->Get(e.column, e.row);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(std::memcmp(cell, &e.cell, sizeof(ITCell)), 0)
            << "cell " << e.column << "," << e.row << ": " << int(cell->note) << " " << int(cell->instrument) << " "
            << int(cell->volume) << " " << int(cell->command) << " " << int(cell->value) << " flags " << int(cell->flags);
    }
}

TEST(CITModule, WidthGrowsForTheRestOfTheFile)
{
    Bytes usesChannel5 = {0x86, 0x01, 48, 0};
    Bytes file = testmodules::PatternIt({0, 1, 2, 3}, {{4, {}}, {4, usesChannel5}, {4, {}}, {0, {}, true}});
    CITModule module;
    ASSERT_TRUE(module.LoadFromMemory(file.data(), file.size()));
    EXPECT_EQ(module.GetPattern(0)->GetWidth(), 1);
    EXPECT_EQ(module.GetPattern(1)->GetWidth(), 6);
    EXPECT_EQ(module.GetPattern(1)->Get(5, 0)->note, 48);
    EXPECT_EQ(module.GetPattern(2)->GetWidth(), 6);
    // An offset of 0 is an empty 64-row pattern of the current width.
    EXPECT_EQ(module.GetPattern(3)->GetWidth(), 6);
    EXPECT_EQ(module.GetPattern(3)->GetHeight(), 64);
    EXPECT_EQ(module.GetPatternRows(3), 64);
}

TEST(CITModule, DamagedFilesKeepWhatTheyHold)
{
    Bytes packed = {0x81, 0x01, 60, 0, 0x81, 0x03, 61};
    Bytes file = testmodules::PatternIt({0, 1}, {{4, packed}, {4, {0x81, 0x01, 70, 0}}});
    {
        // The second pattern's offset points past the end: an empty pattern.
        Bytes bad = file;
        std::size_t table = 192 + 2 + 4;
        bad[table] = 0xFF;
        bad[table + 1] = 0xFF;
        bad[table + 2] = 0xFF;
        CITModule module;
        ASSERT_TRUE(module.LoadFromMemory(bad.data(), bad.size()));
        EXPECT_EQ(module.GetPattern(1)->GetHeight(), 64);
        EXPECT_EQ(module.GetPattern(1)->Get(0, 0)->flags, 0);
    }
    {
        // A mask asking for a byte the pattern does not have ends the pattern.
        CITModule module;
        ASSERT_TRUE(module.LoadFromMemory(file.data(), file.size()));
        EXPECT_EQ(module.GetPattern(0)->Get(0, 0)->note, 60);
        EXPECT_EQ(module.GetPattern(0)->Get(0, 1)->flags, 0);
    }
    {
        // Cut inside the header of offsets: loads, patterns empty.
        Bytes cut(file.begin(), file.begin() + 192 + 2 + 2);
        CITModule module;
        ASSERT_TRUE(module.LoadFromMemory(cut.data(), cut.size()));
        EXPECT_EQ(module.GetPattern(0)->GetHeight(), 64);
    }
    {
        Bytes header(file.begin(), file.begin() + 100);
        CITModule module;
        EXPECT_FALSE(module.LoadFromMemory(header.data(), header.size()));
    }
}

} // namespace
