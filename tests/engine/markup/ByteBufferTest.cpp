// CByteBuffer: resizing, appending (also from itself), copying the flag.
#include "engine/core/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks how the buffer's size, contents and flag change as it is resized, appended to, cleared,
// copied and moved. Text turns the stored bytes into a string by length, not up to a terminator,
// so that zero bytes take part in the comparisons.
std::string Text(const CByteBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize());
}

TEST(CByteBuffer, NewIsEmpty)
{
    CByteBuffer buffer;
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    EXPECT_EQ(buffer.GetFlag(), 0);
}

TEST(CByteBuffer, ResizeKeepsThePrefix)
{
    CByteBuffer buffer;
    buffer.Append("abcdef", 6);
    buffer.Resize(3);
    EXPECT_EQ(Text(buffer), "abc");
    buffer.Resize(5);
    // Growing again gives zero bytes, not the old "de". The explicit length keeps the two NULs in
    // the expected string.
    EXPECT_EQ(Text(buffer), std::string("abc\0\0", 5));
    buffer.Clear();
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetData(), nullptr);
}

TEST(CByteBuffer, AppendFromItselfAndCopies)
{
    CByteBuffer buffer;
    buffer.Append("xy", 2);
    // Each pass doubles the contents: 2 bytes times 2 to the 6th is 128.
    for (int i = 0; i < 6; ++i)
        buffer.Append(buffer.GetData(), buffer.GetSize()); // may reallocate mid-copy
    EXPECT_EQ(buffer.GetSize(), 128u);
    EXPECT_EQ(Text(buffer).substr(0, 6), "xyxyxy");

    buffer.SetFlag(7);
    CByteBuffer copy(buffer);
    EXPECT_EQ(copy.GetFlag(), 7);
    EXPECT_EQ(Text(copy), Text(buffer));
    CByteBuffer moved(std::move(copy));
    EXPECT_EQ(moved.GetSize(), 128u);
    EXPECT_EQ(copy.GetSize(), 0u);
}

} // namespace
