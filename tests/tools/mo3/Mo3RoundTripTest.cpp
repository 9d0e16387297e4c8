// MO3 copies of built and real modules, decoded by libopenmpt against the originals.
#include "support/ModuleBuilder.h"
#include "support/Songs.h"
#include "RenderModule.h"

#include "tools/mo3/ModuleReader.h"
#include "tools/mo3/Mo3Writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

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
// XM versions before 1.04: patterns and sample data after the instruments (1.02 also
// counts pattern rows in a byte).
std::vector<std::uint8_t> XmVersion(int version)
{
    Module m = testmodules::SampleSong(false);
    m.xmVersion = version;
    return testmodules::XmFile(m);
}
std::vector<std::uint8_t> Xm102() { return XmVersion(0x0102); }
std::vector<std::uint8_t> Xm103() { return XmVersion(0x0103); }
// "OXM": the first instrument's sample stored as Ogg Vorbis (its decoded length in
// bytes, then the stream). A stream whose pages do not check out is plain PCM to
// libopenmpt, and the copy must read it so too.
std::vector<std::uint8_t> OggTone()
{
    std::ifstream file(MO3_TEST_DATA_DIR "/tone.ogg", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}
std::vector<std::uint8_t> XmWithOggSample(bool damaged)
{
    Module m = testmodules::SampleSong(false);
    testmodules::Sample& sample = m.instruments[0].sample;
    std::vector<std::uint8_t> ogg = OggTone();
    if (damaged)
        ogg[ogg.size() / 2] ^= 0x55;
    const std::uint32_t decodedBytes = 2000; // 8-bit mono frames
    sample.raw = {static_cast<std::uint8_t>(decodedBytes & 0xFF), static_cast<std::uint8_t>(decodedBytes >> 8), 0, 0};
    sample.raw.insert(sample.raw.end(), ogg.begin(), ogg.end());
    sample.loopStart = 0;
    sample.loopLength = 0;
    return testmodules::XmFile(m);
}
std::vector<std::uint8_t> XmOggVorbis() { return XmWithOggSample(false); }
std::vector<std::uint8_t> XmOggVorbisDamaged() { return XmWithOggSample(true); }
std::vector<std::uint8_t> ItAmiga()
{
    Module m = testmodules::SampleSong(true);
    m.linearSlides = false;
    return testmodules::ItFile(m);
}

// The IT song with both samples stored in one coding.
Module ItSongCoded(testmodules::Sample::Coding coding)
{
    Module m = testmodules::SampleSong(true);
    for (testmodules::Instrument& instrument : m.instruments)
        instrument.sample.coding = coding;
    return m;
}
std::vector<std::uint8_t> ItCompressed() { return testmodules::ItFile(ItSongCoded(testmodules::Sample::Coding::ItCompressed)); }
std::vector<std::uint8_t> ItCompressed215()
{
    return testmodules::ItFile(ItSongCoded(testmodules::Sample::Coding::ItCompressed215));
}
// A long 8-bit sample: its compressed data runs over several blocks.
std::vector<std::uint8_t> ItCompressedLong()
{
    Module m = ItSongCoded(testmodules::Sample::Coding::ItCompressed);
    testmodules::Sample& sample = m.instruments[0].sample;
    sample.frames.clear();
    for (int i = 0; i < 70000; ++i)
        sample.frames.push_back(static_cast<int>(std::lround(100 * std::sin(i * 0.02) + 20 * std::sin(i * 0.31))));
    sample.loopStart = 60000;
    sample.loopLength = 10000;
    return testmodules::ItFile(m);
}
// Stereo samples: the right channel the left one inverted and delayed.
Module ItStereoSong(testmodules::Sample::Coding coding)
{
    Module m = ItSongCoded(coding);
    for (testmodules::Instrument& instrument : m.instruments) {
        testmodules::Sample& sample = instrument.sample;
        for (std::size_t i = 0; i < sample.frames.size(); ++i)
            sample.right.push_back(-sample.frames[(i + 7) % sample.frames.size()] / 2);
    }
    return m;
}
std::vector<std::uint8_t> ItStereo() { return testmodules::ItFile(ItStereoSong(testmodules::Sample::Coding::Plain)); }
std::vector<std::uint8_t> ItStereoCompressed()
{
    return testmodules::ItFile(ItStereoSong(testmodules::Sample::Coding::ItCompressed215));
}
std::vector<std::uint8_t> ItSustainLoops()
{
    Module m = testmodules::SampleSong(true);
    m.instruments[0].sample.sustainStart = 32;
    m.instruments[0].sample.sustainLength = 64;
    m.instruments[1].sample.sustainStart = 100;
    m.instruments[1].sample.sustainLength = 300;
    m.instruments[1].sample.sustainPingPong = true;
    return testmodules::ItFile(m);
}
std::vector<std::uint8_t> ItAdpcm()
{
    Module m = testmodules::SampleSong(true);
    m.instruments[0].sample.coding = testmodules::Sample::Coding::Adpcm;
    return testmodules::ItFile(m);
}
std::vector<std::uint8_t> XmAdpcm()
{
    Module m = testmodules::SampleSong(false);
    m.instruments[0].sample.coding = testmodules::Sample::Coding::Adpcm;
    return testmodules::XmFile(m);
}
// The IT song with the 16-bit sample's conversion byte changed: libopenmpt reads the same
// bytes another way, and the copy must follow.
std::vector<std::uint8_t> ItWithConversion(std::uint8_t convert)
{
    std::vector<std::uint8_t> bytes = testmodules::ItFile(testmodules::SampleSong(true));
    auto header = std::search(bytes.begin(), bytes.end(), "IMPS", "IMPS" + 4);
    header = std::search(header + 4, bytes.end(), "IMPS", "IMPS" + 4);
    header[46] = convert;
    return bytes;
}
std::vector<std::uint8_t> ItUnsignedDelta() { return ItWithConversion(0x04); }
std::vector<std::uint8_t> ItPolyTrackerDelta() { return ItWithConversion(0x09); }
std::vector<std::uint8_t> ItBigEndian() { return ItWithConversion(0x03); }

// Files of Schism Tracker builds before and after the fixes libopenmpt knows of
// (2009, the first dated build, and a day in 2022): libopenmpt plays the older one
// with Hertz-based linear slides and the old ping-pong loops, and the copy must too.
Module SchismSong(int trackerVersion, std::uint32_t day)
{
    Module m = testmodules::SampleSong(true);
    m.itTrackerVersion = trackerVersion;
    m.itReserved = day;
    return m;
}
// Impulse Tracker 1.x instruments: a volume envelope with a sustain point, fade-outs.
std::vector<std::uint8_t> ItOldInstruments()
{
    Module m = testmodules::SampleSong(true);
    m.itFormatVersion = 0x0100;
    return testmodules::ItFile(m);
}
std::vector<std::uint8_t> ItSchism2009() { return testmodules::ItFile(SchismSong(0x1050, 0)); }
std::vector<std::uint8_t> ItSchism2022() { return testmodules::ItFile(SchismSong(0x1FFF, 4500)); }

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
                                         BuiltCase{"xm_102", Xm102}, BuiltCase{"xm_103", Xm103},
                                         BuiltCase{"xm_ogg_vorbis", XmOggVorbis},
                                         BuiltCase{"xm_ogg_vorbis_damaged", XmOggVorbisDamaged},
                                         BuiltCase{"xm_milkytracker", XmMilkyTracker},
                                         BuiltCase{"it_instruments", ItInstruments}, BuiltCase{"it_samples", ItSamples},
                                         BuiltCase{"it_amiga", ItAmiga}, BuiltCase{"it_midi_macros", ItMidiMacros},
                                         BuiltCase{"it_compressed", ItCompressed},
                                         BuiltCase{"it_compressed_215", ItCompressed215},
                                         BuiltCase{"it_compressed_long", ItCompressedLong},
                                         BuiltCase{"it_stereo", ItStereo},
                                         BuiltCase{"it_stereo_compressed", ItStereoCompressed},
                                         BuiltCase{"it_sustain_loops", ItSustainLoops}, BuiltCase{"it_adpcm", ItAdpcm},
                                         BuiltCase{"xm_adpcm", XmAdpcm}, BuiltCase{"it_unsigned_delta", ItUnsignedDelta},
                                         BuiltCase{"it_polytracker_delta", ItPolyTrackerDelta},
                                         BuiltCase{"it_big_endian", ItBigEndian},
                                         BuiltCase{"it_old_instruments", ItOldInstruments},
                                         BuiltCase{"it_schism_2009", ItSchism2009},
                                         BuiltCase{"it_schism_2022", ItSchism2022}),
                         [](const testing::TestParamInfo<BuiltCase>& info) { return info.param.name; });

// The build day changes the sound, so the cases above check that the copy follows it.
TEST(Mo3RoundTripTest, SchismTrackerBuildDayMatters)
{
    const mo3test::Rendering old = mo3test::RenderModule(ItSchism2009(), 5);
    const mo3test::Rendering recent = mo3test::RenderModule(ItSchism2022(), 5);
    EXPECT_GT(mo3test::Compare(old, recent).differing, 0u);
}

// The embedded macros change the sound, so the case above checks that the copy keeps them.
TEST(Mo3RoundTripTest, EmbeddedMidiMacrosMatter)
{
    const mo3test::Rendering own = mo3test::RenderModule(testmodules::ItFile(SongWithMidiEffects(true)), 5);
    const mo3test::Rendering standard = mo3test::RenderModule(testmodules::ItFile(SongWithMidiEffects(false)), 5);
    EXPECT_GT(mo3test::Compare(own, standard).largest, 0);
}

// Damaged compressed data: the copy keeps what libopenmpt makes of it, block by block.
TEST(Mo3RoundTripTest, DamagedCompressedSamplesSoundTheSame)
{
    for (const auto coding : {testmodules::Sample::Coding::ItCompressed, testmodules::Sample::Coding::ItCompressed215}) {
        const std::vector<std::uint8_t> whole = testmodules::ItFile(ItSongCoded(coding));
        const auto header = std::search(whole.begin(), whole.end(), "IMPS", "IMPS" + 4);
        ASSERT_NE(header, whole.end());
        const std::size_t pointer = header[72] | (header[73] << 8) | (header[74] << 16) | (header[75] << 24);
        std::mt19937 random(11);
        for (int damage = 0; damage < 6; ++damage) {
            SCOPED_TRACE(damage);
            std::vector<std::uint8_t> bytes = whole;
            for (int i = 0; i < 4; ++i)
                bytes[pointer + random() % 120] = static_cast<std::uint8_t>(random());
            ExpectSameSound(bytes, 2);
        }
    }
}

// A compressed sample at the end of a file that stops inside its data.
TEST(Mo3RoundTripTest, CompressedSampleCutByTheFileEndSoundsTheSame)
{
    Module m = ItSongCoded(testmodules::Sample::Coding::ItCompressed);
    std::vector<std::uint8_t> bytes = testmodules::ItFile(m);
    // Move the second sample's data to the end of the file and cut it in half.
    auto header = std::search(bytes.begin(), bytes.end(), "IMPS", "IMPS" + 4);
    header = std::search(header + 4, bytes.end(), "IMPS", "IMPS" + 4);
    ASSERT_NE(header, bytes.end());
    const std::size_t at = static_cast<std::size_t>(header - bytes.begin());
    const std::size_t pointer = bytes[at + 72] | (bytes[at + 73] << 8) | (bytes[at + 74] << 16) | (bytes[at + 75] << 24);
    const std::vector<std::uint8_t> data(bytes.begin() + static_cast<std::ptrdiff_t>(pointer),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(pointer + 600));
    const std::uint32_t end = static_cast<std::uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i)
        bytes[at + 72 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(end >> (8 * i));
    bytes.insert(bytes.end(), data.begin(), data.end());
    ExpectSameSound(bytes, 3);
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
