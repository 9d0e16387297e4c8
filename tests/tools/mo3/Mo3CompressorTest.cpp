// The MO3 LZ compressor against its own decoder, on data shaped to hit every code.
#include "tools/mo3/ModuleError.h"
#include "tools/mo3/Mo3Compressor.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Byte sequences are packed and unpacked again, and the result must equal the input. The decoder
// has to be told the decoded size, which RoundTrip takes from its input. Each Shape supplies one
// input to the parameterised test; separate tests limit the packed size of repetitive inputs and
// require CModuleError for broken streams. The inputs are the same on every run, so a failure can
// be repeated.
std::vector<std::uint8_t> RoundTrip(const std::vector<std::uint8_t>& data)
{
    const std::vector<std::uint8_t> packed = mo3::CompressMusicData(data);
    return mo3::DecompressMusicData(packed.data(), packed.size(), data.size());
}

struct Shape {
    const char* name;
    std::vector<std::uint8_t> (*make)();
};

std::vector<std::uint8_t> OneByte() { return {0x42}; }
std::vector<std::uint8_t> Zeros() { return std::vector<std::uint8_t>(100000, 0); }
std::vector<std::uint8_t> Noise()
{
    // The fixed seed makes every call return the same bytes, so each filler in Distances begins
    // like the block.
    std::mt19937 random(7);
    std::vector<std::uint8_t> data(20000);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(random());
    return data;
}
// Repeats at short, middle (over 1280) and far (over 32000) distances, so that all
// three length adjustments and the "same distance again" code are used.
std::vector<std::uint8_t> Distances()
{
    std::vector<std::uint8_t> block = Noise();
    block.resize(3000);
    std::vector<std::uint8_t> data;
    for (int copy = 0; copy < 3; ++copy) {
        data.insert(data.end(), block.begin(), block.end());
        std::vector<std::uint8_t> filler = Noise();
        // The blocks start at 0, 3200 and 46200. The long filler is 20000 noise bytes, then 20000
        // zeros added by resize. It opens with the block's own bytes, so the last block's nearest
        // full match is 40000 back.
        filler.resize(copy == 1 ? 40000 : 200);
        data.insert(data.end(), filler.begin(), filler.end());
    }
    // The text repeats every five bytes, which gives the short distance.
    for (int i = 0; i < 5000; ++i)
        data.push_back(static_cast<std::uint8_t>("abcab"[i % 5]));
    return data;
}

class Mo3CompressorTest : public testing::TestWithParam<Shape> {};

TEST_P(Mo3CompressorTest, DecodesToTheInput)
{
    const std::vector<std::uint8_t> data = GetParam().make();
    EXPECT_EQ(RoundTrip(data), data);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Mo3CompressorTest,
                         testing::Values(Shape{"one_byte", OneByte}, Shape{"zeros", Zeros}, Shape{"noise", Noise},
                                         Shape{"distances", Distances}),
                         [](const testing::TestParamInfo<Shape>& info) { return info.param.name; });

TEST(Mo3CompressorTest, ShrinksRepetitiveData)
{
    EXPECT_LT(mo3::CompressMusicData(Zeros()).size(), 200u);
    // Distances makes 54400 bytes, so the limit is 38080; the noise seen for the first time takes
    // 20000 of them.
    EXPECT_LT(mo3::CompressMusicData(Distances()).size(), Distances().size() * 7 / 10);
}

TEST(Mo3CompressorTest, BrokenStreamsFailCleanly)
{
    const std::vector<std::uint8_t> packed = mo3::CompressMusicData(Distances());
    // Cut short, and a copy before the first byte.
    EXPECT_THROW(mo3::DecompressMusicData(packed.data(), packed.size() / 2, Distances().size()), mo3::CModuleError);
    const std::uint8_t backwards[] = {0x00, 0xC0, 0x00, 0x00, 0x00};
    EXPECT_THROW(mo3::DecompressMusicData(backwards, sizeof(backwards), 100), mo3::CModuleError);
}

} // namespace
