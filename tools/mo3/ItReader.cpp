// Reader of Impulse Tracker IT modules into mo3::Module, following libopenmpt's IT loader.
#include "tools/mo3/ItCells.h"
#include "tools/mo3/ItInstruments.h"
#include "tools/mo3/ModuleInput.h"
#include "tools/mo3/ModuleReader.h"
#include "tools/mo3/PlaybackFlags.h"
#include "tools/mo3/TrackerBlocks.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace mo3 {

namespace {

constexpr std::size_t kItHeaderSize = 0xC0;
constexpr std::size_t kMidiConfigSize = 4896;
constexpr std::uint32_t kMaxPatternRows = 1024;
constexpr std::uint16_t kMaxPatterns = 200;

// The file header, as stored.
struct ItHeader {
    std::uint8_t name[26];
    std::uint8_t highlight[2];
    std::uint16_t orderCount, instrumentCount, sampleCount, patternCount;
    std::uint16_t cwtv, cmwt, flags, special;
    std::uint8_t globalVolume, mixVolume, speed, tempo, separation, pitchWheelDepth;
    std::uint16_t messageLength;
    std::uint32_t messageOffset;
    std::uint8_t reserved[4]; // a tracker's signature, or a number
    std::uint8_t channelPan[64];
    std::uint8_t channelVolume[64];

    std::uint32_t Reserved() const { return CByteReader::PeekU32(reserved); }
};

// Where the file's parts lie.
struct ItOffsets {
    std::vector<std::uint32_t> instruments, samples, patterns;
    std::uint32_t firstPointer = 0xFFFFFFFF; // the lowest offset of any part
};

// A pattern as stored, before its cells are laid out.
struct ItStoredPattern {
    bool present = false;
    std::uint32_t rows = 64;
    std::vector<ItPlacedCell> cells;
};

ItHeader ReadItHeader(const std::uint8_t* data, std::size_t size)
{
    CByteReader in(data, size);
    char id[4];
    in.Bytes(id, sizeof(id));
    if (!in.CanRead(kItHeaderSize - 4) || std::memcmp(id, "IMPM", 4) != 0)
        Fail("not an IT module");
    ItHeader h;
    in.Bytes(h.name, sizeof(h.name));
    in.Bytes(h.highlight, sizeof(h.highlight));
    h.orderCount = in.U16();
    h.instrumentCount = in.U16();
    h.sampleCount = in.U16();
    h.patternCount = in.U16();
    h.cwtv = in.U16();
    h.cmwt = in.U16();
    h.flags = in.U16();
    h.special = in.U16();
    h.globalVolume = in.U8();
    h.mixVolume = in.U8();
    h.speed = in.U8();
    h.tempo = in.U8();
    h.separation = in.U8();
    h.pitchWheelDepth = in.U8();
    h.messageLength = in.U16();
    h.messageOffset = in.U32();
    in.Bytes(h.reserved, sizeof(h.reserved));
    in.Bytes(h.channelPan, sizeof(h.channelPan));
    in.Bytes(h.channelVolume, sizeof(h.channelVolume));
    return h;
}

// Recognises the tracker from the header, as libopenmpt does before reading on; true
// when old ModPlug made the file (its playback settings then apply).
bool RecogniseItTracker(const ItHeader& h, Module& module)
{
    if (h.cwtv > 0x888 && h.cwtv <= 0xFFF)
        Fail("OpenMPT MPTM files are not supported (libopenmpt would read a copy's MPTM settings under IT rules)");
    const std::uint32_t reserved = h.Reserved();
    bool modPlugMade = false;
    if ((h.cwtv & 0xF000) == 0x5000) {
        std::uint32_t version = static_cast<std::uint32_t>(h.cwtv & 0x0FFF) << 16;
        if (std::memcmp(h.reserved, "OMPT", 4) == 0)
            modPlugMade = true;
        else if (version >= 0x01290000)
            version |= reserved & 0xFFFF;
        module.playback.lastSavedWith = version;
    } else if (h.cmwt == 0x888 || h.cwtv == 0x888) {
        // OpenMPT 1.17 to 1.18; its song extensions name the exact version.
        module.playback.lastSavedWith = 0x01170000;
        modPlugMade = true;
    } else if (h.cwtv == 0x0217 && h.cmwt == 0x0200 && reserved == 0) {
        module.playback.lastSavedWith = std::memchr(h.channelPan, 0xFF, 64) ? 0x01160000 : 0x01170000;
        modPlugMade = true;
    } else if (h.cwtv == 0x0214 && h.cmwt == 0x0202 && reserved == 0) {
        module.playback.lastSavedWith = 0x01090000;
        modPlugMade = true;
    } else if (h.cwtv == 0x0300 && h.cmwt == 0x0300 && reserved == 0 && h.orderCount == 256 && h.separation == 128 &&
               h.pitchWheelDepth == 0) {
        module.playback.lastSavedWith = 0x01170220;
        modPlugMade = true;
    }
    if (h.patternCount > kMaxPatterns)
        Fail("the module has %u patterns, more than the %u libopenmpt reads", h.patternCount, kMaxPatterns);
    return modPlugMade;
}

void ApplyItHeader(const ItHeader& h, Module& module)
{
    module.linearSlides = (h.flags & 0x08) != 0;
    module.itOldEffects = (h.flags & 0x10) != 0;
    module.itCompatibleGxx = (h.flags & 0x20) != 0;
    module.extendedFilterRange = (h.flags & 0x1000) != 0;
    module.instrumentMode = (h.flags & 0x04) != 0;
    CByteReader name(h.name, sizeof(h.name));
    module.name = ReadItText(name, sizeof(h.name));
    module.globalVolume = std::min<std::uint8_t>(h.globalVolume, 128);
    if (h.speed)
        module.speed = h.speed;
    module.tempo = std::max<std::uint8_t>(31, h.tempo);
    module.playback.samplePreAmp = std::min<std::uint8_t>(h.mixVolume, 128);
    if ((h.special & 0x04) && (!module.playback.lastSavedWith || module.playback.lastSavedWith >= 0x01170302)) {
        module.highlights = true;
        module.rowsPerBeat = h.highlight[0];
        module.rowsPerMeasure = h.highlight[1];
    }
    for (std::size_t i = 0; i < 64; ++i) {
        module.channelVolume[i] = 64;
        module.channelPanning[i] = 128;
        if (h.channelPan[i] == 0xFF)
            continue;
        module.channelVolume[i] = std::min<std::uint8_t>(h.channelVolume[i], 64);
        const std::uint8_t pan = h.channelPan[i] & 0x7F;
        if (pan <= 64)
            module.channelPanning[i] = static_cast<std::uint16_t>(pan * 4);
        module.channelSurround[i] = pan == 100;
    }
}

ItOffsets ReadItOffsets(CModuleInput& in, const ItHeader& h, Module& module)
{
    in.Seek(kItHeaderSize, "the order list");
    module.orders.resize(h.orderCount);
    in.Read(module.orders.data(), h.orderCount, "the order list");
    ItOffsets offsets;
    offsets.instruments.resize(h.instrumentCount);
    offsets.samples.resize(h.sampleCount);
    offsets.patterns.resize(h.patternCount);
    for (auto& offset : offsets.instruments)
        offset = in.U32("the instrument offsets");
    for (auto& offset : offsets.samples)
        offset = in.U32("the sample offsets");
    for (auto& offset : offsets.patterns)
        offset = in.U32("the pattern offsets");
    for (const auto* list : {&offsets.instruments, &offsets.samples, &offsets.patterns}) {
        for (std::uint32_t offset : *list) {
            if (offset > 0 && offset < offsets.firstPointer)
                offsets.firstPointer = offset;
        }
    }
    if (h.special & 0x01)
        offsets.firstPointer = std::min(offsets.firstPointer, h.messageOffset);
    return offsets;
}

// Old UNMO3 reserved room for instrument offsets even in sample mode, and wrote an
// empty edit history; real edit histories are skipped.
void SkipItPaddingAndHistory(CModuleInput& in, const ItHeader& h, const ItOffsets& offsets)
{
    const bool possiblyUnmo3 = h.cmwt == 0x0214 && (h.cwtv == 0x0214 || h.cwtv == 0) && h.highlight[0] == 0 &&
                               h.highlight[1] == 0 && h.pitchWheelDepth == 0 && h.Reserved() == 0 && (h.flags & 0xC0) == 0;
    if (possiblyUnmo3 && h.instrumentCount == 0 && h.sampleCount > 0 &&
        in.Tell() + 4 * h.sampleCount + 2 <= offsets.firstPointer) {
        const std::size_t start = in.Tell();
        bool padding = true;
        for (std::uint16_t i = 0; i < h.sampleCount && padding; ++i) {
            if (in.U32("the instrument offsets") != 0)
                padding = false;
        }
        if (!padding)
            in.Seek(start, "the instrument offsets");
    }
    if (h.special & 0x02) {
        const std::size_t start = in.Tell();
        const std::uint16_t entries = in.U16("the edit history");
        if (in.CanRead(entries * 8u) && in.Tell() + entries * 8u <= offsets.firstPointer)
            in.Skip(entries * 8u, "the edit history");
        else
            in.Seek(start, "the edit history");
    } else if (possiblyUnmo3 && h.special <= 1) {
        const std::size_t start = in.Tell();
        if (in.CanRead(2) && in.U16("the edit history") != 0)
            in.Seek(start, "the edit history");
    }
}

// The MIDI macro configuration, pattern names, channel names (which set the first
// channel count) and mix plugins, in the order they follow the tables. Returns true when
// the plugins mark the file as BeRoTracker's.
bool ReadItExtraBlocks(CModuleInput& in, const ItHeader& h, const ItOffsets& offsets, Module& module)
{
    if (((h.flags & 0x80) || (h.special & 0x08)) && in.CanRead(kMidiConfigSize)) {
        module.midiConfig.resize(kMidiConfigSize);
        in.Read(module.midiConfig.data(), kMidiConfigSize, "the MIDI macro configuration");
    }
    if (h.cwtv < 0x0214)
        module.playback.clearZxxMacros = true;

    if (in.CanRead(4) && std::memcmp(in.Current(), "PNAM", 4) == 0) {
        in.Skip(4, "pattern names");
        const std::size_t length = std::min<std::size_t>(in.U32("pattern names"), in.Remaining());
        module.blocks.patternNames.assign(in.Current(), in.Current() + length);
        in.Skip(length, "pattern names");
    }
    module.channels = 1;
    if (in.CanRead(4) && std::memcmp(in.Current(), "CNAM", 4) == 0) {
        in.Skip(4, "channel names");
        const std::size_t length = std::min<std::size_t>(in.U32("channel names"), in.Remaining());
        module.channels = static_cast<std::uint16_t>(std::min<std::size_t>(127, length / 20));
        module.blocks.channelNames.assign(in.Current(), in.Current() + module.channels * 20u);
        in.Skip(length, "channel names");
    }
    // The plugins fill the room before the first instrument, sample, pattern or message.
    const std::size_t end = offsets.firstPointer >= in.Tell() ? offsets.firstPointer : in.Size();
    return ReadMixPlugins(in, end, module);
}

void ReadItMessage(CModuleInput& in, const ItHeader& h, Module& module)
{
    if (!(h.special & 0x01) || h.messageLength == 0 || h.messageOffset > in.Size())
        return;
    in.Seek(h.messageOffset, "the song message");
    const std::size_t length = std::min<std::size_t>(h.messageLength, in.Remaining());
    module.message.assign(reinterpret_cast<const char*>(in.Current()), length);
    module.message.resize(module.message.find('\0') == std::string::npos ? length : module.message.find('\0'));
}

// What OpenMPT may store behind an instrument header: the high bytes of the sample map
// (when the header's last four bytes say "MPTX" or "XTPM"), then ModPlug's modular
// block ("MSNI"), of which libopenmpt reads the mix plugin ("GULP").
void ReadItInstrumentTail(CModuleInput& in, std::size_t offset, Instrument& instrument)
{
    const std::uint8_t* header = in.Current();
    if (std::memcmp(header, "IMPI", 4) != 0)
        return; // a blank instrument: libopenmpt reads nothing more of it
    std::size_t size = kItInstrumentSize;
    const std::uint8_t* padding = header + kItInstrumentSize - 4;
    if (std::memcmp(padding, "MPTX", 4) == 0 || std::memcmp(padding, "XTPM", 4) == 0) {
        for (std::size_t i = 0; i < 120; ++i) {
            const std::size_t at = kItInstrumentSize + i;
            const std::uint8_t high = at < in.Remaining() ? header[at] : 0;
            instrument.keyboard[i] = static_cast<std::uint16_t>(instrument.keyboard[i] | (high << 8));
        }
        size += 120;
    }
    if (offset + size + 4 > in.Size() || std::memcmp(header + size, "MSNI", 4) != 0)
        return;
    in.Seek(offset + size + 4, "an instrument's modular block");
    const std::size_t length = in.CanRead(4) ? std::min<std::size_t>(in.U32("an instrument's modular block"), in.Remaining()) : 0;
    if (length >= 4 && std::memcmp(in.Current(), "GULP", 4) == 0) {
        const std::uint8_t plugin = length >= 5 ? in.Current()[4] : 0;
        instrument.mixPlugin = plugin > 250 ? 0 : plugin;
    }
}

void ReadItInstruments(CModuleInput& in, const ItHeader& h, const ItOffsets& offsets, Module& module)
{
    if (!module.instrumentMode)
        return;
    module.instruments.resize(std::min<std::uint16_t>(h.instrumentCount, 255));
    for (std::size_t i = 0; i < module.instruments.size(); ++i) {
        if (offsets.instruments[i] == 0 || offsets.instruments[i] + kItInstrumentSize > in.Size())
            Fail("instrument %zu is missing or cut off", i + 1);
        in.Seek(offsets.instruments[i], "an instrument");
        if (h.cmwt < 0x0200) {
            ReadItOldInstrument(CByteReader(in.Current(), kItInstrumentSize), module.instruments[i]);
        } else {
            ReadItInstrument(CByteReader(in.Current(), kItInstrumentSize), module.instruments[i]);
            ReadItInstrumentTail(in, offsets.instruments[i], module.instruments[i]);
        }
    }
}

// Returns where the last sample's data (or header) ends.
std::size_t ReadItSamples(CModuleInput& in, const ItHeader& h, const ItOffsets& offsets, Module& module)
{
    std::size_t lastEnd = h.sampleCount ? offsets.samples[h.sampleCount - 1] + kItSampleHeaderSize : 0;
    module.samples.resize(std::min<std::uint16_t>(h.sampleCount, 3999));
    for (std::size_t i = 0; i < module.samples.size(); ++i) {
        if (offsets.samples[i] == 0 || offsets.samples[i] + kItSampleHeaderSize > in.Size())
            continue;
        in.Seek(offsets.samples[i], "a sample header");
        const CByteReader header(in.Current(), kItSampleHeaderSize);
        in.Skip(kItSampleHeaderSize, "a sample header");
        ReadItSample(in, header, h.cwtv, module.samples[i], lastEnd);
    }
    return lastEnd;
}

// Unpacks every pattern and counts the channels they use, as libopenmpt does before it
// lays the cells out. `lastEnd` grows to the end of the last pattern read.
std::vector<ItStoredPattern> ReadItPatterns(CModuleInput& in, const ItOffsets& offsets, Module& module, std::size_t& lastEnd)
{
    std::vector<ItStoredPattern> patterns(offsets.patterns.size());
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        ItStoredPattern& pattern = patterns[p];
        if (offsets.patterns[p] == 0)
            continue;
        pattern.present = true;
        if (offsets.patterns[p] + 8u > in.Size()) {
            pattern.rows = 0; // libopenmpt fails to create it
            continue;
        }
        in.Seek(offsets.patterns[p], "a pattern");
        const std::uint16_t length = in.U16("a pattern header");
        pattern.rows = in.U16("a pattern header");
        in.Skip(4, "a pattern header");
        const std::uint8_t* packed = in.Current();
        const std::size_t size = std::min<std::size_t>(length, in.Remaining());
        in.Skip(size, "a pattern");
        if (pattern.rows < 1 || pattern.rows > kMaxPatternRows)
            continue;
        lastEnd = std::max(lastEnd, in.Tell());
        pattern.cells = UnpackItPattern(packed, size, pattern.rows);
        module.channels = ItChannelsUsed(pattern.cells, module.channels);
    }
    return patterns;
}

void CheckItChannels(const Module& module)
{
    if (module.channels > 64)
        Fail("the module uses %u channels; MO3 copies carry at most 64", module.channels);
}

// A muted channel still plays its effects, but is never heard. MO3 has no mute; a
// channel volume of zero silences the channel the same way as long as nothing in its
// patterns sets the channel volume again (or could, through a MIDI macro).
void SilenceMutedItChannels(const ItHeader& h, Module& module)
{
    for (std::size_t channel = 0; channel < module.channels; ++channel) {
        if (h.channelPan[channel] == 0xFF || !(h.channelPan[channel] & 0x80))
            continue;
        for (const Pattern& pattern : module.patterns) {
            for (std::size_t row = 0; row < pattern.rows; ++row) {
                const std::uint8_t command = pattern.cells[row * module.channels + channel].command;
                if (command == kFxChannelVolume || command == kFxChannelVolSlide || command == kFxMidi ||
                    command == kFxSmoothMidi)
                    Fail("channel %zu is muted and sets its volume, which an MO3 copy cannot express", channel + 1);
            }
        }
        module.channelVolume[channel] = 0;
    }
}

// OpenMPT's instrument and song extensions follow the last sample or pattern. Either
// marks the file as made by ModPlug or OpenMPT; the song extensions then set the
// playback settings themselves.
void ReadItExtensions(CModuleInput& in, std::size_t lastEnd, bool modPlugMade, bool beRoTracker, Module& module)
{
    const bool atExtensions = lastEnd + 4 <= in.Size();
    if (atExtensions) {
        in.Seek(lastEnd, "the extension data");
        modPlugMade |= ReadInstrumentExtensions(in, module.instruments.size(), module);
    }
    if (modPlugMade && !beRoTracker) {
        module.playback.behaviours.assign(kPlaybackFlagCount, false);
        module.playback.mixLevels = 0;
    }
    const bool songExtensions = atExtensions && ReadSongExtensions(in, true, module);
    // A copy always carries song extensions, and libopenmpt holds the tempo they give to
    // 32 and up; the original's 31 would not survive.
    if (!songExtensions && module.tempo < 32)
        Fail("the module's tempo of %u is below the 32 an MO3 copy can start at", module.tempo);
}

void PlaceItPatterns(const std::vector<ItStoredPattern>& stored, Module& module)
{
    module.patterns.resize(stored.size());
    for (std::size_t p = 0; p < stored.size(); ++p) {
        Pattern& pattern = module.patterns[p];
        pattern.rows = stored[p].rows;
        if (stored[p].present && (pattern.rows < 1 || pattern.rows > kMaxPatternRows))
            pattern.rows = 0;
        pattern.cells.assign(static_cast<std::size_t>(pattern.rows) * module.channels, Cell{});
        PlaceItCells(stored[p].cells, module.channels, module.playback.lastSavedWith, pattern);
    }
}

// Days since a fixed origin, as Schism Tracker counts its versions.
constexpr std::int32_t SchismDay(std::int32_t y, std::int32_t m, std::int32_t d)
{
    const std::int32_t mm = (m + 9) % 12;
    const std::int32_t yy = y - mm / 10;
    return yy * 365 + yy / 4 - yy / 100 + yy / 400 + (mm * 306 + 5) / 10 + (d - 1);
}

// Schism Tracker stores the day it was built; libopenmpt plays files of builds before
// a fix the way those builds played them.
void ApplySchismTrackerDate(const ItHeader& h, Module& module)
{
    constexpr std::int32_t kEpoch = SchismDay(2009, 10, 31);
    // The stored day is unsigned; libopenmpt's sum wraps as a 32-bit number would.
    const std::int32_t date = h.cwtv == 0x1FFF ? static_cast<std::int32_t>(static_cast<std::uint32_t>(kEpoch) + h.Reserved())
                                               : kEpoch + (h.cwtv - 0x1050);
    std::vector<bool>& flags = module.playback.behaviours;
    if (date < SchismDay(2015, 1, 29) && module.linearSlides)
        flags[kFlagPeriodsAreHertz] = false;
    else if (date < SchismDay(2021, 5, 2) && !module.linearSlides)
        flags[kFlagPeriodsAreHertz] = false;
    if (date < SchismDay(2016, 5, 13))
        flags[kFlagItShortSampleRetrig] = false;
    if (date < SchismDay(2021, 5, 2)) {
        flags[kFlagItDoNotOverrideChannelPan] = false;
        flags[kFlagItPanningReset] = false;
    }
    if (date < SchismDay(2021, 11, 1)) {
        flags[kFlagImprecisePingPongLoops] = true;
        flags[kFlagItPitchPanSeparation] = false;
    }
}

// Trackers that libopenmpt recognises only after it has read the patterns.
void RecogniseItTrackerLate(const ItHeader& h, bool beRoTracker, Module& module)
{
    if (!module.playback.lastSavedWith && h.cwtv == 0x0888)
        module.playback.lastSavedWith = 0x01170000; // early OpenMPT 1.17 builds could leave it out
    if (module.playback.lastSavedWith)
        return;
    if ((h.cwtv >> 12) == 1) {
        ApplySchismTrackerDate(h, module);
        return;
    }
    if ((h.cwtv >> 12) != 0 || beRoTracker)
        return;
    const bool openSpc = h.cwtv == 0x0214 && h.cmwt == 0x0200 && h.flags == 9 && h.special == 0 && h.highlight[0] == 0 &&
                         h.highlight[1] == 0 && h.instrumentCount == 0 && h.patternCount + 1 == h.orderCount &&
                         h.globalVolume == 128 && h.mixVolume == 100 && h.speed == 1 && h.separation == 128 &&
                         h.pitchWheelDepth == 0 && h.messageLength == 0 && h.messageOffset == 0 && h.Reserved() == 0;
    if (openSpc)
        return;
    if (h.cwtv == 0x0214 && h.cmwt == 0x0200 && h.highlight[0] == 0 && h.highlight[1] == 0 && h.Reserved() == 0) {
        module.playback.lastSavedWith = 0x010000A5;
    } else if (h.cwtv == 0x0214 && h.cmwt == 0x0214 && std::memcmp(h.reserved, "CHBI", 4) == 0) {
        module.playback.behaviours[kFlagItShortSampleRetrig] = false;
    }
}

} // namespace

Module ReadIt(const std::uint8_t* data, std::size_t size)
{
    const ItHeader header = ReadItHeader(data, size);
    Module module;
    module.type = ModuleType::It;
    module.trackerVersion = header.cwtv;
    module.formatVersion = header.cmwt;
    module.playback.behaviours = DefaultItPlaybackFlags();
    module.playback.mixLevels = 4;
    const bool modPlugMade = RecogniseItTracker(header, module);
    ApplyItHeader(header, module);

    CModuleInput in(data, size);
    const ItOffsets offsets = ReadItOffsets(in, header, module);
    SkipItPaddingAndHistory(in, header, offsets);
    const bool beRoTracker = ReadItExtraBlocks(in, header, offsets, module);
    ReadItMessage(in, header, module);
    ReadItInstruments(in, header, offsets, module);
    std::size_t lastEnd = ReadItSamples(in, header, offsets, module);
    const std::vector<ItStoredPattern> patterns = ReadItPatterns(in, offsets, module, lastEnd);
    ReadItExtensions(in, lastEnd, modPlugMade, beRoTracker, module);
    CheckItChannels(module);
    PlaceItPatterns(patterns, module);
    SilenceMutedItChannels(header, module);
    RecogniseItTrackerLate(header, beRoTracker, module);
    return module;
}

Module ReadModule(const std::uint8_t* data, std::size_t size)
{
    if (size >= 17 && std::memcmp(data, "Extended Module: ", 17) == 0)
        return ReadXm(data, size);
    if (size >= 4 && std::memcmp(data, "IMPM", 4) == 0)
        return ReadIt(data, size);
    Fail("not an XM or IT module");
}

} // namespace mo3
