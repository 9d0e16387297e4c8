// The scene files' 6-bit text encoding of mesh arrays: decoding as the import reads
// it, and the generator's encoder against it.
#include "tools/scenegen/MeshText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct DecodeCase {
    const char* text;
    Bytes bytes;
};

class MeshTextDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(MeshTextDecode, GivesTheBytesTheImportReads)
{
    EXPECT_EQ(scenegen::DecodeMeshText(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, MeshTextDecode,
                         ::testing::Values(DecodeCase{"", {}},
                                           // One character holds six bits: no whole byte.
                                           DecodeCase{"a", {}},
                                           // 0 and 1, least significant bits first.
                                           DecodeCase{"ab", {0x40}},
                                           // Spaces and line feeds are not characters of the alphabet.
                                           DecodeCase{" a\nb ", {0x40}},
                                           // 64 and 65 reach into the next value's lowest bit.
                                           DecodeCase{"%a", {0x41}}, DecodeCase{"%b", {0x81}},
                                           // Four characters carry three bytes exactly.
                                           DecodeCase{"////", {}}, DecodeCase{"####", {0xFF, 0xFF, 0xFF}}, DecodeCase{"9", {}}));

TEST(MeshTextEncode, RoundTripsEveryLengthAndNeverWritesTheOverlappingCharacters)
{
    for (std::size_t length = 0; length < 40; ++length) {
        Bytes bytes(length);
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 37 + 11 + length);
        for (std::size_t line : {std::size_t{0}, std::size_t{5}}) {
            const std::string text = scenegen::EncodeMeshText(bytes, line);
            EXPECT_EQ(scenegen::DecodeMeshText(text), bytes) << "length " << length << " line " << line;
            EXPECT_EQ(text.find_first_of("$%"), std::string::npos);
        }
    }
}

TEST(MeshTextEncode, FloatsSurviveBitForBit)
{
    const float values[] = {0.0f, -0.0f, 1.5f, -123.456f, 3.4e38f, 1e-30f};
    Bytes bytes(sizeof values);
    std::memcpy(bytes.data(), values, sizeof values);
    const Bytes back = scenegen::DecodeMeshText(scenegen::EncodeMeshText(bytes, 96));
    ASSERT_EQ(back.size(), bytes.size());
    float decoded[6];
    std::memcpy(decoded, back.data(), sizeof decoded);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::memcmp(&decoded[i], &values[i], 4), 0) << i;
}

} // namespace
