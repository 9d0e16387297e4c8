// mo3::WriteMo3: an MO3 file (version 5) holding a module without loss.
#include "tools/mo3/Mo3Writer.h"

#include "tools/mo3/ModuleError.h"
#include "tools/mo3/Mo3Compressor.h"
#include "tools/mo3/Mo3Patterns.h"
#include "tools/mo3/Mo3SampleCoder.h"
#include "tools/mo3/PlaybackFlags.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace mo3 {

namespace {

// Builds a complete MO3 file in memory from a module. WriteMo3 first checks the limits and reduces
// the patterns to distinct tracks, then appends header, pattern data, instruments, sample headers,
// plugins and chunks to one buffer in that fixed order. That buffer is compressed as a whole, and
// the sample data follows it uncompressed by this step, in the order of the sample headers. Counts
// and flags in the header must agree with what the later steps write, so both sides test the same
// conditions. Values that do not fit stop the writing through Fail or are clamped, and some
// clamped ones are restated in full in the OMPT chunk.
constexpr std::uint8_t kMo3Version = 5;

// Header flags.
constexpr std::uint32_t kLinearSlides = 0x0001;
constexpr std::uint32_t kIsIt = 0x0100;
constexpr std::uint32_t kInstrumentMode = 0x0200;
constexpr std::uint32_t kItNotCompatibleGxx = 0x0400;
constexpr std::uint32_t kItNotOldEffects = 0x0800;
constexpr std::uint32_t kModuleMarker = 0x20000;
constexpr std::uint32_t kHasPlugins = 0x100000;
constexpr std::uint32_t kExtendedFilterRange = 0x200000;

// Instrument and sample flags.
constexpr std::uint32_t kPlayOnMidi = 0x01;
constexpr std::uint16_t kSample16Bit = 0x01;
constexpr std::uint16_t kSampleLoop = 0x10;
constexpr std::uint16_t kSamplePingPong = 0x20;
constexpr std::uint16_t kSampleSustain = 0x100;
constexpr std::uint16_t kSampleSustainPingPong = 0x200;
constexpr std::uint16_t kSampleStereo = 0x400;
constexpr std::uint16_t kSampleDeltaPrediction = 0x4000;
constexpr std::uint16_t kSampleOggVorbis = 0x3000;

// Growing byte buffer that writes numbers low byte first. U8 and U16 silently drop higher bits, so
// callers check or clamp a value where it could be too large.
class CBytes {
public:
    std::vector<std::uint8_t> data;
    void U8(std::uint32_t v) { data.push_back(static_cast<std::uint8_t>(v)); }
    void U16(std::uint32_t v)
    {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U32(std::uint32_t v)
    {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Text(const std::string& text)
    {
        // Stops at the first zero byte, because an embedded one would end the string early for a
        // reader and shift everything after it.
        data.insert(data.end(), text.begin(), std::find(text.begin(), text.end(), '\0'));
        U8(0);
    }
    void Raw(const std::vector<std::uint8_t>& bytes) { data.insert(data.end(), bytes.begin(), bytes.end()); }
    // Copies exactly four bytes, without a terminator; a three-letter literal contributes its
    // closing zero as the fourth.
    void Magic(const char* fourCC) { data.insert(data.end(), fourCC, fourCC + 4); }
};

bool UsesMidiMacros(const Module& module)
{
    for (const Pattern& pattern : module.patterns) {
        for (const Cell& cell : pattern.cells) {
            if (cell.command == kFxMidi || cell.command == kFxSmoothMidi)
                return true;
        }
    }
    return false;
}

// libopenmpt turns the header's sample volume into its pre-amplification; an exact
// "SPA." field follows in the playback settings, this only keeps the header sensible.
std::int8_t SampleVolumeFor(std::uint32_t preAmp)
{
    // Pre-amplifications below 52 are stored as a negative offset: 48 gives -4.
    const int negative = static_cast<int>(preAmp) - 52;
    if (negative >= -128 && negative < 0)
        return static_cast<std::int8_t>(negative);
    // From 52 up, takes the smallest volume whose exponential curve reaches the wanted value: 52
    // gives 0, 128 gives 29. Anything beyond the curve ends at 127.
    for (int v = 0; v < 128; ++v) {
        if (static_cast<std::uint32_t>(std::exp(v * 3.1 / 20.0)) + 51 >= preAmp)
            return static_cast<std::int8_t>(v);
    }
    return 127;
}

// Each envelope takes 106 bytes whatever its node count: 6 bytes of flags and positions, then 25
// slots of 4 bytes. The shift scales the node values, so a value of 3 with shift 5 is stored as
// 96.
void WriteEnvelope(CBytes& out, const Envelope& envelope, int shift)
{
    out.U8((envelope.enabled ? 0x01 : 0) | (envelope.sustain ? 0x02 : 0) | (envelope.loop ? 0x04 : 0) |
           (envelope.filter ? 0x10 : 0) | (envelope.carry ? 0x20 : 0));
    if (envelope.nodes.size() > 25)
        Fail("an envelope has more than 25 nodes");
    out.U8(static_cast<std::uint32_t>(envelope.nodes.size()));
    out.U8(envelope.sustainStart);
    out.U8(envelope.sustainEnd);
    out.U8(envelope.loopStart);
    out.U8(envelope.loopEnd);
    for (std::size_t i = 0; i < 25; ++i) {
        if (i < envelope.nodes.size()) {
            out.U16(envelope.nodes[i].tick);
            out.U16(static_cast<std::uint32_t>(envelope.nodes[i].value) << shift);
        } else {
            out.U32(0);
        }
    }
}

void WriteInstrument(CBytes& out, const Module& module, const Instrument& instrument)
{
    const bool it = module.type == ModuleType::It;
    out.Text(instrument.name);
    out.Text(instrument.filename);
    // Taken after the two strings, whose length varies, so that the size check at the end covers
    // only the fixed part.
    const std::size_t start = out.data.size();
    const bool midi = instrument.midiChannel >= 1 && instrument.midiChannel <= 17;
    out.U32(midi ? kPlayOnMidi : 0);
    for (std::size_t i = 0; i < 120; ++i) {
        if (it) {
            // The model counts notes and samples from 1, the file from 0. A keyboard entry of 0
            // becomes 0xFFFF, and sample 5 becomes 4.
            out.U16(static_cast<std::uint32_t>(instrument.noteMap[i] - 1));
            out.U16(static_cast<std::uint16_t>(instrument.keyboard[i] - 1));
        } else {
            out.U16(static_cast<std::uint32_t>(i));
            // Other formats keep the note unchanged and take the samples for slots 0 to 95 from
            // keyboard entries 12 to 107. The remaining 24 slots get 0xFFFF.
            out.U16(i < 96 ? static_cast<std::uint16_t>(instrument.keyboard[i + 12] - 1) : 0xFFFF);
        }
    }
    WriteEnvelope(out, instrument.volumeEnvelope, 0);
    WriteEnvelope(out, instrument.panningEnvelope, 0);
    WriteEnvelope(out, instrument.pitchEnvelope, 5);
    out.U8(instrument.vibratoType);
    out.U8(instrument.vibratoSweep);
    out.U8(instrument.vibratoDepth);
    out.U8(instrument.vibratoRate);
    if (instrument.fadeOut > 0xFFFF)
        Fail("instrument \"%s\" fades out faster than MO3 can store", instrument.name.c_str());
    out.U16(instrument.fadeOut);
    // The limit comes from the single byte below, where plugin numbers share the space with MIDI
    // channels.
    if (instrument.mixPlugin > 128)
        Fail("instrument \"%s\" plays through mix plugin %u; MO3 instruments name plugins up to 128",
             instrument.name.c_str(), instrument.mixPlugin);
    // Plugin 1 is stored as 128 and plugin 128 as 255, while MIDI channels 1 to 17 become 0 to 16.
    // A plugin takes precedence, so the channel is not stored when both are set.
    if (instrument.mixPlugin)
        out.U8(instrument.mixPlugin + 127u);
    else
        out.U8(midi ? instrument.midiChannel - 1u : 0u);
    // Bank and program are 1-based in the model, with 0 for unset. An unset bank is written as
    // 0xFF; an unset program is 0xFF for IT but 0 for other types.
    out.U8(instrument.midiBank ? std::min<std::uint32_t>(instrument.midiBank - 1u, 0xFF) : 0xFF);
    out.U8(instrument.midiProgram ? instrument.midiProgram - 1u : (it ? 0xFFu : 0u));
    out.U8(2); // pitch wheel depth
    out.U8(instrument.globalVolume * 2u);
    // 0xFFFF marks an instrument without a panning of its own; sample headers use the same mark.
    out.U16(instrument.setPanning ? instrument.panning : 0xFFFF);
    out.U8(instrument.newNoteAction);
    out.U8(static_cast<std::uint8_t>(instrument.pitchPanSeparation));
    out.U8(instrument.pitchPanCentre);
    out.U8(instrument.duplicateCheck);
    out.U8(instrument.duplicateAction);
    out.U16(instrument.volumeSwing);
    out.U16(instrument.panningSwing * 4u);
    out.U8(instrument.cutoff);
    out.U8(instrument.resonance);
    // Guards the layout: 4 flag bytes, 480 for the note table, 318 for three envelopes and 24 for
    // the rest. Adding or dropping a field above trips it.
    if (out.data.size() - start != 826)
        Fail("internal error: MO3 instrument record has the wrong size");
}

// A packedSize of 0 means the sample is stored as plain PCM, or as Ogg Vorbis if it has such a
// stream.
void WriteSampleHeader(CBytes& out, const Module& module, const Sample& sample, std::size_t packedSize)
{
    out.Text(sample.name);
    out.Text(sample.filename);
    const std::size_t start = out.data.size();
    if (module.type == ModuleType::It)
        out.U32(sample.c5Speed);
    else
        out.U32(static_cast<std::uint8_t>(sample.finetune + 128));
    out.U8(static_cast<std::uint8_t>(sample.relativeTone));
    // Scales down by four, so 200 becomes 50.
    out.U8(sample.volume / 4u);
    out.U16(sample.setPanning ? sample.panning : 0xFFFF);
    out.U32(sample.length);
    out.U32(sample.loopStart);
    out.U32(sample.loopEnd);
    std::uint16_t flags = 0;
    if (sample.sixteenBit)
        flags |= kSample16Bit;
    if (sample.stereo)
        flags |= kSampleStereo;
    if (sample.loop)
        flags |= kSampleLoop;
    if (sample.pingPongLoop)
        flags |= kSamplePingPong;
    if (sample.sustainLoop)
        flags |= kSampleSustain;
    if (sample.pingPongSustain)
        flags |= kSampleSustainPingPong;
    // The two compression flags exclude each other, and the Vorbis stream wins. With neither set,
    // the data is plain PCM.
    if (!sample.vorbis.empty())
        flags |= kSampleOggVorbis;
    else if (packedSize)
        flags |= kSampleDeltaPrediction;
    out.U16(flags);
    out.U8(sample.vibratoType);
    out.U8(sample.vibratoSweep);
    out.U8(sample.vibratoDepth);
    out.U8(sample.vibratoRate);
    out.U8(sample.globalVolume);
    out.U32(sample.sustainStart);
    out.U32(sample.sustainEnd);
    // The stored size (0: plain PCM); Ogg streams have their own header, none is shared.
    out.U32(static_cast<std::uint32_t>(sample.vorbis.empty() ? packedSize : sample.vorbis.size()));
    out.U16(0);
    // The names lie before start, so the 41 bytes count only the fixed fields.
    if (out.data.size() - start != 41)
        Fail("internal error: MO3 sample record has the wrong size");
}

// One field of libopenmpt's song extension block: big-endian code read as little-endian.
void Field(CBytes& out, const char* code, std::uint32_t size)
{
    // Writes the four characters last to first: "DT.." lands in the buffer as "..TD".
    out.U8(static_cast<std::uint8_t>(code[3]));
    out.U8(static_cast<std::uint8_t>(code[2]));
    out.U8(static_cast<std::uint8_t>(code[1]));
    out.U8(static_cast<std::uint8_t>(code[0]));
    out.U16(size);
}

// A name block of libopenmpt's "OMPT" chunk: magic, length, names.
void NameBlock(CBytes& out, const char* magic, const std::vector<std::uint8_t>& names)
{
    // An absent list leaves no block at all, not even an empty one.
    if (names.empty())
        return;
    out.Magic(magic);
    out.U32(static_cast<std::uint32_t>(names.size()));
    out.Raw(names);
}

// The "OMPT" chunk: pattern and channel names, the original's instrument extensions and
// song extension fields, then the playback settings the model holds, restated last so
// that they are the values libopenmpt ends up with.
std::vector<std::uint8_t> OpenMptChunk(const Module& module)
{
    const PlaybackSettings& playback = module.playback;
    CBytes out;
    NameBlock(out, "PNAM", module.blocks.patternNames);
    NameBlock(out, "CNAM", module.blocks.channelNames);
    out.Raw(module.blocks.instrumentExtensions);
    out.Magic("STPM");
    // Copied in before the fields below, so that a later field with the same code overrides the
    // original's.
    out.Raw(module.blocks.songExtensions);
    Field(out, "DT..", 4);
    // Holds the full tempo, which the file header clamps to 255.
    out.U32(module.tempo);
    Field(out, "PMM.", 4);
    out.U32(playback.mixLevels);
    if (playback.lastSavedWith) {
        Field(out, "LSWV", 4);
        out.U32(playback.lastSavedWith);
    }
    Field(out, "SPA.", 4);
    out.U32(playback.samplePreAmp);
    std::vector<std::uint8_t> bits;
    for (std::size_t i = 0; i < playback.behaviours.size(); ++i) {
        if (playback.behaviours[i]) {
            // Grows only as far as the highest set behaviour needs. If number 10 alone is set, the
            // field is two bytes, 0x00 and 0x04.
            bits.resize(std::max(bits.size(), i / 8 + 1), 0);
            bits[i / 8] = static_cast<std::uint8_t>(bits[i / 8] | (1u << (i % 8)));
        }
    }
    // With none set, the block's own reset says it all, unless the original's fields set
    // some that the model has cleared since: then an empty field clears them again.
    if (bits.empty() && !module.blocks.songExtensions.empty())
        bits.push_back(0);
    if (!bits.empty()) {
        Field(out, "MSF.", static_cast<std::uint32_t>(bits.size()));
        out.Raw(bits);
    }
    return out.data;
}

bool HasPlugins(const Module& module)
{
    // Decides both the header flag and whether WritePlugins writes anything; the two must agree,
    // or a reader would misplace the chunks that follow.
    return !module.blocks.plugins.empty() || !module.blocks.channelPlugins.empty();
}

// Runs before any output is built, and rejects modules whose counts or speed would not fit their
// header fields.
void CheckWritable(const Module& module)
{
    const bool it = module.type == ModuleType::It;
    // The header has fixed tables of 64 channel volumes and pannings.
    if (module.channels == 0 || module.channels > 64)
        Fail("MO3 copies carry 1...64 channels, not %u", module.channels);
    if (module.orders.size() > 0xFFFF || module.patterns.size() > 0xFFFF)
        Fail("too many orders or patterns for MO3");
    if (module.instruments.size() > 255 || module.samples.size() > 3999)
        Fail("too many instruments or samples for MO3");
    // Speed is refused rather than clamped because, unlike tempo, it is not restated in full later
    // on.
    if (module.speed > 255)
        Fail("speed %u does not fit an MO3 header", module.speed);
    // Cleared macros are accepted only if no cell uses them, or for IT files with a tracker
    // version from 0x0100 up to but not including 0x0214.
    if (module.playback.clearZxxMacros && UsesMidiMacros(module) &&
        !(it && module.trackerVersion >= 0x0100 && module.trackerVersion < 0x0214))
        Fail("the module uses MIDI macro commands that libopenmpt silences for the original only");
}

// The patterns as MO3 tracks: each distinct track once, and a table naming the track of
// every pattern and channel.
struct Mo3Tracks {
    // Owns the track bytes as its keys. The pointers in tracks refer to those keys and stay valid
    // while more are added, since std::map does not move its nodes; a copy of this struct would
    // still point into the original.
    std::map<std::vector<std::uint8_t>, std::uint16_t> index;
    // Ordered by track number, so position n holds the track that the index maps to n.
    std::vector<const std::vector<std::uint8_t>*> tracks;
    std::vector<std::uint16_t> table;
};

void BuildTracks(const Module& module, Mo3Tracks& out, std::size_t& movedCells)
{
    for (const Pattern& pattern : module.patterns) {
        if (pattern.rows == 0 || pattern.rows > 1024)
            continue; // libopenmpt skips such a pattern and its table entries
        for (std::size_t channel = 0; channel < module.channels; ++channel) {
            // Cells lie row by row, so a channel starts at its own offset and continues one full
            // row further on. Moved cells are counted here, before duplicates are merged, so a
            // repeated track counts each time.
            std::vector<std::uint8_t> track =
                EncodeTrack(module.type, pattern.cells.data() + channel, module.channels, pattern.rows, movedCells);
            auto found = out.index.find(track);
            if (found == out.index.end()) {
                // The check leaves 0xFFFF as the highest track count, which is what the 16-bit
                // header field can hold.
                if (out.tracks.size() >= 0xFFFF)
                    Fail("too many distinct tracks for MO3");
                found = out.index.emplace(std::move(track), static_cast<std::uint16_t>(out.tracks.size())).first;
                out.tracks.push_back(&found->first);
            }
            out.table.push_back(found->second);
        }
    }
    // Skipped patterns add no entries, so later ones move up and zeros fill the end. With three
    // patterns of 4 channels and one skipped, 8 entries are padded to 12.
    out.table.resize(module.patterns.size() * module.channels, 0);
}

void WriteFileHeader(CBytes& music, const Module& module, std::size_t trackCount)
{
    const bool it = module.type == ModuleType::It;
    music.Text(module.name);
    music.Text(module.message);
    const std::size_t headerStart = music.data.size();
    music.U8(module.channels);
    music.U16(static_cast<std::uint32_t>(module.orders.size()));
    music.U16(module.restartPosition);
    music.U16(static_cast<std::uint32_t>(module.patterns.size()));
    music.U16(static_cast<std::uint32_t>(trackCount));
    // Must match the condition under which WriteMo3 writes instrument records: an IT module in
    // sample mode announces none, even if the model holds some.
    music.U16(static_cast<std::uint32_t>(module.instrumentMode || !it ? module.instruments.size() : 0));
    music.U16(static_cast<std::uint32_t>(module.samples.size()));
    music.U8(module.speed);
    music.U8(std::min<std::uint32_t>(module.tempo, 255));
    std::uint32_t flags = kModuleMarker;
    if (module.linearSlides)
        flags |= kLinearSlides;
    if (module.extendedFilterRange)
        flags |= kExtendedFilterRange;
    if (HasPlugins(module))
        flags |= kHasPlugins;
    if (it) {
        flags |= kIsIt;
        if (module.instrumentMode)
            flags |= kInstrumentMode;
        // These two flags are inverted: they are set when the module does not have the property.
        if (!module.itCompatibleGxx)
            flags |= kItNotCompatibleGxx;
        if (!module.itOldEffects)
            flags |= kItNotOldEffects;
    }
    music.U32(flags);
    music.U8(it ? module.globalVolume : 0);
    music.U8(128);
    music.U8(static_cast<std::uint8_t>(SampleVolumeFor(module.playback.samplePreAmp)));
    for (std::size_t i = 0; i < 64; ++i)
        music.U8(it ? module.channelVolume[i] : 64);
    for (std::size_t i = 0; i < 64; ++i) {
        // Surround is written as the special value 127. Otherwise a panning of 256 is lowered to
        // 255 to fit the byte.
        if (!it)
            music.U8(128);
        else if (module.channelSurround[i])
            music.U8(127);
        else
            music.U8(module.channelPanning[i] >= 256 ? 255 : module.channelPanning[i]);
    }
    music.data.resize(music.data.size() + 16 + 256, 0); // no MIDI macros of MO3's own
    // The 422 bytes are 22 of single fields, 128 of channel tables and 272 of zeros.
    if (music.data.size() - headerStart != 422)
        Fail("internal error: MO3 header has the wrong size");
}

void WritePatternData(CBytes& music, const Module& module, const Mo3Tracks& tracks)
{
    music.Raw(module.orders);
    // Entries run pattern by pattern and, within each, channel by channel, as BuildTracks filled
    // them.
    for (std::uint16_t index : tracks.table)
        music.U16(index);
    // Skipped patterns still get their row count written, so a reader can recognise them and pass
    // over their table entries.
    for (const Pattern& pattern : module.patterns)
        music.U16(pattern.rows);
    for (const auto* track : tracks.tracks) {
        music.U32(static_cast<std::uint32_t>(track->size()));
        music.Raw(*track);
    }
}

// Writes the sample headers; returns each sample's data as stored: Ogg Vorbis as the
// original stores it, delta-prediction packed where that is smaller, else plain PCM.
std::vector<std::vector<std::uint8_t>> WriteSamples(CBytes& music, const Module& module, const Mo3Options& options)
{
    std::vector<std::vector<std::uint8_t>> stored;
    for (const Sample& sample : module.samples) {
        // An existing Vorbis stream is passed on unchanged; the packed size of 0 is fine because
        // the header takes its size from the stream.
        if (!sample.vorbis.empty()) {
            WriteSampleHeader(music, module, sample, 0);
            stored.push_back(sample.vorbis);
            continue;
        }
        std::vector<std::uint8_t> packed = options.packSamples ? PackDeltaPrediction(sample) : std::vector<std::uint8_t>{};
        // Packing must save at least one byte; at equal size the plain PCM is kept. An empty
        // result, from packing switched off or a sample without data, also means plain.
        const bool usePacked = !packed.empty() && packed.size() < sample.data.size();
        WriteSampleHeader(music, module, sample, usePacked ? packed.size() : 0);
        stored.push_back(usePacked ? std::move(packed) : sample.data);
    }
    return stored;
}

// The mix plugins after the sample headers: channel routing, then each plugin's chunk
// by its 1-based slot, and a zero slot to end the list.
void WritePlugins(CBytes& music, const Module& module)
{
    if (!HasPlugins(module))
        return;
    const std::vector<std::uint32_t>& routing = module.blocks.channelPlugins;
    // One byte says whether a routing table follows. If it does, the table must cover each of the
    // module's channels, as one number per channel is read from it.
    music.U8(routing.empty() ? 0 : 1);
    for (std::size_t channel = 0; !routing.empty() && channel < module.channels; ++channel)
        music.U32(routing[channel]);
    for (const MixPlugin& plugin : module.blocks.plugins) {
        // Slots count from 0 in the model and are stored one higher, because 0 ends the list.
        music.U8(plugin.slot + 1u);
        music.U32(static_cast<std::uint32_t>(plugin.chunk.size()));
        music.Raw(plugin.chunk);
    }
    music.U8(0);
}

// The chunks after the samples: IT versions, pattern highlights, the MIDI macros,
// libopenmpt's settings.
void WriteChunks(CBytes& music, const Module& module)
{
    // Each chunk is a four-character name, a 32-bit payload length and the payload, so the lengths
    // given here must match the bytes written after them.
    if (module.type == ModuleType::It) {
        music.Magic("VERS");
        music.U32(4);
        music.U16(module.trackerVersion);
        music.U16(module.formatVersion);
    }
    if (module.highlights) {
        music.Magic("PRHI");
        music.U32(2);
        music.U8(module.rowsPerBeat);
        music.U8(module.rowsPerMeasure);
    }
    if (!module.midiConfig.empty()) {
        music.Magic("MIDI");
        music.U32(static_cast<std::uint32_t>(module.midiConfig.size()));
        music.Raw(module.midiConfig);
    }
    // Built in a buffer of its own because its length has to precede it.
    const std::vector<std::uint8_t> settings = OpenMptChunk(module);
    music.Magic("OMPT");
    music.U32(static_cast<std::uint32_t>(settings.size()));
    music.Raw(settings);
}

} // namespace

std::vector<std::uint8_t> WriteMo3(const Module& module, Mo3Report* report, const Mo3Options& options)
{
    CheckWritable(module);
    Mo3Report stats;
    Mo3Tracks tracks;
    BuildTracks(module, tracks, stats.movedCells);
    // The count is complete once BuildTracks returns, so a refusal comes before anything is
    // written.
    if (options.refuseMovedCells && stats.movedCells)
        Fail("%zu pattern cells would be read back with their effect in the volume column", stats.movedCells);

    CBytes music;
    WriteFileHeader(music, module, tracks.tracks.size());
    WritePatternData(music, module, tracks);
    if (module.instrumentMode || module.type != ModuleType::It) {
        for (const Instrument& instrument : module.instruments)
            WriteInstrument(music, module, instrument);
    }
    // Writes only the headers into the music buffer; the data is held back until after the
    // compressed block.
    const std::vector<std::vector<std::uint8_t>> stored = WriteSamples(music, module, options);
    WritePlugins(music, module);
    WriteChunks(music, module);

    // Everything above must be in the buffer by now, as nothing can be added once it is
    // compressed.
    const std::vector<std::uint8_t> compressed = CompressMusicData(music.data);
    CBytes file;
    file.Magic("MO3");
    // Magic copied the literal's closing zero as a fourth byte; removing it leaves three letters,
    // followed by the version.
    file.data.pop_back();
    file.U8(kMo3Version);
    // The size before compression comes first, then the compressed size.
    file.U32(static_cast<std::uint32_t>(music.data.size()));
    file.U32(static_cast<std::uint32_t>(compressed.size()));
    file.Raw(compressed);
    std::size_t sampleBytes = 0;
    for (const std::vector<std::uint8_t>& data : stored)
        sampleBytes += data.size();
    file.data.reserve(file.data.size() + sampleBytes);
    // No sizes or separators are written here; a reader finds each sample from the sizes in the
    // headers, so the order must stay the same.
    for (const std::vector<std::uint8_t>& data : stored)
        file.Raw(data);

    stats.tracks = tracks.tracks.size();
    stats.musicBytes = music.data.size();
    stats.compressedBytes = compressed.size();
    stats.sampleBytes = sampleBytes;
    // The report is optional and is filled only when writing succeeds; a failure leaves the
    // caller's copy untouched.
    if (report)
        *report = stats;
    return file.data;
}

} // namespace mo3
