// MO3 copies of modules that carry ModPlug's and OpenMPT's own blocks (MIDI macros in
// XM files, pattern and channel names, mix plugins, instrument and song extensions,
// per-instrument blocks) and of muted IT channels, which MO3 has no field for.
#include "support/ByteWriter.h"
#include "support/ModuleBuilder.h"
#include "support/Songs.h"
#include "RenderModule.h"

#include "tools/mo3/ModuleReader.h"
#include "tools/mo3/Mo3Compressor.h"
#include "tools/mo3/Mo3Writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

using testmodules::Bytes;
using testmodules::ByteWriter;
using testmodules::Module;

// A song extension field: its code stored backwards, as OpenMPT writes it.
void SongField(ByteWriter& o, const char* code, std::uint32_t value, int size = 4)
{
    for (int i = 3; i >= 0; --i)
        o.U8(code[i]);
    o.U16(size);
    for (int i = 0; i < size; ++i)
        o.U8(static_cast<int>((value >> (8 * i)) & 0xFF));
}

// An instrument extension field: one value of `size` bytes for each instrument.
void InstrumentField(ByteWriter& o, const char* code, int size, const std::vector<std::uint32_t>& values)
{
    for (int i = 3; i >= 0; --i)
        o.U8(code[i]);
    o.U16(size);
    for (std::uint32_t value : values) {
        for (int i = 0; i < size; ++i)
            o.U8(static_cast<int>((value >> (8 * i)) & 0xFF));
    }
}

// Song extensions: a faster tempo than the header's, the file's own mixing levels and
// a few playback flags.
Bytes SongExtensions()
{
    ByteWriter o;
    o.Text("STPM", 4);
    SongField(o, "DT..", 150);
    SongField(o, "PMM.", 4);
    SongField(o, "DGV.", 200);
    SongField(o, "MSF.", 0x0F0F, 2);
    return o.d;
}

// Instrument extensions for the two instruments of the sample song: other global
// volumes and a volume envelope of 30 nodes, more than an MO3 instrument holds.
Bytes InstrumentExtensions()
{
    ByteWriter o;
    o.Text("XTPM", 4);
    InstrumentField(o, "GV..", 4, {24, 64});
    InstrumentField(o, "VFLG", 1, {1, 1});
    InstrumentField(o, "VE..", 4, {30, 30});
    for (const char* code : {"VP[.", "VE[."}) {
        const bool ticks = code[1] == 'P';
        for (int i = 3; i >= 0; --i)
            o.U8(code[i]);
        o.U16(ticks ? 60 : 30);
        for (int instrument = 0; instrument < 2; ++instrument) {
            for (int node = 0; node < 30; ++node) {
                if (ticks)
                    o.U16(node * 3);
                else
                    o.U8(node % 2 ? 8 : 64);
            }
        }
    }
    return o.d;
}

// An echo: a mix plugin of libopenmpt's own (DirectX Echo, default parameters), and
// unless `channels` is 0 the routing of channel 1 (of that many) to it.
Bytes MixPlugins(int channels)
{
    ByteWriter o;
    o.Text("FX00", 4);
    o.U32(128 + 4 + 4);
    o.U32(0x44584D4F); // "DXMO": a DirectX Media Object
    o.U32(0xEF3E932C); // Echo
    o.U8(0);           // routing
    o.U8(0);           // mix mode
    o.U8(10);          // gain
    o.U8(0);
    o.U32(0);          // output to the master mix
    o.Zeros(16);
    o.Text("Echo", 32);
    o.Text("Echo", 64);
    o.U32(0); // no parameters stored: the plugin's defaults
    o.U32(0); // no further data
    if (channels == 0)
        return o.d;
    o.Text("CHFX", 4);
    o.U32(static_cast<std::uint32_t>(4 * channels));
    for (int channel = 0; channel < channels; ++channel)
        o.U32(channel == 0 ? 1 : 0);
    return o.d;
}

Bytes Names(const char* magic, std::size_t width, const std::vector<std::string>& names)
{
    ByteWriter o;
    o.Text(magic, 4);
    o.U32(static_cast<std::uint32_t>(width * names.size()));
    for (const std::string& name : names)
        o.Text(name, width);
    return o.d;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The XM song's MIDI block: the IT test's macros (SF0 sets the resonance), and Zxx
// effects that use them.
Bytes XmMidiMacros()
{
    ByteWriter o;
    o.Text("MIDI", 4);
    o.U32(4896);
    for (int i = 0; i < 9 + 16 + 128; ++i)
        o.Text(i == 9 ? "F0F001z" : "", 32);
    return o.d;
}

struct BlockCase {
    const char* name;
    Module (*build)(bool withBlocks);
    bool it;
    bool changesSound; // the blocks change what libopenmpt plays
    void (*patch)(Bytes& file, bool withBlocks) = nullptr; // a change the builder cannot make
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

Bytes FileOf(const BlockCase& c, bool withBlocks)
{
    const Module m = c.build(withBlocks);
    Bytes file = c.it ? testmodules::ItFile(m) : testmodules::XmFile(m);
    if (c.patch)
        c.patch(file, withBlocks);
    return file;
}

Module ItOpenMpt(bool withBlocks, bool instrumentBlocks, bool songBlocks, bool plugins)
{
    Module m = testmodules::SampleSong(true);
    m.itTrackerVersion = 0x5130; // OpenMPT 1.30
    if (!withBlocks)
        return m;
    if (plugins)
        m.itBlocks = MixPlugins(m.channels);
    m.trailer = Concat({instrumentBlocks ? InstrumentExtensions() : Bytes{}, songBlocks ? SongExtensions() : Bytes{}});
    return m;
}

Module ItSongExtensions(bool with) { return ItOpenMpt(with, false, true, false); }
Module ItInstrumentExtensions(bool with) { return ItOpenMpt(with, true, true, false); }
Module ItInstrumentExtensionsAlone(bool with) { return ItOpenMpt(with, true, false, false); }
Module ItPlugins(bool with) { return ItOpenMpt(with, false, false, true); }
Module ItNames(bool with)
{
    Module m = testmodules::SampleSong(true);
    if (with)
        m.itBlocks = Concat({Names("PNAM", 32, {"intro", "theme"}), Names("CNAM", 20, {"lead", "bass", "drums", "pad"})});
    return m;
}

// OpenMPT 1.17 routed instruments to plugins in ModPlug's modular block after each
// instrument header.
Module ItOpenMpt117(bool with)
{
    Module m = testmodules::SampleSong(true);
    m.itTrackerVersion = 0x0888;
    m.itFormatVersion = 0x0888;
    m.itBlocks = MixPlugins(0);
    if (with) {
        ByteWriter tail;
        tail.Text("MSNI", 4);
        tail.U32(5);
        tail.Text("GULP", 4);
        tail.U8(1);
        m.itInstrumentTail = tail.d;
    }
    return m;
}

// OpenMPT's instruments for more than 255 samples: the sample map's high bytes follow
// a header marked "MPTX". Here they point every note at samples the file lacks.
Module ItSampleMapHighBytes(bool with)
{
    Module m = testmodules::SampleSong(true);
    if (with)
        m.itInstrumentTail.assign(120, 1);
    return m;
}
void MarkExtendedInstruments(Bytes& file, bool with)
{
    for (auto at = file.begin(); with && (at = std::search(at, file.end(), "IMPI", "IMPI" + 4)) != file.end(); at += 4)
        std::copy_n("MPTX", 4, at + 550);
}

// A muted channel: its effects still play, its notes are never heard.
Module ItMutedChannel(bool with)
{
    Module m = testmodules::SampleSong(true);
    if (with)
        m.itMutedChannel = 1;
    return m;
}

Module XmOpenMpt(bool with)
{
    Module m = testmodules::SampleSong(false);
    m.tracker = "OpenMPT 1.30.00.00";
    m.textPad = '\0';
    if (with) {
        m.trailer = Concat({Names("PNAM", 32, {"intro"}), Names("CNAM", 20, {"lead", "bass"}), MixPlugins(m.channels),
                            InstrumentExtensions(), SongExtensions()});
    }
    return m;
}
// An XM of ModPlug's time: its blocks after the song mark it as such, and its own MIDI
// macros replace the default ones for the Zxx effects.
Module XmModPlugMacros(bool with)
{
    Module m = testmodules::SampleSong(false);
    for (int row : {4, 12, 20}) {
        testmodules::Cell& cell = m.patterns[0].At(row, 1);
        cell.effect = 'Z' - 'A' + 10;
        cell.param = 0x7F;
    }
    if (with)
        m.trailer = Concat({XmMidiMacros(), Names("PNAM", 32, {"intro"})});
    return m;
}

class TrackerBlockTest : public testing::TestWithParam<BlockCase> {};

TEST_P(TrackerBlockTest, CopySoundsTheSameAndKeepsTheNames)
{
    const Bytes original = FileOf(GetParam(), true);
    const Bytes copy = mo3::WriteMo3(mo3::ReadModule(original.data(), original.size()));
    for (int filterLength : {0, 1}) {
        const mo3test::Rendering a = mo3test::RenderModule(original, 5, filterLength);
        const mo3test::Rendering b = mo3test::RenderModule(copy, 5, filterLength);
        ASSERT_TRUE(a.loaded);
        ASSERT_TRUE(b.loaded);
        EXPECT_EQ(b.type, "mo3");
        const mo3test::Difference difference = mo3test::Compare(a, b);
        EXPECT_EQ(difference.lengthDelta, 0u);
        EXPECT_EQ(difference.largest, 0) << difference.differing << " samples differ";
        EXPECT_EQ(a.patternNames, b.patternNames);
        EXPECT_EQ(a.channelNames, b.channelNames);
    }
}

// Without this the case above could pass with the blocks left out of the copy.
TEST_P(TrackerBlockTest, TheBlocksMatter)
{
    const mo3test::Rendering with = mo3test::RenderModule(FileOf(GetParam(), true), 5);
    const mo3test::Rendering without = mo3test::RenderModule(FileOf(GetParam(), false), 5);
    if (GetParam().changesSound) {
        EXPECT_GT(mo3test::Compare(with, without).differing, 0u);
    } else {
        EXPECT_NE(with.patternNames, without.patternNames);
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, TrackerBlockTest,
                         testing::Values(BlockCase{"it_song_extensions", ItSongExtensions, true, true},
                                         BlockCase{"it_instrument_extensions", ItInstrumentExtensions, true, true},
                                         BlockCase{"it_instrument_extensions_alone", ItInstrumentExtensionsAlone, true, true},
                                         BlockCase{"it_mix_plugins", ItPlugins, true, true},
                                         BlockCase{"it_names", ItNames, true, false},
                                         BlockCase{"it_openmpt_117_instrument_plugins", ItOpenMpt117, true, true},
                                         BlockCase{"it_sample_map_high_bytes", ItSampleMapHighBytes, true, true,
                                                   MarkExtendedInstruments},
                                         BlockCase{"it_muted_channel", ItMutedChannel, true, true},
                                         BlockCase{"xm_openmpt", XmOpenMpt, false, true},
                                         BlockCase{"xm_modplug_midi_macros", XmModPlugMacros, false, true}),
                         [](const testing::TestParamInfo<BlockCase>& info) { return info.param.name; });

// ChibiTracker files play with one flag less than song extensions may set. When that
// leaves no flag at all, the copy still has to clear the original's: its last playback
// flags field is all zero.
TEST(TrackerBlocks, PlaybackFlagsClearedAfterTheExtensionsStayClearedInTheCopy)
{
    Module m = testmodules::SampleSong(true);
    m.itReserved = 'C' | ('H' << 8) | ('B' << 16) | (static_cast<std::uint32_t>('I') << 24);
    ByteWriter o;
    o.Text("STPM", 4);
    o.Text(".FSM", 4);
    o.U16(5);
    o.Zeros(4);
    o.U8(0x40); // flag 38: short samples retrigger, which ChibiTracker does not
    m.trailer = o.d;
    const Bytes original = testmodules::ItFile(m);
    const mo3::Module model = mo3::ReadModule(original.data(), original.size());
    EXPECT_EQ(std::count(model.playback.behaviours.begin(), model.playback.behaviours.end(), true), 0);

    const Bytes copy = mo3::WriteMo3(model);
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(copy[at] | (copy[at + 1] << 8) | (copy[at + 2] << 16)) |
               (static_cast<std::uint32_t>(copy[at + 3]) << 24);
    };
    const Bytes music = mo3::DecompressMusicData(copy.data() + 12, u32(8), u32(4));
    const char code[] = ".FSM";
    std::size_t last = music.size();
    for (auto at = music.begin(); (at = std::search(at, music.end(), code, code + 4)) != music.end(); ++at)
        last = static_cast<std::size_t>(at - music.begin());
    ASSERT_LT(last + 6, music.size());
    const std::size_t size = music[last + 4] | (music[last + 5] << 8);
    ASSERT_LE(last + 6 + size, music.size());
    for (std::size_t i = 0; i < size; ++i)
        EXPECT_EQ(music[last + 6 + i], 0) << "byte " << i;
}

} // namespace
