// IT sample decompression against the tests' compressor, and damaged blocks read as libopenmpt reads them.
#include "support/SampleCoders.h"

#include "tools/mo3/ItSampleDecompressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

struct Layout {
    const char* name;
    bool sixteenBit;
    bool it215;
};

// Points of every size: silence, a tone, noise and full-scale jumps (every width change).
std::vector<int> MakePoints(bool sixteenBit, std::size_t count)
{
    std::mt19937 random(7);
    const int full = sixteenBit ? 32767 : 127;
    std::vector<int> points;
    for (std::size_t i = 0; i < count; ++i) {
        int value = static_cast<int>(std::lround(std::sin(static_cast<double>(i) * 0.01) * full * 0.8));
        if (i % 1000 < 100)
            value = 0;
        else if (i % 301 == 0)
            value = (i % 2) ? full : -full - 1;
        else if (i % 7 == 0)
            value = std::clamp(value + static_cast<int>(random() % 41) - 20, -full - 1, full);
        points.push_back(value);
    }
    return points;
}

std::vector<std::uint8_t> AsPcm(const std::vector<int>& points, bool sixteenBit)
{
    std::vector<std::uint8_t> pcm;
    for (int v : points) {
        pcm.push_back(static_cast<std::uint8_t>(v & 0xFF));
        if (sixteenBit)
            pcm.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    return pcm;
}

class ItDecompressionTest : public testing::TestWithParam<Layout> {};

TEST_P(ItDecompressionTest, DecodesWhatWasCompressedOverSeveralBlocks)
{
    const Layout& layout = GetParam();
    // More than two blocks (0x8000 bytes of points each).
    const std::vector<int> points = MakePoints(layout.sixteenBit, layout.sixteenBit ? 40000 : 70000);
    const std::vector<std::uint8_t> packed = testmodules::ItCompress(points, layout.sixteenBit, layout.it215);
    CByteReader in(packed.data(), packed.size());
    const std::vector<std::uint8_t> pcm =
        mo3::DecompressItSample(in, {layout.sixteenBit, false, layout.it215}, static_cast<std::uint32_t>(points.size()));
    EXPECT_EQ(pcm, AsPcm(points, layout.sixteenBit));
    EXPECT_TRUE(in.AtEnd());
}

TEST_P(ItDecompressionTest, StereoChannelsFollowEachOther)
{
    const Layout& layout = GetParam();
    const std::vector<int> left = MakePoints(layout.sixteenBit, 3000);
    std::vector<int> right = left;
    std::reverse(right.begin(), right.end());
    std::vector<std::uint8_t> packed = testmodules::ItCompress(left, layout.sixteenBit, layout.it215);
    const std::vector<std::uint8_t> rightPacked = testmodules::ItCompress(right, layout.sixteenBit, layout.it215);
    packed.insert(packed.end(), rightPacked.begin(), rightPacked.end());
    CByteReader in(packed.data(), packed.size());
    std::vector<std::uint8_t> expected = AsPcm(left, layout.sixteenBit);
    const std::vector<std::uint8_t> rightPcm = AsPcm(right, layout.sixteenBit);
    expected.insert(expected.end(), rightPcm.begin(), rightPcm.end());
    EXPECT_EQ(mo3::DecompressItSample(in, {layout.sixteenBit, true, layout.it215}, 3000), expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ItDecompressionTest,
                         testing::Values(Layout{"bits8_it214", false, false}, Layout{"bits8_it215", false, true},
                                         Layout{"bits16_it214", true, false}, Layout{"bits16_it215", true, true}),
                         [](const testing::TestParamInfo<Layout>& info) { return info.param.name; });

TEST(ItDecompression, AnEmptyBlockIsSkipped)
{
    const std::vector<int> points = {1, 2, 3, -4};
    std::vector<std::uint8_t> packed = {0, 0};
    const std::vector<std::uint8_t> block = testmodules::ItCompress(points, false, false);
    packed.insert(packed.end(), block.begin(), block.end());
    CByteReader in(packed.data(), packed.size());
    EXPECT_EQ(mo3::DecompressItSample(in, {false, false, false}, 4), AsPcm(points, false));
}

TEST(ItDecompression, ABlockCutShortLeavesSilenceAndTheNextBlockGoesOnFromThere)
{
    // Block 1 (a 9-bit change to width 4, then 4-bit deltas) cut to its first two bytes
    // holds one point; block 2 gives two more.
    std::vector<std::uint8_t> first = testmodules::ItCompress({5, 10, 15}, false, false);
    ASSERT_EQ(first.size(), 2u + 3u);
    first[0] = 2;
    first.resize(2 + 2);
    const std::vector<std::uint8_t> second = testmodules::ItCompress({7, 8}, false, false);
    std::vector<std::uint8_t> packed = first;
    packed.insert(packed.end(), second.begin(), second.end());
    CByteReader in(packed.data(), packed.size());
    // Point 0 from block 1, then block 2 (integrators cleared) writes points 1 and 2, and
    // its last two padding bits, a 2-bit delta of 0, point 3; point 4 stays silent.
    EXPECT_EQ(mo3::DecompressItSample(in, {false, false, false}, 5), (std::vector<std::uint8_t>{5, 7, 8, 8, 0}));
}

TEST(ItDecompression, AWidthBeyondTheStartEndsTheBlock)
{
    // A 9-bit code asking for width 10 (top bit set, low bits 9), then bits that would
    // make points of 10 bits; the next block still decodes.
    std::vector<std::uint8_t> packed = {5, 0, 0x09, 0x01, 0x00, 0x00, 0x00};
    const std::vector<std::uint8_t> next = testmodules::ItCompress({3}, false, false);
    packed.insert(packed.end(), next.begin(), next.end());
    CByteReader in(packed.data(), packed.size());
    // The next block's point, and its padding bits as one more zero delta.
    EXPECT_EQ(mo3::DecompressItSample(in, {false, false, false}, 3), (std::vector<std::uint8_t>{3, 3, 0}));
    EXPECT_TRUE(in.AtEnd());
}

TEST(ItDecompression, DataThatEndsEarlyLeavesTheRestSilent)
{
    const std::vector<int> points = MakePoints(true, 500);
    std::vector<std::uint8_t> packed = testmodules::ItCompress(points, true, true);
    packed.resize(packed.size() / 2);
    CByteReader in(packed.data(), packed.size());
    const std::vector<std::uint8_t> pcm = mo3::DecompressItSample(in, {true, false, true}, 500);
    ASSERT_EQ(pcm.size(), 1000u);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(pcm.back(), 0);
}

} // namespace
