// Reader of FastTracker 2 XM modules into mo3::Module, following libopenmpt's XM loader.
#include "tools/mo3/EnvelopeCleanup.h"
#include "tools/mo3/ModuleInput.h"
#include "tools/mo3/ModuleReader.h"
#include "tools/mo3/PlaybackFlags.h"
#include "tools/mo3/SampleData.h"

#include <algorithm>
#include <cstring>

namespace mo3 {

namespace {

constexpr std::size_t kXmHeaderSize = 80;
constexpr std::size_t kXmInstrumentHeaderSize = 263;
constexpr std::size_t kXmSampleHeaderSize = 40;
constexpr std::uint32_t kMaxPatternRows = 1024;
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

std::string SpacePadded(const std::uint8_t* text, std::size_t length)
{
    std::string result(reinterpret_cast<const char*>(text), length);
    for (char& c : result) {
        if (c == '\0')
            c = ' ';
    }
    while (!result.empty() && result.back() == ' ')
        result.pop_back();
    return result;
}

// Reads the next byte of a pattern's packed data; past its end libopenmpt reads zeros.
struct PackedCursor {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    std::uint8_t Next() { return pos < size ? data[pos++] : 0; }
};

void ConvertXmEffect(Cell& cell, std::uint8_t command, std::uint8_t param)
{
    cell.param = param;
    if (!(command | param)) {
        cell.command = kFxNone;
        return;
    }
    switch (command) {
    case 0x00: cell.command = param ? kFxArpeggio : kFxNone; break;
    case 0x01: cell.command = kFxPortaUp; break;
    case 0x02: cell.command = kFxPortaDown; break;
    case 0x03: cell.command = kFxTonePorta; break;
    case 0x04: cell.command = kFxVibrato; break;
    case 0x05: cell.command = kFxTonePortaVol; break;
    case 0x06: cell.command = kFxVibratoVol; break;
    case 0x07: cell.command = kFxTremolo; break;
    case 0x08: cell.command = kFxPanning8; break;
    case 0x09: cell.command = kFxOffset; break;
    case 0x0A: cell.command = kFxVolumeSlide; break;
    case 0x0B: cell.command = kFxPositionJump; break;
    case 0x0C: cell.command = kFxVolume; break;
    case 0x0D:
        cell.command = kFxPatternBreak;
        cell.param = static_cast<std::uint8_t>((param >> 4) * 10 + (param & 0x0F));
        break;
    case 0x0E: cell.command = kFxModCmdEx; break;
    case 0x0F: cell.command = param < 0x20 ? kFxSpeed : kFxTempo; break;
    case 'G' - 55: cell.command = kFxGlobalVolume; break;
    case 'H' - 55: cell.command = kFxGlobalVolSlide; break;
    case 'K' - 55: cell.command = kFxKeyOff; break;
    case 'L' - 55: cell.command = kFxSetEnvPosition; break;
    case 'P' - 55: cell.command = kFxPanningSlide; break;
    case 'R' - 55: cell.command = kFxRetrig; break;
    case 'T' - 55: cell.command = kFxTremor; break;
    case 'W' - 55: cell.command = kFxDummy; break;
    case 'X' - 55: cell.command = kFxXFinePortaUpDown; break;
    case 'Y' - 55: cell.command = kFxPanbrello; break;
    case 'Z' - 55: cell.command = kFxMidi; break;
    case 36: cell.command = kFxSmoothMidi; break;
    case 37: cell.command = kFxSmoothMidi; break;
    case 38: cell.command = kFxXParam; break;
    default: cell.command = kFxNone; break;
    }
}

void ConvertXmVolume(Cell& cell, std::uint8_t volume)
{
    static constexpr std::uint8_t kVolumeEffects[] = {
        kVolSlideDown,   kVolSlideUp,       kVolFineDown,    kVolFineUp,         kVolVibratoSpeed,
        kVolVibratoDepth, kVolPanning,      kVolPanSlideLeft, kVolPanSlideRight, kVolTonePorta,
    };
    if (volume >= 0x10 && volume <= 0x50) {
        cell.volumeCommand = kVolVolume;
        cell.volume = static_cast<std::uint8_t>(volume - 0x10);
    } else if (volume >= 0x60) {
        cell.volumeCommand = kVolumeEffects[(volume - 0x60) >> 4];
        cell.volume = volume & 0x0F;
        if (cell.volumeCommand == kVolPanning)
            cell.volume = static_cast<std::uint8_t>(cell.volume * 4);
    }
}

void ReadXmPatterns(CModuleInput& in, Module& module, std::uint16_t count)
{
    module.patterns.resize(count);
    for (Pattern& pattern : module.patterns) {
        const std::size_t start = in.Tell();
        const std::uint32_t headerSize = in.U32("a pattern header");
        in.Skip(1, "a pattern header");
        std::uint32_t rows = in.U16("a pattern header");
        const std::uint16_t packedSize = in.U16("a pattern header");
        if (rows == 0)
            rows = 64;
        rows = std::min(rows, kMaxPatternRows);
        in.Seek(start + headerSize, "a pattern");
        if (!in.CanRead(packedSize))
            Fail("the file ends inside the data of pattern %zu", static_cast<std::size_t>(&pattern - module.patterns.data()));
        PackedCursor packed{in.Current(), packedSize};
        in.Skip(packedSize, "pattern data");
        pattern.rows = rows;
        pattern.cells.assign(static_cast<std::size_t>(rows) * module.channels, Cell{});
        if (packedSize == 0)
            continue;
        for (Cell& cell : pattern.cells) {
            std::uint8_t info = packed.Next();
            std::uint8_t note = 0, instrument = 0, volume = 0, command = 0, param = 0;
            if (info & 0x80) {
                if (info & 0x01)
                    note = packed.Next();
            } else {
                note = info;
                info = 0xFF;
            }
            if (info & 0x02)
                instrument = packed.Next();
            if (info & 0x04)
                volume = packed.Next();
            if (info & 0x08)
                command = packed.Next();
            if (info & 0x10)
                param = packed.Next();
            if (note == 97)
                cell.note = kNoteKeyOff;
            else if (note > 0 && note < 97)
                cell.note = static_cast<std::uint8_t>(note + 12);
            cell.instrument = instrument == 0xFF ? 0 : instrument;
            ConvertXmEffect(cell, command, param);
            ConvertXmVolume(cell, volume);
        }
    }
}

void ConvertXmEnvelope(Envelope& envelope, const std::uint8_t* points, std::uint8_t count, std::uint8_t flags,
                       std::uint8_t sustain, std::uint8_t loopStart, std::uint8_t loopEnd)
{
    envelope.nodes.resize(std::min<std::uint8_t>(count, 12));
    for (std::size_t i = 0; i < envelope.nodes.size(); ++i) {
        envelope.nodes[i].tick = GetU16(points + i * 4);
        // The value is kept to its low byte here and limited to 64 later, as libopenmpt does.
        envelope.nodes[i].value = static_cast<std::uint8_t>(GetU16(points + i * 4 + 2));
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

void ReadXmSampleData(CModuleInput& in, Sample& sample, std::uint8_t flags, std::uint8_t reserved, std::uint32_t bytes)
{
    if (reserved == 0xAD && !(flags & 0x30))
        Fail("sample \"%s\" uses ModPlug ADPCM compression, which is not supported", sample.name.c_str());
    const std::size_t available = std::min<std::size_t>(bytes, in.Remaining());
    const std::uint8_t* stored = in.Current();
    in.Skip(available, "sample data");
    SampleFormat format;
    format.sixteenBit = (flags & 0x10) != 0;
    format.stereo = (flags & 0x20) != 0;
    format.coding = SampleCoding::Delta;
    if (sample.length > kMaxSampleLength)
        Fail("sample \"%s\" is longer than libopenmpt accepts", sample.name.c_str());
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
}

} // namespace

Module ReadXm(const std::uint8_t* data, std::size_t size)
{
    CModuleInput in(data, size);
    if (!in.CanRead(kXmHeaderSize) || std::memcmp(data, "Extended Module: ", 17) != 0)
        Fail("not an XM module");
    const std::uint8_t* header = data;
    const std::uint8_t* songName = header + 17;
    const std::uint8_t* trackerName = header + 38;
    const std::uint16_t version = GetU16(header + 58);
    const std::uint32_t headerSize = GetU32(header + 60);
    const std::uint16_t orderCount = GetU16(header + 64);
    const std::uint16_t channels = GetU16(header + 68);
    const std::uint16_t patternCount = GetU16(header + 70);
    const std::uint16_t instrumentCount = GetU16(header + 72);
    const std::uint16_t flags = GetU16(header + 74);
    const std::uint16_t speed = GetU16(header + 76);
    const std::uint16_t tempo = GetU16(header + 78);

    if (channels == 0 || channels > 64)
        Fail("XM channel count %u is outside 1...64", channels);
    if (version < 0x0104)
        Fail("XM version %x.%02x is not supported (1.04 is)", version >> 8, version & 0xFF);
    if (orderCount > 256)
        Fail("XM order list of %u entries is longer than 256", orderCount);
    if (speed > 255)
        Fail("XM speed %u does not fit an MO3 header", speed);
    if (patternCount > 256)
        Fail("the module has %u patterns, more than XM's 256", patternCount);

    Module module;
    module.type = ModuleType::Xm;
    module.channels = channels;
    module.name = SpacePadded(songName, 20);
    module.trackerName = SpacePadded(trackerName, 20);
    module.restartPosition = GetU16(header + 66);
    if (speed)
        module.speed = speed;
    // libopenmpt limits the tempo to the format's range for the original and the copy alike.
    if (tempo)
        module.tempo = tempo;
    module.linearSlides = (flags & 0x0001) != 0;
    module.extendedFilterRange = (flags & 0x1000) != 0;
    module.globalVolume = 128;
    module.playback.behaviours = DefaultXmPlaybackFlags();
    module.playback.mixLevels = 4;
    module.playback.samplePreAmp = 48;

    const bool nullInName = std::memchr(songName, 0, 20) != nullptr;
    unsigned guess = kGuessUnknown;
    if (std::memcmp(trackerName, "FastTracker v2.00   ", 20) == 0 && headerSize == 276) {
        guess = nullInName ? (kGuessFt2Clone | kGuessNewModPlug | kGuessEmptyOrders) : (kGuessFt2Generic | kGuessNewModPlug);
    } else if (std::memcmp(trackerName, "FastTracker v 2.00  ", 20) == 0) {
        guess = kGuessOldModPlug;
    } else {
        guess = kGuessUnknown | kGuessConfirmed;
        if (std::memcmp(trackerName, "OpenMPT ", 8) == 0) {
            Fail("XM files saved by OpenMPT are not supported");
        } else if (std::memcmp(trackerName, "MilkyTracker ", 12) == 0) {
            if (std::memcmp(trackerName + 12, "        ", 8) != 0)
                module.playback.mixLevels = 5;
        } else if (std::memcmp(trackerName, "Fasttracker II clone", 20) == 0) {
            guess = kGuessFt2Generic | kGuessConfirmed;
        } else if (std::memcmp(trackerName, "MadTracker 2.0\0", 15) == 0) {
            module.playback.behaviours[kFlagFt2PortaNoNote] = false;
            module.playback.behaviours[kFlagFt2Arpeggio] = false;
        } else if (std::memcmp(trackerName, "Skale Tracker\0", 14) == 0 || std::memcmp(trackerName, "Sk@le Tracker\0", 14) == 0) {
            module.playback.behaviours[kFlagFt2St3OffsetOutOfRange] = false;
            module.playback.behaviours[kFlagFt2Arpeggio] = false;
        } else if (std::memcmp(trackerName, "*Converted ", 11) == 0) {
            guess = kGuessDigiTrakker;
        }
    }
    if (module.extendedFilterRange && guess == (kGuessFt2Generic | kGuessNewModPlug))
        guess = kGuessFt2Clone | kGuessNewModPlug | kGuessConfirmed;

    in.Seek(kXmHeaderSize, "the order list");
    module.orders.resize(orderCount);
    in.Read(module.orders.data(), orderCount, "the order list");
    if (orderCount == 0 && !(guess & kGuessEmptyOrders))
        module.orders.assign(1, 0);

    in.Seek(static_cast<std::size_t>(headerSize) + 60, "the first pattern");
    ReadXmPatterns(in, module, patternCount);

    std::uint8_t sampleReserved = 0;
    int instrumentType = -1;
    const std::uint16_t instruments = std::min<std::uint16_t>(instrumentCount, 255);
    module.instruments.resize(instruments);
    for (Instrument& instrument : module.instruments) {
        const std::size_t start = in.Tell();
        std::uint32_t instrumentHeaderSize = in.U32("an instrument header");
        if (instrumentHeaderSize == 0)
            instrumentHeaderSize = kXmInstrumentHeaderSize;
        in.Seek(start, "an instrument header");
        // A short header reads as zeros past its end; a long one is skipped over.
        std::uint8_t h[kXmInstrumentHeaderSize] = {};
        const std::size_t copy = std::min<std::size_t>({instrumentHeaderSize, kXmInstrumentHeaderSize, in.Remaining()});
        in.Read(h, copy, "an instrument header");
        in.Seek(start + instrumentHeaderSize, "an instrument's samples");

        const std::uint32_t sizeField = GetU32(h);
        const std::uint8_t type = h[26];
        const std::uint16_t sampleCount = GetU16(h + 27);
        const std::uint32_t sampleHeaderSize = GetU32(h + 29);
        const std::uint8_t* ins = h + 33;
        if (guess == kGuessOldModPlug) {
            guess |= kGuessConfirmed;
            if (sizeField == 245)
                module.playback.lastSavedWith = 0x010000A5;
            else if (sizeField == 263)
                module.playback.lastSavedWith = 0x010000B3;
            else
                guess = kGuessUnknown | kGuessConfirmed;
        } else if (sampleCount == 0) {
            if (sizeField == 263 && sampleHeaderSize == 0 && (guess & kGuessNewModPlug))
                guess |= kGuessConfirmed;
            else if (sizeField != 29 && (guess & kGuessDigiTrakker))
                guess &= ~kGuessDigiTrakker;
            else if ((guess & (kGuessFt2Clone | kGuessFt2Generic)) && sizeField != 33)
                guess = kGuessUnknown;
        }

        instrument.name = SpacePadded(h + 4, 22);
        instrument.fadeOut = GetU16(ins + 206);
        ConvertXmEnvelope(instrument.volumeEnvelope, ins + 96, ins[192], ins[200], ins[194],
                          ins[195], ins[196]);
        ConvertXmEnvelope(instrument.panningEnvelope, ins + 144, ins[193], ins[201], ins[197], ins[198], ins[199]);
        instrument.vibratoType = ins[202];
        instrument.vibratoSweep = ins[203];
        instrument.vibratoDepth = ins[204];
        instrument.vibratoRate = ins[205];
        const std::uint8_t midiEnabled = ins[208];
        const std::uint8_t midiChannel = ins[209];
        const std::uint16_t midiProgram = GetU16(ins + 210);
        const std::uint8_t muteComputer = ins[214];
        if (midiEnabled) {
            instrument.midiChannel = static_cast<std::uint8_t>(std::clamp<int>(midiChannel + 1, 1, 16));
            instrument.midiProgram = static_cast<std::uint8_t>(std::min<std::uint16_t>(midiProgram, 127) + 1);
        }
        for (std::size_t i = 0; i < 120; ++i)
            instrument.noteMap[i] = static_cast<std::uint8_t>(i + 1);

        if (instrumentType == -1)
            instrumentType = type;
        else if (instrumentType != type && (guess & kGuessFt2Generic))
            guess = (guess & ~kGuessFt2Generic) | kGuessFt2Clone;

        if (sampleCount == 0)
            continue;
        if ((midiEnabled | midiChannel | midiProgram | muteComputer) != 0)
            guess &= ~(kGuessOldModPlug | kGuessNewModPlug);
        const std::size_t first = module.samples.size();
        if (first + sampleCount > kMaxSamples)
            Fail("the module has more than %u samples", kMaxSamples);
        for (std::size_t i = 0; i < 96; ++i) {
            const std::uint8_t slot = ins[i] < sampleCount ? ins[i] : 0;
            instrument.keyboard[i + 12] = static_cast<std::uint16_t>(first + slot + 1);
        }

        std::vector<std::uint8_t> sampleFlags(sampleCount), sampleReservedBytes(sampleCount);
        std::vector<std::uint32_t> sampleBytes(sampleCount);
        module.samples.resize(first + sampleCount);
        for (std::uint16_t s = 0; s < sampleCount; ++s) {
            std::uint8_t sh[kXmSampleHeaderSize];
            in.Read(sh, sizeof(sh), "a sample header");
            Sample& sample = module.samples[first + s];
            const std::uint32_t length = GetU32(sh);
            const std::uint32_t loopStart = GetU32(sh + 4);
            const std::uint32_t loopLength = GetU32(sh + 8);
            const std::uint8_t sampleFlagsByte = sh[14];
            sampleFlags[s] = sampleFlagsByte;
            sampleReservedBytes[s] = sh[17];
            sampleBytes[s] = length;
            sampleReserved |= sh[17];
            sample.volume = static_cast<std::uint16_t>(std::min(sh[12] * 4, 256));
            sample.finetune = static_cast<std::int8_t>(sh[13]);
            sample.setPanning = true;
            sample.panning = sh[15];
            sample.relativeTone = static_cast<std::int8_t>(sh[16]);
            sample.name = SpacePadded(sh + 18, 22);
            sample.length = length;
            sample.loopStart = loopStart;
            sample.loopEnd = loopStart + loopLength;
            for (int halve = 0; halve < ((sampleFlagsByte & 0x10) ? 1 : 0) + ((sampleFlagsByte & 0x20) ? 1 : 0); ++halve) {
                sample.length /= 2;
                sample.loopStart /= 2;
                sample.loopEnd /= 2;
            }
            if ((sampleFlagsByte & 0x03) && sample.loopEnd > sample.loopStart) {
                sample.loop = true;
                sample.pingPongLoop = (sampleFlagsByte & 0x02) != 0;
            }
            // The instrument's auto-vibrato applies to each of its samples.
            static constexpr std::uint8_t kXmToItVibrato[8] = {0, 2, 4, 1, 3, 0, 0, 0};
            sample.vibratoType = kXmToItVibrato[instrument.vibratoType & 7];
            sample.vibratoSweep = instrument.vibratoSweep;
            sample.vibratoDepth = instrument.vibratoDepth;
            sample.vibratoRate = instrument.vibratoRate;
            if ((sampleFlagsByte & 0x03) == 0x03 && (guess & kGuessNewModPlug))
                guess |= kGuessModPlug109;
        }
        for (std::uint16_t s = 0; s < sampleCount; ++s) {
            Sample& sample = module.samples[first + s];
            const bool adpcm = sampleReservedBytes[s] == 0xAD && !(sampleFlags[s] & 0x30);
            const std::uint32_t stored = adpcm ? 16 + (sampleBytes[s] + 1) / 2 : sampleBytes[s];
            ReadXmSampleData(in, sample, sampleFlags[s], sampleReservedBytes[s], stored);
            SanitizeSampleLoops(sample);
        }
    }

    if (sampleReserved == 0 && (guess & kGuessNewModPlug) && nullInName)
        guess |= kGuessConfirmed;

    if (in.CanRead(4) && std::memcmp(in.Current(), "text", 4) == 0) {
        in.Skip(4, "the song message");
        const std::uint32_t length = in.U32("the song message");
        if (!in.CanRead(length))
            Fail("the file ends inside the song message");
        module.message.assign(reinterpret_cast<const char*>(in.Current()), length);
        in.Skip(length, "the song message");
        guess |= kGuessConfirmed;
    }
    static constexpr const char* kExtensions[] = {"MIDI", "PNAM", "CNAM", "XTPM", "STPM", "CHFX"};
    if (in.CanRead(4)) {
        for (const char* magic : kExtensions) {
            if (std::memcmp(in.Current(), magic, 4) == 0)
                Fail("the module carries ModPlug/OpenMPT extension data (%s), which is not supported", magic);
        }
        if (in.Current()[0] == 'F' && in.Current()[1] == 'X' && in.CanRead(8))
            Fail("the module carries mix plugins, which MO3 copies cannot play");
    }

    if (guess & kGuessConfirmed) {
        if (guess & kGuessModPlug109)
            module.playback.lastSavedWith = 0x01090000;
        else if (guess & kGuessNewModPlug)
            module.playback.lastSavedWith = 0x01160000;
    }
    if (module.playback.lastSavedWith && !(guess & kGuessOpenMpt)) {
        module.playback.mixLevels = 0;
        module.playback.behaviours.assign(kPlaybackFlagCount, false);
    }
    if (guess & kGuessFt2Generic) {
        module.playback.mixLevels = 5;
        module.playback.clearZxxMacros = true;
        module.playback.behaviours[kFlagFt2VolumeRamping] = true;
    }
    // Files of old ModPlug versions lose "+++" and "---" entries on loading.
    if (module.playback.lastSavedWith && module.playback.lastSavedWith < 0x01220202) {
        if (module.patterns.size() <= 0xFE)
            std::erase(module.orders, static_cast<std::uint8_t>(0xFE));
        if (module.patterns.size() <= 0xFF && std::find(module.orders.begin(), module.orders.end(), 0xFF) != module.orders.end())
            Fail("the order list holds an end marker that an MO3 copy of an XM cannot express");
    }
    // Periods are computed from finetune and transpose, never in Hertz, for XM.
    module.playback.behaviours[kFlagPeriodsAreHertz] = false;
    return module;
}

} // namespace mo3
