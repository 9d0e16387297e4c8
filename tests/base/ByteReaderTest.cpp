// CByteReader: checked reads stop at the end; sticky reads fail once and stay failed.
#include "base/ByteReader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const std::uint8_t kBytes[] = {0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x80, 0x3F, 0xFE, 0xFF};

TEST(ByteReader, StickyReadsAreLittleEndianAndFailOnceForAll)
{
    CByteReader r(kBytes, sizeof kBytes);
    EXPECT_EQ(r.U16(), 0x0201);
    EXPECT_EQ(r.U8(), 0x03);
    EXPECT_EQ(r.U8(), 0x04);
    EXPECT_EQ(r.F32(), 1.0f);
    EXPECT_EQ(r.I16(), -2);
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(r.U32(), 0u); // nothing left
    EXPECT_TRUE(r.Failed());
    // Once failed, stays failed even where a checked read would still succeed.
    r.MoveTo(0);
    EXPECT_TRUE(r.Failed());
    EXPECT_EQ(r.U8(), 0u);
}

TEST(ByteReader, AShortReadReadsNothingAndZeroFills)
{
    CByteReader r(kBytes, 3);
    std::uint8_t out[4] = {9, 9, 9, 9};
    r.Bytes(out, 4);
    EXPECT_TRUE(r.Failed());
    EXPECT_EQ(std::memcmp(out, "\0\0\0\0", 4), 0);
    EXPECT_EQ(r.Tell(), 0u);
}

TEST(ByteReader, CheckedReadsLeaveThePositionOnFailure)
{
    CByteReader r(kBytes, sizeof kBytes);
    std::uint32_t v = 0;
    ASSERT_TRUE(r.Skip(8));
    EXPECT_FALSE(r.ReadU32(v));
    EXPECT_EQ(r.Tell(), 8u);
    std::uint16_t w = 0;
    EXPECT_TRUE(r.ReadU16(w));
    EXPECT_EQ(w, 0xFFFE);
    EXPECT_FALSE(r.Seek(sizeof kBytes + 1));
    EXPECT_TRUE(r.Seek(sizeof kBytes));
    EXPECT_TRUE(r.AtEnd());
}

TEST(ByteReader, HasIsOverflowSafe)
{
    CByteReader r(kBytes, sizeof kBytes);
    EXPECT_TRUE(r.Has(0, sizeof kBytes));
    EXPECT_TRUE(r.Has(sizeof kBytes, 0));
    EXPECT_FALSE(r.Has(1, sizeof kBytes));
    EXPECT_FALSE(r.Has(2, SIZE_MAX));
    EXPECT_FALSE(r.Has(SIZE_MAX, 2));
    CByteReader none(nullptr, 100); // no data is an empty block
    EXPECT_EQ(none.GetSize(), 0u);
    EXPECT_EQ(none.U8(), 0u);
    EXPECT_TRUE(none.Failed());
}

} // namespace
