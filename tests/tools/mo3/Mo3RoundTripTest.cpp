// MO3 copies of built and real modules, decoded by libopenmpt against the originals.
#include "support/ModuleBuilder.h"
#include "support/Songs.h"
#include "RenderModule.h"

#include "tools/mo3/ModuleReader.h"
#include "tools/mo3/Mo3Writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using testmodules::Module;

void ExpectSameSound(const std::vector<std::uint8_t>& original, double seconds, int filterLength = 0,
                     const mo3::Mo3Options& options = {})
{
    mo3::Mo3Report report;
    const std::vector<std::uint8_t> copy = mo3::WriteMo3(mo3::ReadModule(original.data(), original.size()), &report, options);
    const mo3test::Rendering a = mo3test::RenderModule(original, seconds, filterLength);
    const mo3test::Rendering b = mo3test::RenderModule(copy, seconds, filterLength);
    ASSERT_TRUE(a.loaded);
    ASSERT_TRUE(b.loaded);
    EXPECT_EQ(b.type, "mo3");
    ASSERT_GT(a.pcm.size(), 0u);
    const mo3test::Difference difference = mo3test::Compare(a, b);
    EXPECT_EQ(difference.lengthDelta, 0u);
    EXPECT_EQ(difference.largest, 0) << difference.differing << " samples differ";
    EXPECT_LT(report.compressedBytes, report.musicBytes);
}

struct BuiltCase {
    const char* name;
    std::vector<std::uint8_t> (*build)();
};

std::vector<std::uint8_t> XmLinear() { return testmodules::XmFile(testmodules::SampleSong(false)); }
std::vector<std::uint8_t> XmAmiga()
{
    Module m = testmodules::SampleSong(false);
    m.linearSlides = false;
    return testmodules::XmFile(m);
}
// Another tracker name: libopenmpt mixes these files differently, and the copy must follow.
std::vector<std::uint8_t> XmMilkyTracker()
{
    Module m = testmodules::SampleSong(false);
    m.tracker = "MilkyTracker 1.02.00";
    for (testmodules::Instrument& instrument : m.instruments)
        instrument.volume.flags = instrument.panning.flags = 0; // envelopes off
    return testmodules::XmFile(m);
}
std::vector<std::uint8_t> ItInstruments() { return testmodules::ItFile(testmodules::SampleSong(true)); }
std::vector<std::uint8_t> ItSamples()
{
    Module m = testmodules::SampleSong(true);
    m.itInstrumentMode = false;
    return testmodules::ItFile(m);
}
std::vector<std::uint8_t> ItAmiga()
{
    Module m = testmodules::SampleSong(true);
    m.linearSlides = false;
    return testmodules::ItFile(m);
}

Module SongWithMidiEffects(bool macros)
{
    Module m = testmodules::SampleSong(true);
    m.itMidiMacros = macros;
    for (int row : {4, 12, 20}) {
        testmodules::Cell& cell = m.patterns[0].At(row, 1);
        cell.effect = 'Z' - 64;
        cell.param = 0x7F;
    }
    return m;
}
std::vector<std::uint8_t> ItMidiMacros() { return testmodules::ItFile(SongWithMidiEffects(true)); }

class BuiltModuleTest : public testing::TestWithParam<BuiltCase> {};

TEST_P(BuiltModuleTest, CopySoundsTheSame)
{
    ExpectSameSound(GetParam().build(), 5);
}

TEST_P(BuiltModuleTest, CopySoundsTheSameWithoutInterpolation)
{
    // The disk mixes without interpolation.
    ExpectSameSound(GetParam().build(), 5, 1);
}

TEST_P(BuiltModuleTest, CopyWithPlainPcmSamplesSoundsTheSame)
{
    mo3::Mo3Options options;
    options.packSamples = false;
    ExpectSameSound(GetParam().build(), 5, 0, options);
}

INSTANTIATE_TEST_SUITE_P(Modules, BuiltModuleTest,
                         testing::Values(BuiltCase{"xm_linear", XmLinear}, BuiltCase{"xm_amiga", XmAmiga},
                                         BuiltCase{"xm_milkytracker", XmMilkyTracker},
                                         BuiltCase{"it_instruments", ItInstruments}, BuiltCase{"it_samples", ItSamples},
                                         BuiltCase{"it_amiga", ItAmiga}, BuiltCase{"it_midi_macros", ItMidiMacros}),
                         [](const testing::TestParamInfo<BuiltCase>& info) { return info.param.name; });

// The embedded macros change the sound, so the case above checks that the copy keeps them.
TEST(Mo3RoundTripTest, EmbeddedMidiMacrosMatter)
{
    const mo3test::Rendering own = mo3test::RenderModule(testmodules::ItFile(SongWithMidiEffects(true)), 5);
    const mo3test::Rendering standard = mo3test::RenderModule(testmodules::ItFile(SongWithMidiEffects(false)), 5);
    EXPECT_GT(mo3test::Compare(own, standard).largest, 0);
}

class RealModuleTest : public testing::TestWithParam<const char*> {};

TEST_P(RealModuleTest, FirstSecondsSoundTheSameAndTheCopyIsSmaller)
{
    const std::filesystem::path path = GetParam();
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " is not installed";
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> original((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ExpectSameSound(original, 6);
    const std::vector<std::uint8_t> copy = mo3::WriteMo3(mo3::ReadModule(original.data(), original.size()));
    EXPECT_LT(copy.size(), original.size());
}

INSTANTIATE_TEST_SUITE_P(Debian, RealModuleTest,
                         testing::Values("/usr/share/games/heroes/mod/heroes06.xm",
                                         "/usr/share/games/pekka-kana-2/data/music/song02.xm",
                                         "/usr/share/games/biniax2/music/biniax_common01.it"));

} // namespace
