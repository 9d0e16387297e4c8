// Mesh text decoding: the 6-bit alphabet, the carry of its last two characters, skipped
// characters, and element reads that never pass the decoded bytes.
#include "engine/scene/MeshText.h"

#include "MeshMarkup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct DecodeCase {
    const char* name;
    const char* text;
    Bytes expected;
};

class MeshTextDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(MeshTextDecode, GivesTheBytes)
{
    EXPECT_EQ(qex::DecodeMeshText(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeshTextDecode,
    ::testing::Values(
        DecodeCase{"Empty", "", {}},
        DecodeCase{"OneCharacterIsNoByte", "a", {}},
        DecodeCase{"ZeroThenOne", "ab", {0x40}},
        DecodeCase{"SpacesAndLineBreaksChangeNothing", " a \n\r\tb ", {0x40}},
        DecodeCase{"OtherBytesAreSkipped", "a-b&\x80\xff", {0x40}},
        // 63 then 63: twelve bits set, one byte out, four bits dropped.
        DecodeCase{"LeftoverBitsAreDropped", "##", {0xFF}},
        // Four characters hold three bytes exactly: values 1, 8, 48, 0 are 0x030201.
        DecodeCase{"FourCharactersThreeBytes", "biWa", {0x01, 0x02, 0x03}},
        // '$' (64) first: its seventh bit overlaps the next value's lowest bit, so 64 + (1 << 6) = 128.
        DecodeCase{"SixtyFourCarriesIntoTheNextValue", "$b", {0x80}},
        // '%' (65) then zeros: its seventh bit stays in the first byte.
        DecodeCase{"SixtyFiveThenZero", "%aaa", {0x41, 0x00, 0x00}},
        // 65 + (63 << 6) = 0x1001: the carry ripples past the first byte into the second.
        DecodeCase{"CarryRipplesIntoTheNextByte", "%#a", {0x01, 0x10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeshText, NullTextDecodesToNothing)
{
    EXPECT_TRUE(qex::DecodeMeshText(nullptr).empty());
}

TEST(MeshText, LengthIsCharactersTimesSixOverEight)
{
    for (std::size_t n = 0; n < 20; ++n)
        EXPECT_EQ(qex::DecodeMeshText(std::string(n, 'Q').c_str()).size(), n * 6 / 8) << n;
}

TEST(MeshText, EncodedBytesComeBackWhateverTheirValues)
{
    Bytes bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    EXPECT_EQ(qex::DecodeMeshText(meshtest::EncodeMeshText(bytes).c_str()), bytes);
}

TEST(MeshText, ElementCountsRoundDown)
{
    meshtest::CBytes b;
    b.F32(1.5f).F32(-2.0f).F32(3.25f).U16(7);  // one float triple and two stray bytes
    const auto positions = qex::ReadMeshFloat3s(b.Get());
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0].x, 1.5f);
    EXPECT_EQ(positions[0].y, -2.0f);
    EXPECT_EQ(positions[0].z, 3.25f);
    EXPECT_TRUE(qex::ReadMeshFaces(b.Get()).empty());  // 14 bytes: no 16-byte face
    EXPECT_EQ(qex::ReadMeshMaterialIds(b.Get()).size(), 7u);
    EXPECT_EQ(qex::ReadMeshMaterialIds(b.Get())[6], 7u);

    meshtest::CBytes f;
    f.U32(1).U32(2).U32(0xFFFFFFFFu).U32(0x80000001u);
    const auto faces = qex::ReadMeshFaces(f.Get());
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].a, 1u);
    EXPECT_EQ(faces[0].c, 0xFFFFFFFFu);
    EXPECT_EQ(faces[0].dwGroups, 0x80000001u);
    const auto uv = qex::ReadMeshUVFaces(f.Get());
    ASSERT_EQ(uv.size(), 1u);
    EXPECT_EQ(uv[0].t[2], 0xFFFFFFFFu);
}

TEST(MeshText, ColourRecordCutShortReadsZeroBeyondTheBytes)
{
    meshtest::CBytes b;
    b.F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f);  // vertex 0, whole
    b.F32(0.5f).F32(0.6f).F32(0.7f);            // vertex 1, alpha missing
    const qex::CMeshColor first = qex::ReadMeshColor(b.Get(), 0);
    EXPECT_EQ(first.a, 0.4f);
    const qex::CMeshColor cut = qex::ReadMeshColor(b.Get(), 1);
    EXPECT_EQ(cut.r, 0.5f);
    EXPECT_EQ(cut.b, 0.7f);
    EXPECT_EQ(cut.a, 0.0f);
    const qex::CMeshColor beyond = qex::ReadMeshColor(b.Get(), 2);
    EXPECT_EQ(beyond.r, 0.0f);
    const qex::CMeshColor far = qex::ReadMeshColor(b.Get(), SIZE_MAX);
    EXPECT_EQ(far.g, 0.0f);
}

} // namespace
