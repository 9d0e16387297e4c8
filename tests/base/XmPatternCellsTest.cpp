// XM cells: flag bytes name the fields that follow, other bytes start a five-byte cell.
#include "base/XmPatternCells.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Decodes short byte strings with ReadXmCell and checks the resulting cell, the reader's position
// and its failure state. Each table row pairs input bytes with the expected cell and byte count,
// and the parameterised test runs once per row, while two separate tests cover input that ends
// early. Rows with a spare byte after the cell, such as 99, expose a read that goes too far.
struct XmCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    XmPackedCell expected;
    std::size_t consumed;
};

// 0x85 is 0x80 plus bits 0 and 2, so a note and a volume byte follow and 3 bytes are consumed.
const XmCase kCases[] = {
    {"note_only", {0x81, 49, 99}, {XmPackedCell::NOTE, 49, 0, 0, 0, 0}, 2},
    {"note_and_volume", {0x85, 49, 32}, {XmPackedCell::NOTE | XmPackedCell::VOLUME, 49, 0, 32, 0, 0}, 3},
    {"nothing", {0x80, 7}, {0, 0, 0, 0, 0, 0}, 1},
    {"effect_and_param", {0x98, 0x0F, 0x06}, {XmPackedCell::EFFECT | XmPackedCell::PARAM, 0, 0, 0, 0x0F, 0x06}, 3},
    {"all_flags_in_order", {0x9F, 1, 2, 3, 4, 5}, {0x1F, 1, 2, 3, 4, 5}, 6},
    {"unpacked", {49, 2, 0x40, 0x0C, 0x20, 99}, {0x1F, 49, 2, 0x40, 0x0C, 0x20}, 5},
    // Bits 5 and 6 of a flag byte name no field.
    {"unused_flag_bits", {0xE2, 3, 99}, {XmPackedCell::INSTRUMENT, 0, 3, 0, 0, 0}, 2},
};

class XmCellTest : public testing::TestWithParam<XmCase> {};

TEST_P(XmCellTest, ReadsTheFieldsItsFirstByteNames)
{
    const XmCase& c = GetParam();
    CByteReader in(c.bytes.data(), c.bytes.size());
    const XmPackedCell cell = ReadXmCell(in);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(in.Tell(), c.consumed);
    EXPECT_EQ(cell.fields, c.expected.fields);
    EXPECT_EQ(cell.note, c.expected.note);
    EXPECT_EQ(cell.instrument, c.expected.instrument);
    EXPECT_EQ(cell.volume, c.expected.volume);
    EXPECT_EQ(cell.effect, c.expected.effect);
    EXPECT_EQ(cell.param, c.expected.param);
}

// The names become test name suffixes, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cells, XmCellTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<XmCase>& info) { return info.param.name; });

TEST(XmCell, ACellCutShortFailsWithZerosForWhatIsMissing)
{
    // 49 has its top bit clear, so it is itself the note of a five-byte cell whose last two bytes
    // are missing.
    const std::uint8_t packed[] = {49, 2, 0x40};
    CByteReader in(packed, sizeof packed);
    const XmPackedCell cell = ReadXmCell(in);
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(cell.note, 49);
    EXPECT_EQ(cell.instrument, 2);
    EXPECT_EQ(cell.volume, 0x40);
    EXPECT_EQ(cell.effect, 0);
    EXPECT_EQ(cell.param, 0);
}

TEST(XmCell, AtTheEndAllZero)
{
    CByteReader in(nullptr, 0);
    const XmPackedCell cell = ReadXmCell(in);
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(cell.note | cell.instrument | cell.volume | cell.effect | cell.param, 0);
}

} // namespace
