// IT cells: channel bytes, remembered masks and fields, row ends, and data cut short.
#include "base/ItPatternCells.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Item = CItPatternCells::Item;

// Unpacks the whole data: one entry a cell, -1 a row end.
struct Unpacked {
    std::vector<ItPackedCell> cells;
    std::vector<int> items; // cell index, or -1 for a row end
};

// Feeds the bytes through a new reader and unpacker until End. Only `memory` outlives the call, so
// a test can preset it, inspect it afterwards or pass it on to a second call.
Unpacked UnpackAll(const std::vector<std::uint8_t>& bytes, ItChannelNumbering numbering, ItPatternMemory& memory)
{
    CByteReader in(bytes.data(), bytes.size());
    CItPatternCells unpacker(in, numbering, memory);
    Unpacked out;
    ItPackedCell cell;
    for (;;) {
        const Item item = unpacker.Next(cell);
        if (item == Item::End)
            return out;
        if (item == Item::RowEnd) {
            out.items.push_back(-1);
        } else {
            // Taken before the cell is appended, so the size is the index that cell is about to
            // get.
            out.items.push_back(static_cast<int>(out.cells.size()));
            out.cells.push_back(cell);
        }
    }
}

TEST(ItCells, AChannelByteWithoutBit7RepeatsTheChannelsMask)
{
    // Channel 0, mask 0x03, note 60, instrument 2; row end; channel 0 again: note 62, instrument 3.
    ItPatternMemory memory{};
    const Unpacked u = UnpackAll({0x81, 0x03, 60, 2, 0x00, 0x01, 62, 3}, ItChannelNumbering::Wrap64, memory);
    // The last cell is delivered although no row end follows it.
    ASSERT_EQ(u.items, (std::vector<int>{0, -1, 1}));
    EXPECT_EQ(u.cells[1].mask, 0x03);
    EXPECT_EQ(u.cells[1].note, 62);
    EXPECT_EQ(u.cells[1].instrument, 3);
    EXPECT_FALSE(u.cells[1].cut);
}

TEST(ItCells, RememberedFieldsRepeatTheLastStoredOnes)
{
    // Mask 0x0F stores note 48, instrument 5, volume 32 and the command pair 0x13, 0x44. After the
    // row end, mask 0xF0 has no field bytes behind it, so each value must come from memory.
    ItPatternMemory memory{};
    // Channel 2 stores all four fields, then asks for each of them remembered.
    const Unpacked u =
        UnpackAll({0x83, 0x0F, 48, 5, 32, 0x13, 0x44, 0x00, 0x83, 0xF0}, ItChannelNumbering::Wrap64, memory);
    ASSERT_EQ(u.cells.size(), 2u);
    const ItPackedCell& again = u.cells[1];
    EXPECT_EQ(again.channel, 2);
    EXPECT_TRUE(again.HasNote() && again.HasInstrument() && again.HasVolume() && again.HasCommand());
    EXPECT_EQ(again.note, 48);
    EXPECT_EQ(again.instrument, 5);
    EXPECT_EQ(again.volume, 32);
    EXPECT_EQ(again.command, 0x13);
    EXPECT_EQ(again.param, 0x44);
}

TEST(ItCells, AFieldStoredAndRememberedTakesTheStoredValue)
{
    ItPatternMemory memory{};
    memory[0].note = 30;
    // Mask 0x11 has both the stored bit 0x01 and the remembered bit 0x10 for the note. The byte 40
    // wins over the remembered 30 and replaces it in memory.
    const Unpacked u = UnpackAll({0x81, 0x11, 40}, ItChannelNumbering::Wrap64, memory);
    ASSERT_EQ(u.cells.size(), 1u);
    EXPECT_EQ(u.cells[0].note, 40);
    EXPECT_EQ(memory[0].note, 40);
}

// One channel byte and the zero-based channel expected under each numbering.
struct NumberingCase {
    std::uint8_t channelByte;
    int wrap64;
    int extended127;
};

TEST(ItCells, ChannelNumberings)
{
    // The channel is the low seven bits less 1. 0xC1 gives 65 - 1 = 64, which Wrap64 folds to 0;
    // 0xFF gives 126, folded to 62. For 0x80 the result is -1: Wrap64 turns it into 63,
    // Extended127 into 0.
    const NumberingCase cases[] = {{0x81, 0, 0}, {0xC0, 63, 63}, {0xC1, 0, 64}, {0xFF, 62, 126}, {0x80, 63, 0}};
    for (const NumberingCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.channelByte));
        for (ItChannelNumbering numbering : {ItChannelNumbering::Wrap64, ItChannelNumbering::Extended127}) {
            ItPatternMemory memory{};
            const Unpacked u = UnpackAll({c.channelByte, 0x02, 7}, numbering, memory);
            ASSERT_EQ(u.cells.size(), 1u);
            const int expected = numbering == ItChannelNumbering::Wrap64 ? c.wrap64 : c.extended127;
            EXPECT_EQ(u.cells[0].channel, expected);
            // Memory is kept under the channel after numbering, not under the raw byte.
            EXPECT_EQ(memory[static_cast<std::size_t>(expected)].instrument, 7);
        }
    }
}

TEST(ItCells, MemoryRunsOnAcrossDataTheCallerKeepsIt)
{
    ItPatternMemory memory{};
    // Each call makes its own unpacker, so the mask used by the second call can only have come
    // from `memory`.
    UnpackAll({0x85, 0x02, 9}, ItChannelNumbering::Wrap64, memory);
    // Another pattern: channel 4 without a new mask still has mask 0x02.
    const Unpacked u = UnpackAll({0x05, 11}, ItChannelNumbering::Wrap64, memory);
    ASSERT_EQ(u.cells.size(), 1u);
    EXPECT_EQ(u.cells[0].mask, 0x02);
    EXPECT_EQ(u.cells[0].instrument, 11);
}

TEST(ItCells, AMissingMaskEndsTheDataAndKeepsTheOldMask)
{
    ItPatternMemory memory{};
    memory[0].mask = 0x04;
    // The first byte ends a row; 0x81 then announces a mask that is not there, so no cell is
    // given.
    const Unpacked u = UnpackAll({0x00, 0x81}, ItChannelNumbering::Wrap64, memory);
    EXPECT_EQ(u.items, (std::vector<int>{-1}));
    EXPECT_EQ(memory[0].mask, 0x04);
}

TEST(ItCells, ACellCutShortIsGivenOnceWithZerosAndRemembersOnlyWholeFields)
{
    ItPatternMemory memory{};
    // Preset to values that differ from the data, so that a half-read pair written to memory would
    // show.
    memory[0].command = 0x01;
    memory[0].param = 0x02;
    // Note, instrument and command stored; the data ends after the command letter.
    const Unpacked u = UnpackAll({0x81, 0x0B, 50, 6, 0x14}, ItChannelNumbering::Wrap64, memory);
    ASSERT_EQ(u.cells.size(), 1u);
    const ItPackedCell& cell = u.cells[0];
    EXPECT_TRUE(cell.cut);
    EXPECT_EQ(cell.note, 50);
    EXPECT_EQ(cell.instrument, 6);
    // The cell still carries the command letter that was read, with 0 for the missing parameter.
    EXPECT_EQ(cell.command, 0x14);
    EXPECT_EQ(cell.param, 0);
    EXPECT_EQ(memory[0].note, 50);
    EXPECT_EQ(memory[0].instrument, 6);
    EXPECT_EQ(memory[0].command, 0x01); // the pair was not read whole
    EXPECT_EQ(memory[0].param, 0x02);
}

TEST(ItCells, AStoredFieldCutShortReadsZeroEvenWhenAlsoRemembered)
{
    ItPatternMemory memory{};
    memory[0].note = 30;
    // The note's byte is missing, so the cell reads 0 and not the remembered 30, and memory keeps
    // the 30.
    const Unpacked u = UnpackAll({0x81, 0x11}, ItChannelNumbering::Wrap64, memory);
    ASSERT_EQ(u.cells.size(), 1u);
    EXPECT_TRUE(u.cells[0].cut);
    EXPECT_EQ(u.cells[0].note, 0);
    EXPECT_EQ(memory[0].note, 30);
}

} // namespace
