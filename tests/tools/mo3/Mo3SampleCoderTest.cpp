// MO3's delta-prediction sample packing against its decoder, for every sample layout.
#include "tools/mo3/ModuleError.h"
#include "tools/mo3/Mo3SampleCoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Builds one synthetic sample per width and channel layout, packs it and expects the decoder to
// return identical bytes. MakeSample supplies the PCM, the fixture runs the round trip once for
// each Layout, and a separate test covers a sample without data. The generator's seed is fixed, so
// a failing layout fails the same way on every run.
struct Layout {
    const char* name;
    bool sixteenBit;
    bool stereo;
};

mo3::Sample MakeSample(const Layout& layout, std::uint32_t frames)
{
    mo3::Sample sample;
    sample.length = frames;
    sample.sixteenBit = layout.sixteenBit;
    sample.stereo = layout.stereo;
    std::mt19937 random(3);
    const std::size_t points = frames * (layout.stereo ? 2u : 1u);
    for (std::size_t i = 0; i < points; ++i) {
        // A loud tone with noise, full-scale jumps and silence: every residual width.
        int value = static_cast<int>(std::lround(std::sin(i * 0.03) * (layout.sixteenBit ? 30000 : 120)));
        if (i % 97 == 0)
            value = layout.sixteenBit ? (i % 2 ? 32767 : -32768) : (i % 2 ? 127 : -128);
        else if (i % 5 == 0)
            value += static_cast<int>(random() % 64) - 32;
        if (i > points * 3 / 4)
            value = 0;
        // Noise can push the 8-bit tone out of range: a peak of 120 plus 31 gives 151, which would
        // wrap to a negative byte instead of staying at 127.
        value = std::clamp(value, layout.sixteenBit ? -32768 : -128, layout.sixteenBit ? 32767 : 127);
        sample.data.push_back(static_cast<std::uint8_t>(value & 0xFF));
        if (layout.sixteenBit)
            sample.data.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    }
    return sample;
}

class SampleCoderTest : public testing::TestWithParam<Layout> {};

TEST_P(SampleCoderTest, UnpacksToTheSamePcm)
{
    const mo3::Sample sample = MakeSample(GetParam(), 5000);
    const std::vector<std::uint8_t> packed = mo3::PackDeltaPrediction(sample);
    // An empty result is what a sample without data gives, so stop here before decoding it.
    ASSERT_FALSE(packed.empty());
    EXPECT_EQ(mo3::UnpackDeltaPrediction(packed.data(), packed.size(), sample.length, sample.sixteenBit, sample.stereo),
              sample.data);
    // Half of the stream cannot yield all 5000 frames, and the decoder has to report that by
    // throwing rather than return short data.
    EXPECT_THROW(mo3::UnpackDeltaPrediction(packed.data(), packed.size() / 2, sample.length, sample.sixteenBit, sample.stereo),
                 mo3::CModuleError);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SampleCoderTest,
                         testing::Values(Layout{"mono8", false, false}, Layout{"stereo8", false, true},
                                         Layout{"mono16", true, false}, Layout{"stereo16", true, true}),
                         [](const testing::TestParamInfo<Layout>& info) { return info.param.name; });

TEST(SampleCoderTest, EmptySamplePacksToNothing)
{
    EXPECT_TRUE(mo3::PackDeltaPrediction(mo3::Sample{}).empty());
}

} // namespace
