// Reader of FastTracker 2 XM modules into mo3::Module, following libopenmpt's XM loader.
#include "tools/mo3/EnvelopeCleanup.h"
#include "tools/mo3/ModuleInput.h"
#include "tools/mo3/ModuleReader.h"
#include "tools/mo3/OggPages.h"
#include "tools/mo3/PlaybackFlags.h"
#include "tools/mo3/SampleData.h"
#include "tools/mo3/TrackerBlocks.h"
#include "tools/mo3/XmCells.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <locale>
#include <sstream>

namespace mo3 {

namespace {

constexpr std::size_t kXmHeaderSize = 80;
constexpr std::size_t kXmInstrumentHeaderSize = 263;
constexpr std::size_t kXmSampleHeaderSize = 40;
constexpr std::size_t kMidiConfigSize = 4896;
constexpr std::uint32_t kMaxSamples = 3999;
constexpr std::uint32_t kMaxSampleLength = 0x10000000;

// What libopenmpt concludes about the tracker that wrote the file.
enum TrackerGuess : unsigned {
    kGuessUnknown = 0x00,
    kGuessOldModPlug = 0x01,
    kGuessNewModPlug = 0x02,
    kGuessModPlug109 = 0x04,
    kGuessOpenMpt = 0x08,
    kGuessConfirmed = 0x10,
    kGuessFt2Generic = 0x20,
    kGuessFt2Clone = 0x80,
    kGuessDigiTrakker = 0x100,
    kGuessEmptyOrders = 0x400,
};

// The file header, as stored.
struct XmHeader {
    std::uint8_t songName[20];
    std::uint8_t trackerName[20];
    std::uint16_t version;
    std::uint32_t headerSize;
    std::uint16_t orderCount, restartPosition, channels, patternCount, instrumentCount, flags, speed, tempo;
};

// What the instruments tell libopenmpt about the tracker, gathered as they are read.
struct XmTrackerClues {
    unsigned guess = kGuessUnknown;
    bool nullInName = false;
    int instrumentType = -1;
    std::uint8_t sampleReserved = 0;
    bool openMpt = false;             // the tracker name starts "OpenMPT "
    std::uint32_t openMptVersion = 0; // the version that follows it
    bool midiMacros = false;          // the file embeds its MIDI macros
    bool oldLayout = false;           // versions before 1.04: patterns and sample data after the instruments
};

// The fields of an instrument header that the reader uses, as stored.
struct XmInstrumentHeader {
    std::uint32_t size;
    std::uint8_t name[22];
    std::uint8_t type;
    std::uint16_t sampleCount;
    std::uint32_t sampleHeaderSize;
    std::uint8_t keyboard[96];
    std::uint8_t volumePoints[48], panningPoints[48];
    std::uint8_t volumeCount, panningCount;
    std::uint8_t volumeSustain, volumeLoopStart, volumeLoopEnd;
    std::uint8_t panningSustain, panningLoopStart, panningLoopEnd;
    std::uint8_t volumeFlags, panningFlags;
    std::uint8_t vibratoType, vibratoSweep, vibratoDepth, vibratoRate;
    std::uint16_t fadeOut;
    std::uint8_t midiEnabled, midiChannel;
    std::uint16_t midiProgram;
    std::uint8_t muteComputer;
};

// A sample header's storage fields, kept until the instrument's data is read.
struct XmSampleStorage {
    std::uint8_t flags;
    std::uint8_t reserved;
    std::uint32_t bytes;
};

// A text field of an XM file: NULs read as blanks, trailing blanks removed.
std::string ReadXmText(CByteReader& in, std::size_t length)
{
    std::string text(length, '\0');
    in.Bytes(text.data(), length);
    std::replace(text.begin(), text.end(), '\0', ' ');
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

XmHeader ReadXmHeader(const std::uint8_t* data, std::size_t size)
{
    CByteReader in(data, size);
    char id[17];
    in.Bytes(id, sizeof(id));
    if (!in.CanRead(kXmHeaderSize - sizeof(id)) || std::memcmp(id, "Extended Module: ", 17) != 0)
        Fail("not an XM module");
    XmHeader h;
    in.Bytes(h.songName, sizeof(h.songName));
    in.Advance(1);
    in.Bytes(h.trackerName, sizeof(h.trackerName));
    h.version = in.U16();
    h.headerSize = in.U32();
    h.orderCount = in.U16();
    h.restartPosition = in.U16();
    h.channels = in.U16();
    h.patternCount = in.U16();
    h.instrumentCount = in.U16();
    h.flags = in.U16();
    h.speed = in.U16();
    h.tempo = in.U16();
    return h;
}

void CheckXmHeader(const XmHeader& h)
{
    if (h.channels == 0 || h.channels > 64)
        Fail("XM channel count %u is outside 1...64", h.channels);
    if (h.orderCount > 256)
        Fail("XM order list of %u entries is longer than 256", h.orderCount);
    if (h.speed > 255)
        Fail("XM speed %u does not fit an MO3 header", h.speed);
    if (h.patternCount > 256)
        Fail("the module has %u patterns, more than XM's 256", h.patternCount);
}

Module NewXmModule(const XmHeader& h)
{
    Module module;
    module.type = ModuleType::Xm;
    module.channels = h.channels;
    CByteReader songName(h.songName, sizeof(h.songName));
    module.name = ReadXmText(songName, sizeof(h.songName));
    CByteReader trackerName(h.trackerName, sizeof(h.trackerName));
    module.trackerName = ReadXmText(trackerName, sizeof(h.trackerName));
    module.restartPosition = h.restartPosition;
    if (h.speed)
        module.speed = h.speed;
    // libopenmpt limits the tempo to the format's range for the original and the copy alike.
    if (h.tempo)
        module.tempo = h.tempo;
    module.linearSlides = (h.flags & 0x0001) != 0;
    module.extendedFilterRange = (h.flags & 0x1000) != 0;
    module.globalVolume = 128;
    module.playback.behaviours = DefaultXmPlaybackFlags();
    module.playback.mixLevels = 4;
    module.playback.samplePreAmp = 48;
    return module;
}

// A version as OpenMPT writes it after its name ("1.28.01.00"): up to four dot-separated
// hexadecimal numbers, each read as a stream reads a hexadecimal number (leading
// blanks skipped, reading up to the first other character, 0 when there is no digit)
// and kept to its low byte. Longer numbers than OpenMPT writes are refused rather than
// guessed at.
std::uint32_t ParseOpenMptVersion(const std::string& text)
{
    std::uint32_t version = 0;
    std::size_t start = 0;
    for (int part = 0; part < 4 && start <= text.size(); ++part) {
        const std::size_t dot = std::min(text.find('.', start), text.size());
        const std::string number = text.substr(start, dot - start);
        std::size_t digits = 0;
        for (char c : number)
            digits += std::isxdigit(static_cast<unsigned char>(c)) ? 1 : 0;
        if (digits > 8)
            Fail("the OpenMPT version in the tracker name cannot be read");
        std::istringstream stream(number);
        stream.imbue(std::locale::classic());
        unsigned int value = 0;
        if (!(stream >> std::hex >> value))
            value = 0;
        version |= (value & 0xFFu) << ((3 - part) * 8);
        start = dot + 1;
    }
    return version;
}

// libopenmpt's first guess from the tracker name and header size.
XmTrackerClues GuessXmTracker(const XmHeader& h, Module& module)
{
    XmTrackerClues clues;
    const char* tracker = reinterpret_cast<const char*>(h.trackerName);
    clues.nullInName = std::memchr(h.songName, 0, sizeof(h.songName)) != nullptr;
    clues.oldLayout = h.version < 0x0104;
    unsigned& guess = clues.guess;
    if (std::memcmp(tracker, "FastTracker v2.00   ", 20) == 0 && h.headerSize == 276) {
        if (h.version < 0x0104)
            guess = kGuessFt2Generic | kGuessConfirmed;
        else if (clues.nullInName)
            guess = kGuessFt2Clone | kGuessNewModPlug | kGuessEmptyOrders;
        else
            guess = kGuessFt2Generic | kGuessNewModPlug;
    } else if (std::memcmp(tracker, "FastTracker v 2.00  ", 20) == 0) {
        guess = kGuessOldModPlug;
    } else {
        guess = kGuessUnknown | kGuessConfirmed;
        if (std::memcmp(tracker, "OpenMPT ", 8) == 0) {
            guess = kGuessOpenMpt | kGuessConfirmed | kGuessEmptyOrders;
            clues.openMpt = true;
            clues.openMptVersion = ParseOpenMptVersion(std::string(tracker + 8, 12));
        } else if (std::memcmp(tracker, "MilkyTracker ", 12) == 0) {
            if (std::memcmp(tracker + 12, "        ", 8) != 0)
                module.playback.mixLevels = 5;
        } else if (std::memcmp(tracker, "Fasttracker II clone", 20) == 0) {
            guess = kGuessFt2Generic | kGuessConfirmed;
        } else if (std::memcmp(tracker, "MadTracker 2.0\0", 15) == 0) {
            module.playback.behaviours[kFlagFt2PortaNoNote] = false;
            module.playback.behaviours[kFlagFt2Arpeggio] = false;
        } else if (std::memcmp(tracker, "Skale Tracker\0", 14) == 0 || std::memcmp(tracker, "Sk@le Tracker\0", 14) == 0) {
            module.playback.behaviours[kFlagFt2St3OffsetOutOfRange] = false;
            module.playback.behaviours[kFlagFt2Arpeggio] = false;
        } else if (std::memcmp(tracker, "*Converted ", 11) == 0) {
            guess = kGuessDigiTrakker;
        }
    }
    if (module.extendedFilterRange && guess == (kGuessFt2Generic | kGuessNewModPlug))
        guess = kGuessFt2Clone | kGuessNewModPlug | kGuessConfirmed;
    return clues;
}

void ReadXmOrders(CModuleInput& in, const XmHeader& h, const XmTrackerClues& clues, Module& module)
{
    in.Seek(kXmHeaderSize, "the order list");
    module.orders.resize(h.orderCount);
    in.Read(module.orders.data(), h.orderCount, "the order list");
    if (h.orderCount == 0 && !(clues.guess & kGuessEmptyOrders))
        module.orders.assign(1, 0);
}

// Reads an instrument header; a short header reads as zeros past its end, a long one is
// skipped over.
XmInstrumentHeader ReadXmInstrumentHeader(CModuleInput& in)
{
    const std::size_t start = in.Tell();
    std::uint32_t size = in.U32("an instrument header");
    if (size == 0)
        size = kXmInstrumentHeaderSize;
    in.Seek(start, "an instrument header");
    std::uint8_t bytes[kXmInstrumentHeaderSize] = {};
    const std::size_t copy = std::min<std::size_t>({size, kXmInstrumentHeaderSize, in.Remaining()});
    in.Read(bytes, copy, "an instrument header");
    in.Seek(start + size, "an instrument's samples");

    CByteReader r(bytes, sizeof(bytes));
    XmInstrumentHeader h;
    h.size = r.U32();
    r.Bytes(h.name, sizeof(h.name));
    h.type = r.U8();
    h.sampleCount = r.U16();
    h.sampleHeaderSize = r.U32();
    r.Bytes(h.keyboard, sizeof(h.keyboard));
    r.Bytes(h.volumePoints, sizeof(h.volumePoints));
    r.Bytes(h.panningPoints, sizeof(h.panningPoints));
    h.volumeCount = r.U8();
    h.panningCount = r.U8();
    h.volumeSustain = r.U8();
    h.volumeLoopStart = r.U8();
    h.volumeLoopEnd = r.U8();
    h.panningSustain = r.U8();
    h.panningLoopStart = r.U8();
    h.panningLoopEnd = r.U8();
    h.volumeFlags = r.U8();
    h.panningFlags = r.U8();
    h.vibratoType = r.U8();
    h.vibratoSweep = r.U8();
    h.vibratoDepth = r.U8();
    h.vibratoRate = r.U8();
    h.fadeOut = r.U16();
    h.midiEnabled = r.U8();
    h.midiChannel = r.U8();
    h.midiProgram = r.U16();
    r.Advance(2); // pitch wheel range
    h.muteComputer = r.U8();
    return h;
}

void ConvertXmEnvelope(Envelope& envelope, const std::uint8_t* points, std::uint8_t count, std::uint8_t flags,
                       std::uint8_t sustain, std::uint8_t loopStart, std::uint8_t loopEnd)
{
    envelope.nodes.resize(std::min<std::uint8_t>(count, 12));
    CByteReader in(points, 48);
    for (EnvelopeNode& node : envelope.nodes) {
        node.tick = in.U16();
        // The value is kept to its low byte here and limited to 64 later, as libopenmpt does.
        node.value = static_cast<std::uint8_t>(in.U16());
    }
    RepairEnvelopeTicks(envelope);
    envelope.enabled = (flags & 0x01) && !envelope.nodes.empty();
    if (sustain < 12) {
        envelope.sustain = (flags & 0x02) != 0;
        envelope.sustainStart = envelope.sustainEnd = sustain;
    }
    if (loopEnd < 12 && loopEnd >= loopStart) {
        envelope.loop = (flags & 0x04) != 0;
        envelope.loopStart = loopStart;
        envelope.loopEnd = loopEnd;
    }
    SanitizeEnvelope(envelope);
}

void UpdateGuessFromInstrument(const XmInstrumentHeader& h, XmTrackerClues& clues, Module& module)
{
    unsigned& guess = clues.guess;
    if (guess == kGuessOldModPlug) {
        guess |= kGuessConfirmed;
        if (h.size == 245)
            module.playback.lastSavedWith = 0x010000A5;
        else if (h.size == 263)
            module.playback.lastSavedWith = 0x010000B3;
        else
            guess = kGuessUnknown | kGuessConfirmed;
    } else if (h.sampleCount == 0) {
        if (h.size == 263 && h.sampleHeaderSize == 0 && (guess & kGuessNewModPlug))
            guess |= kGuessConfirmed;
        else if (h.size != 29 && (guess & kGuessDigiTrakker))
            guess &= ~kGuessDigiTrakker;
        else if ((guess & (kGuessFt2Clone | kGuessFt2Generic)) && h.size != 33)
            guess = kGuessUnknown;
    }
}

void ConvertXmInstrument(const XmInstrumentHeader& h, Instrument& instrument)
{
    CByteReader name(h.name, sizeof(h.name));
    instrument.name = ReadXmText(name, sizeof(h.name));
    instrument.fadeOut = h.fadeOut;
    ConvertXmEnvelope(instrument.volumeEnvelope, h.volumePoints, h.volumeCount, h.volumeFlags, h.volumeSustain,
                      h.volumeLoopStart, h.volumeLoopEnd);
    ConvertXmEnvelope(instrument.panningEnvelope, h.panningPoints, h.panningCount, h.panningFlags, h.panningSustain,
                      h.panningLoopStart, h.panningLoopEnd);
    instrument.vibratoType = h.vibratoType;
    instrument.vibratoSweep = h.vibratoSweep;
    instrument.vibratoDepth = h.vibratoDepth;
    instrument.vibratoRate = h.vibratoRate;
    if (h.midiEnabled) {
        instrument.midiChannel = static_cast<std::uint8_t>(std::clamp<int>(h.midiChannel + 1, 1, 16));
        instrument.midiProgram = static_cast<std::uint8_t>(std::min<std::uint16_t>(h.midiProgram, 127) + 1);
    }
    for (std::size_t i = 0; i < 120; ++i)
        instrument.noteMap[i] = static_cast<std::uint8_t>(i + 1);
}

// Reads one sample header into `sample`; returns how its data is stored.
XmSampleStorage ReadXmSampleHeader(CModuleInput& in, const Instrument& instrument, XmTrackerClues& clues, Sample& sample)
{
    std::uint8_t bytes[kXmSampleHeaderSize];
    in.Read(bytes, sizeof(bytes), "a sample header");
    CByteReader h(bytes, sizeof(bytes));
    const std::uint32_t length = h.U32();
    const std::uint32_t loopStart = h.U32();
    const std::uint32_t loopLength = h.U32();
    sample.volume = static_cast<std::uint16_t>(std::min(h.U8() * 4, 256));
    sample.finetune = static_cast<std::int8_t>(h.U8());
    const std::uint8_t flags = h.U8();
    sample.setPanning = true;
    sample.panning = h.U8();
    sample.relativeTone = static_cast<std::int8_t>(h.U8());
    const std::uint8_t reserved = h.U8();
    sample.name = ReadXmText(h, 22);
    clues.sampleReserved |= reserved;
    sample.length = length;
    sample.loopStart = loopStart;
    sample.loopEnd = loopStart + loopLength;
    // Lengths are stored in bytes: frames are half as many for 16-bit and for stereo.
    for (int halve = 0; halve < ((flags & 0x10) ? 1 : 0) + ((flags & 0x20) ? 1 : 0); ++halve) {
        sample.length /= 2;
        sample.loopStart /= 2;
        sample.loopEnd /= 2;
    }
    if ((flags & 0x03) && sample.loopEnd > sample.loopStart) {
        sample.loop = true;
        sample.pingPongLoop = (flags & 0x02) != 0;
    }
    // The instrument's auto-vibrato applies to each of its samples.
    static constexpr std::uint8_t kXmToItVibrato[8] = {0, 2, 4, 1, 3, 0, 0, 0};
    sample.vibratoType = kXmToItVibrato[instrument.vibratoType & 7];
    sample.vibratoSweep = instrument.vibratoSweep;
    sample.vibratoDepth = instrument.vibratoDepth;
    sample.vibratoRate = instrument.vibratoRate;
    if ((flags & 0x03) == 0x03 && (clues.guess & kGuessNewModPlug))
        clues.guess |= kGuessModPlug109;
    return {flags, reserved, length};
}

// ModPlug's 4-bit ADPCM, which only 8-bit mono samples use.
void ReadXmAdpcmData(CModuleInput& in, Sample& sample)
{
    if (sample.length > kMaxSampleLength)
        Fail("sample \"%s\" is longer than libopenmpt accepts", sample.name.c_str());
    const std::size_t stored = std::min<std::size_t>(16 + (static_cast<std::size_t>(sample.length) + 1) / 2, in.Remaining());
    if (sample.length > 0x40000) // cut to the data there is, as for plain samples
        sample.length = static_cast<std::uint32_t>(std::min<std::size_t>(sample.length, (stored - std::min<std::size_t>(16, stored)) * 2));
    if (sample.length)
        DecodeAdpcmSample(sample, in.Current(), stored);
    else
        sample.data.clear();
    // libopenmpt takes the whole stored size, whatever the decoder used of it.
    in.Skip(stored, "sample data");
}

// Files before version 1.04 store the data of all samples after the patterns, each as
// long as its frames need (1.04 files give each sample the bytes its header states,
// and may hold Ogg Vorbis instead).
// Ogg Vorbis sample data: its decoded length in bytes, then the stream, kept as stored.
void ReadXmVorbisSample(CModuleInput& in, std::size_t bytes, const XmSampleStorage& storage, Sample& sample)
{
    const std::uint32_t decodedBytes = GetU32(in.Current());
    sample.sixteenBit = (storage.flags & 0x10) != 0;
    sample.stereo = (storage.flags & 0x20) != 0;
    sample.length = decodedBytes / (sample.sixteenBit ? 2 : 1) / (sample.stereo ? 2 : 1);
    if (sample.length > kMaxSampleLength)
        Fail("sample \"%s\" is longer than libopenmpt accepts", sample.name.c_str());
    sample.vorbis.assign(in.Current() + 4, in.Current() + bytes);
    sample.data.clear();
    in.Skip(bytes, "sample data");
    SanitizeSampleLoops(sample);
}

void ReadXmSampleData(CModuleInput& in, const XmSampleStorage& storage, bool oldLayout, Sample& sample)
{
    const bool adpcm = storage.reserved == 0xAD && !(storage.flags & 0x30);
    // libopenmpt decodes a 1.04 sample's data as Ogg Vorbis (the "OXM" variant) when it is
    // made of Ogg pages alone.
    if (!oldLayout) {
        const std::size_t bytes =
            std::min<std::size_t>(adpcm ? 16 + (static_cast<std::size_t>(storage.bytes) + 1) / 2 : storage.bytes, in.Remaining());
        if (IsOggVorbisSampleData(in.Current(), bytes)) {
            ReadXmVorbisSample(in, bytes, storage, sample);
            return;
        }
    }
    if (adpcm) {
        ReadXmAdpcmData(in, sample);
        SanitizeSampleLoops(sample);
        return;
    }
    SampleFormat format;
    format.sixteenBit = (storage.flags & 0x10) != 0;
    format.stereo = (storage.flags & 0x20) != 0;
    format.coding = SampleCoding::Delta;
    if (sample.length > kMaxSampleLength)
        Fail("sample \"%s\" is longer than libopenmpt accepts", sample.name.c_str());
    const std::size_t bytes = oldLayout ? StoredSampleBytes(format, sample.length) : storage.bytes;
    const std::size_t available = std::min<std::size_t>(bytes, in.Remaining());
    const std::uint8_t* stored = in.Current();
    in.Skip(available, "sample data");
    if (available < StoredSampleBytes(format, sample.length)) {
        if (format.stereo)
            Fail("the file ends inside the data of stereo sample \"%s\"", sample.name.c_str());
        // libopenmpt keeps short samples at their length (silence after the data) and cuts
        // long ones to the data there is.
        if (sample.length > 0x40000) {
            const std::size_t bytesPerFrame = format.sixteenBit ? 2 : 1;
            sample.length = static_cast<std::uint32_t>((available + bytesPerFrame - 1) / bytesPerFrame);
        }
    }
    DecodeSample(sample, format, stored, available);
    SanitizeSampleLoops(sample);
}

// Reads an instrument with its sample headers, and its samples' data unless the file
// stores that after the patterns (then `deferred` collects how each is stored).
void ReadXmInstrument(CModuleInput& in, XmTrackerClues& clues, Module& module, Instrument& instrument,
                      std::vector<XmSampleStorage>& deferred)
{
    const XmInstrumentHeader h = ReadXmInstrumentHeader(in);
    UpdateGuessFromInstrument(h, clues, module);
    ConvertXmInstrument(h, instrument);
    if (clues.instrumentType == -1)
        clues.instrumentType = h.type;
    else if (clues.instrumentType != h.type && (clues.guess & kGuessFt2Generic))
        clues.guess = (clues.guess & ~kGuessFt2Generic) | kGuessFt2Clone;
    if (h.sampleCount == 0)
        return;
    if ((h.midiEnabled | h.midiChannel | h.midiProgram | h.muteComputer) != 0)
        clues.guess &= ~(kGuessOldModPlug | kGuessNewModPlug);

    const std::size_t first = module.samples.size();
    if (first + h.sampleCount > kMaxSamples)
        Fail("the module has more than %u samples", kMaxSamples);
    for (std::size_t i = 0; i < 96; ++i) {
        const std::uint8_t slot = h.keyboard[i] < h.sampleCount ? h.keyboard[i] : 0;
        instrument.keyboard[i + 12] = static_cast<std::uint16_t>(first + slot + 1);
    }
    // All headers of the instrument's samples come first, then all their data.
    module.samples.resize(first + h.sampleCount);
    std::vector<XmSampleStorage> storage(h.sampleCount);
    for (std::uint16_t s = 0; s < h.sampleCount; ++s)
        storage[s] = ReadXmSampleHeader(in, instrument, clues, module.samples[first + s]);
    if (clues.oldLayout) {
        deferred.insert(deferred.end(), storage.begin(), storage.end());
        return;
    }
    for (std::uint16_t s = 0; s < h.sampleCount; ++s)
        ReadXmSampleData(in, storage[s], false, module.samples[first + s]);
}

// Skips `count` bytes, or to the end of the file, as libopenmpt does past names and
// macros it has read.
void SkipUpTo(CModuleInput& in, std::size_t count, const char* what)
{
    in.Skip(std::min(count, in.Remaining()), what);
}

// The song message and the blocks ModPlug and OpenMPT append: MIDI macros, pattern and
// channel names, mix plugins.
void ReadXmTrailer(CModuleInput& in, XmTrackerClues& clues, Module& module)
{
    if (in.CanRead(4) && std::memcmp(in.Current(), "text", 4) == 0) {
        in.Skip(4, "the song message");
        const std::uint32_t length = in.U32("the song message");
        if (!in.CanRead(length))
            Fail("the file ends inside the song message");
        module.message.assign(reinterpret_cast<const char*>(in.Current()), length);
        in.Skip(length, "the song message");
        clues.guess |= kGuessConfirmed;
    }
    if (in.CanRead(4) && std::memcmp(in.Current(), "MIDI", 4) == 0) {
        in.Skip(4, "the MIDI macros");
        const std::uint32_t length = in.U32("the MIDI macros");
        // As much of the configuration as is stored, the rest empty.
        module.midiConfig.assign(kMidiConfigSize, 0);
        const std::size_t stored = std::min<std::size_t>({length, kMidiConfigSize, in.Remaining()});
        std::copy(in.Current(), in.Current() + stored, module.midiConfig.begin());
        SkipUpTo(in, length, "the MIDI macros");
        clues.midiMacros = true;
        clues.guess |= kGuessConfirmed;
    }
    if (in.CanRead(4) && std::memcmp(in.Current(), "PNAM", 4) == 0) {
        in.Skip(4, "pattern names");
        const std::size_t named = std::min<std::size_t>(in.U32("pattern names") / 32, module.patterns.size());
        const std::size_t stored = std::min(named * 32, in.Remaining());
        module.blocks.patternNames.assign(in.Current(), in.Current() + stored);
        SkipUpTo(in, named * 32, "pattern names");
        clues.guess |= kGuessConfirmed;
    }
    if (in.CanRead(4) && std::memcmp(in.Current(), "CNAM", 4) == 0) {
        in.Skip(4, "channel names");
        const std::size_t named = std::min<std::size_t>(in.U32("channel names") / 20, module.channels);
        const std::size_t stored = std::min(named * 20, in.Remaining());
        module.blocks.channelNames.assign(in.Current(), in.Current() + stored);
        SkipUpTo(in, named * 20, "channel names");
        clues.guess |= kGuessConfirmed;
    }
    if (in.CanRead(8)) {
        const std::size_t before = in.Tell();
        ReadMixPlugins(in, in.Size(), module);
        if (in.Tell() != before)
            clues.guess |= kGuessConfirmed;
    }
}

// The playback settings that follow from the tracker libopenmpt settled on.
void ApplyXmTrackerGuess(const XmTrackerClues& clues, Module& module)
{
    unsigned guess = clues.guess;
    if (clues.sampleReserved == 0 && (guess & kGuessNewModPlug) && clues.nullInName)
        guess |= kGuessConfirmed;
    if (guess & kGuessConfirmed) {
        if (guess & kGuessModPlug109)
            module.playback.lastSavedWith = 0x01090000;
        else if (guess & kGuessNewModPlug)
            module.playback.lastSavedWith = 0x01160000;
    }
    if (clues.openMpt) {
        guess = kGuessOpenMpt | kGuessConfirmed;
        module.playback.lastSavedWith = clues.openMptVersion;
        module.playback.mixLevels = clues.openMptVersion < 0x01220719 ? 4 : 5;
    }
    if (module.playback.lastSavedWith && !(guess & kGuessOpenMpt)) {
        module.playback.mixLevels = 0;
        module.playback.behaviours.assign(kPlaybackFlagCount, false);
    }
    if (guess & kGuessFt2Generic) {
        module.playback.mixLevels = 5;
        module.playback.clearZxxMacros = !clues.midiMacros;
        // FastTracker 2 ramps volume changes from version 1.04 on.
        module.playback.behaviours[kFlagFt2VolumeRamping] = !clues.oldLayout;
    }
    // Periods are computed from finetune and transpose, never in Hertz, for XM.
    module.playback.behaviours[kFlagPeriodsAreHertz] = false;
}

// OpenMPT's instrument and song extensions, then what follows from the version they
// name: files of old ModPlug versions lose "+++" and "---" entries on loading.
void ReadXmExtensions(CModuleInput& in, Module& module)
{
    bool openMptMade = false;
    if (!module.instruments.empty())
        openMptMade = ReadInstrumentExtensions(in, module.instruments.size(), module);
    openMptMade |= ReadSongExtensions(in, false, module);
    if (openMptMade && module.playback.lastSavedWith < 0x01170000)
        module.playback.lastSavedWith = 0x01170000;
    if (module.playback.lastSavedWith && module.playback.lastSavedWith < 0x01220202) {
        if (module.patterns.size() <= 0xFE)
            std::erase(module.orders, static_cast<std::uint8_t>(0xFE));
        if (module.patterns.size() <= 0xFF && std::find(module.orders.begin(), module.orders.end(), 0xFF) != module.orders.end())
            Fail("the order list holds an end marker that an MO3 copy of an XM cannot express");
    }
}

} // namespace

Module ReadXm(const std::uint8_t* data, std::size_t size)
{
    const XmHeader header = ReadXmHeader(data, size);
    CheckXmHeader(header);
    Module module = NewXmModule(header);
    XmTrackerClues clues = GuessXmTracker(header, module);

    CModuleInput in(data, size);
    ReadXmOrders(in, header, clues, module);
    in.Seek(static_cast<std::size_t>(header.headerSize) + 60, "the first pattern");
    if (!clues.oldLayout)
        ReadXmPatterns(in, module, header.patternCount, false);
    module.instruments.resize(std::min<std::uint16_t>(header.instrumentCount, 255));
    std::vector<XmSampleStorage> deferred;
    for (Instrument& instrument : module.instruments)
        ReadXmInstrument(in, clues, module, instrument, deferred);
    if (clues.oldLayout) {
        ReadXmPatterns(in, module, header.patternCount, header.version == 0x0102);
        for (std::size_t i = 0; i < deferred.size(); ++i)
            ReadXmSampleData(in, deferred[i], true, module.samples[i]);
    }
    ReadXmTrailer(in, clues, module);
    ApplyXmTrackerGuess(clues, module);
    ReadXmExtensions(in, module);
    return module;
}

} // namespace mo3
