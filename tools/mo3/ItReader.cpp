// Reader of Impulse Tracker IT modules into mo3::Module, following libopenmpt's IT loader.
#include "tools/mo3/EnvelopeCleanup.h"
#include "tools/mo3/ModuleInput.h"
#include "tools/mo3/ModuleReader.h"
#include "tools/mo3/PlaybackFlags.h"
#include "tools/mo3/SampleData.h"

#include <algorithm>
#include <cstring>

namespace mo3 {

namespace {

constexpr std::size_t kItHeaderSize = 0xC0;
constexpr std::size_t kItInstrumentSize = 554;
constexpr std::size_t kItSampleHeaderSize = 80;
constexpr std::size_t kMidiConfigSize = 4896;
constexpr std::uint32_t kMaxPatternRows = 1024;
constexpr std::uint16_t kMaxPatterns = 200;
constexpr std::uint32_t kMaxSampleLength = 0x10000000;

std::string SpacePadded(const std::uint8_t* text, std::size_t length)
{
    std::string result(reinterpret_cast<const char*>(text), length);
    result.resize(result.find('\0') == std::string::npos ? length : result.find('\0'));
    while (!result.empty() && result.back() == ' ')
        result.pop_back();
    return result;
}

void ConvertItEffect(Cell& cell, std::uint8_t command, std::uint8_t param)
{
    cell.param = param;
    switch (command | 0x40) {
    case '@': cell.command = param ? kFxDummy : kFxNone; break;
    case 'A': cell.command = kFxSpeed; break;
    case 'B': cell.command = kFxPositionJump; break;
    case 'C': cell.command = kFxPatternBreak; break;
    case 'D': cell.command = kFxVolumeSlide; break;
    case 'E': cell.command = kFxPortaDown; break;
    case 'F': cell.command = kFxPortaUp; break;
    case 'G': cell.command = kFxTonePorta; break;
    case 'H': cell.command = kFxVibrato; break;
    case 'I': cell.command = kFxTremor; break;
    case 'J': cell.command = kFxArpeggio; break;
    case 'K': cell.command = kFxVibratoVol; break;
    case 'L': cell.command = kFxTonePortaVol; break;
    case 'M': cell.command = kFxChannelVolume; break;
    case 'N': cell.command = kFxChannelVolSlide; break;
    case 'O': cell.command = kFxOffset; break;
    case 'P': cell.command = kFxPanningSlide; break;
    case 'Q': cell.command = kFxRetrig; break;
    case 'R': cell.command = kFxTremolo; break;
    case 'S': cell.command = kFxS3mCmdEx; break;
    case 'T': cell.command = kFxTempo; break;
    case 'U': cell.command = kFxFineVibrato; break;
    case 'V': cell.command = kFxGlobalVolume; break;
    case 'W': cell.command = kFxGlobalVolSlide; break;
    case 'X': cell.command = kFxPanning8; break;
    case 'Y': cell.command = kFxPanbrello; break;
    case 'Z': cell.command = kFxMidi; break;
    case '\\': cell.command = kFxSmoothMidi; break;
    case ']': cell.command = kFxDelayCut; break;
    case '[': cell.command = kFxXParam; break;
    case '^': cell.command = kFxFinetune; break;
    case '_': cell.command = kFxFinetuneSmooth; break;
    case '1' + 0x41: cell.command = kFxKeyOff; break;
    case '2' + 0x41: cell.command = kFxSetEnvPosition; break;
    default: cell.command = kFxNone; break;
    }
}

void ConvertItVolume(Cell& cell, std::uint8_t vol, std::uint32_t lastSavedWith)
{
    if (vol <= 64) {
        cell.volumeCommand = kVolVolume;
        cell.volume = vol;
    } else if (vol >= 128 && vol <= 192) {
        cell.volumeCommand = kVolPanning;
        cell.volume = static_cast<std::uint8_t>(vol - 128);
    } else if (vol < 75) {
        cell.volumeCommand = kVolFineUp;
        cell.volume = static_cast<std::uint8_t>(vol - 65);
    } else if (vol < 85) {
        cell.volumeCommand = kVolFineDown;
        cell.volume = static_cast<std::uint8_t>(vol - 75);
    } else if (vol < 95) {
        cell.volumeCommand = kVolSlideUp;
        cell.volume = static_cast<std::uint8_t>(vol - 85);
    } else if (vol < 105) {
        cell.volumeCommand = kVolSlideDown;
        cell.volume = static_cast<std::uint8_t>(vol - 95);
    } else if (vol < 115) {
        cell.volumeCommand = kVolPortaDown;
        cell.volume = static_cast<std::uint8_t>(vol - 105);
    } else if (vol < 125) {
        cell.volumeCommand = kVolPortaUp;
        cell.volume = static_cast<std::uint8_t>(vol - 115);
    } else if (vol >= 193 && vol <= 202) {
        cell.volumeCommand = kVolTonePorta;
        cell.volume = static_cast<std::uint8_t>(vol - 193);
    } else if (vol >= 203 && vol <= 212) {
        cell.volumeCommand = kVolVibratoDepth;
        cell.volume = static_cast<std::uint8_t>(vol - 203);
        // Old ModPlug versions saved vibrato speed here.
        if (cell.volume && lastSavedWith && lastSavedWith <= 0x01170254)
            cell.volumeCommand = kVolVibratoSpeed;
    } else if (vol >= 223 && vol <= 232) {
        cell.volumeCommand = kVolOffset;
        cell.volume = static_cast<std::uint8_t>(vol - 223);
    }
}

void ConvertItEnvelope(Envelope& envelope, const std::uint8_t* e, int offset)
{
    constexpr std::uint8_t kMaxNodes = 25;
    envelope.enabled = (e[0] & 0x01) != 0;
    envelope.loop = (e[0] & 0x02) != 0;
    envelope.sustain = (e[0] & 0x04) != 0;
    envelope.carry = (e[0] & 0x08) != 0;
    envelope.nodes.resize(std::min(e[1], kMaxNodes));
    envelope.loopStart = std::min(e[2], kMaxNodes);
    envelope.loopEnd = std::clamp(e[3], envelope.loopStart, kMaxNodes);
    envelope.sustainStart = std::min(e[4], kMaxNodes);
    envelope.sustainEnd = std::clamp(e[5], envelope.sustainStart, kMaxNodes);
    for (std::size_t i = 0; i < envelope.nodes.size(); ++i) {
        const int value = static_cast<std::int8_t>(e[6 + i * 3]) + offset;
        envelope.nodes[i].value = static_cast<std::uint8_t>(std::clamp(static_cast<int>(static_cast<std::int8_t>(value)), 0, 64));
        envelope.nodes[i].tick = GetU16(e + 7 + i * 3);
    }
    RepairEnvelopeTicks(envelope);
    SanitizeEnvelope(envelope);
}

void ConvertItInstrument(Instrument& instrument, const std::uint8_t* h)
{
    for (std::size_t i = 0; i < 120; ++i)
        instrument.noteMap[i] = static_cast<std::uint8_t>(i + 1);
    if (std::memcmp(h, "IMPI", 4) != 0)
        return; // libopenmpt keeps a blank instrument
    instrument.filename = SpacePadded(h + 4, 12);
    instrument.name = SpacePadded(h + 32, 26);
    instrument.fadeOut = static_cast<std::uint32_t>(GetU16(h + 20)) << 5;
    instrument.globalVolume = static_cast<std::uint8_t>(std::min(h[24] / 2, 64));
    instrument.panning = static_cast<std::uint16_t>((h[25] & 0x7F) * 4);
    if (instrument.panning > 256)
        instrument.panning = 128;
    instrument.setPanning = !(h[25] & 0x80);
    instrument.volumeSwing = std::min<std::uint8_t>(h[26], 100);
    instrument.panningSwing = std::min<std::uint8_t>(h[27], 64);
    instrument.newNoteAction = h[17];
    instrument.duplicateCheck = h[18];
    instrument.duplicateAction = h[19];
    instrument.pitchPanSeparation = static_cast<std::int8_t>(h[22]);
    instrument.pitchPanCentre = h[23];
    instrument.cutoff = h[58];
    instrument.resonance = h[59];
    instrument.midiChannel = h[60];
    if (instrument.midiChannel >= 128) {
        instrument.mixPlugin = static_cast<std::uint8_t>(instrument.midiChannel - 128);
        instrument.midiChannel = 0;
    }
    if (h[61] < 128)
        instrument.midiProgram = static_cast<std::uint8_t>(h[61] + 1);
    for (std::size_t i = 0; i < 120; ++i) {
        const std::uint8_t note = h[64 + i * 2];
        instrument.keyboard[i] = h[65 + i * 2];
        instrument.noteMap[i] = note < 120 ? static_cast<std::uint8_t>(note + 1) : static_cast<std::uint8_t>(i + 1);
    }
    ConvertItEnvelope(instrument.volumeEnvelope, h + 304, 0);
    ConvertItEnvelope(instrument.panningEnvelope, h + 386, 32);
    ConvertItEnvelope(instrument.pitchEnvelope, h + 468, 32);
    instrument.pitchEnvelope.filter = (h[468] & 0x80) != 0;
    // libopenmpt's later clean-up.
    instrument.fadeOut = std::min<std::uint32_t>(instrument.fadeOut, 65536);
    instrument.panningSwing = std::min<std::uint8_t>(instrument.panningSwing, 64);
    instrument.pitchPanSeparation = std::clamp<std::int8_t>(instrument.pitchPanSeparation, -32, 32);
    if (instrument.newNoteAction > 3)
        instrument.newNoteAction = 0;
    if (instrument.duplicateCheck > 4)
        instrument.duplicateCheck = 0;
    if (instrument.duplicateAction > 2)
        instrument.duplicateAction = 0;
    for (std::uint8_t& note : instrument.noteMap) {
        if (note < 1 || note > 120)
            note = static_cast<std::uint8_t>(&note - instrument.noteMap.data() + 1);
    }
}

void ReadItSample(CModuleInput& in, Sample& sample, const std::uint8_t* h, std::uint16_t trackerVersion, std::size_t& lastEnd)
{
    if (std::memcmp(h, "IMPS", 4) != 0)
        return; // libopenmpt keeps an empty sample
    const std::uint8_t flags = h[18];
    const std::uint8_t convert = h[46];
    sample.filename = SpacePadded(h + 4, 12);
    sample.name = SpacePadded(h + 20, 26);
    sample.volume = static_cast<std::uint16_t>(std::min(h[19] * 4, 256));
    sample.globalVolume = std::min<std::uint8_t>(h[17], 64);
    sample.panning = static_cast<std::uint16_t>(std::min((h[47] & 0x7F) * 4, 256));
    sample.setPanning = (h[47] & 0x80) != 0;
    sample.loop = (flags & 0x10) != 0;
    sample.sustainLoop = (flags & 0x20) != 0;
    sample.pingPongLoop = (flags & 0x40) != 0;
    sample.pingPongSustain = (flags & 0x80) != 0;
    sample.c5Speed = GetU32(h + 60);
    if (!sample.c5Speed)
        sample.c5Speed = 8363;
    if (sample.c5Speed < 256)
        sample.c5Speed = 256;
    sample.length = GetU32(h + 48);
    sample.loopStart = GetU32(h + 52);
    sample.loopEnd = GetU32(h + 56);
    sample.sustainStart = GetU32(h + 64);
    sample.sustainEnd = GetU32(h + 68);
    sample.vibratoRate = h[76];
    sample.vibratoDepth = h[77] & 0x7F;
    sample.vibratoSweep = h[78];
    sample.vibratoType = h[79] & 7;
    if (sample.vibratoType > 4)
        sample.vibratoType = 0;
    if (convert == 0x40 || convert == 0x80)
        Fail("sample \"%s\" is an OPL or external sample, which is not supported", sample.name.c_str());
    if (flags & 0x08)
        Fail("sample \"%s\" uses IT sample compression, which is not supported", sample.name.c_str());
    if (!(flags & 0x02) && convert == 0xFF)
        Fail("sample \"%s\" uses ModPlug ADPCM compression, which is not supported", sample.name.c_str());
    if ((convert & 0x08) && (flags & 0x02))
        Fail("sample \"%s\" uses PTM delta coding, which is not supported", sample.name.c_str());
    if (sample.length > kMaxSampleLength)
        Fail("sample \"%s\" is longer than libopenmpt accepts", sample.name.c_str());

    SampleFormat format;
    format.sixteenBit = (flags & 0x02) != 0;
    format.stereo = (flags & 0x04) && trackerVersion >= 0x0214;
    format.bigEndian = (convert & 0x02) != 0;
    format.coding = (convert & 0x04) ? SampleCoding::Delta : (convert & 0x01) ? SampleCoding::Signed : SampleCoding::Unsigned;
    if (format.coding == SampleCoding::Delta && !(convert & 0x01))
        Fail("sample \"%s\" uses unsigned delta coding, which is not supported", sample.name.c_str());

    const std::uint32_t pointer = GetU32(h + 72);
    if (pointer > in.Size()) {
        // libopenmpt keeps such a sample without data, which it then empties.
        sample.data.clear();
        sample.length = 0;
        SanitizeSampleLoops(sample);
        return;
    }
    in.Seek(pointer, "sample data");
    const std::size_t needed = StoredSampleBytes(format, sample.length);
    const std::size_t available = std::min(needed, in.Remaining());
    if (available < needed) {
        if (format.stereo)
            Fail("the file ends inside the data of stereo sample \"%s\"", sample.name.c_str());
        if (sample.length > 0x40000) {
            const std::size_t bytesPerFrame = format.sixteenBit ? 2 : 1;
            sample.length = static_cast<std::uint32_t>((available + bytesPerFrame - 1) / bytesPerFrame);
        }
    }
    DecodeSample(sample, format, in.Current(), available);
    in.Skip(available, "sample data");
    lastEnd = std::max(lastEnd, in.Tell());
    SanitizeSampleLoops(sample);
}

} // namespace

Module ReadIt(const std::uint8_t* data, std::size_t size)
{
    CModuleInput in(data, size);
    if (!in.CanRead(kItHeaderSize) || std::memcmp(data, "IMPM", 4) != 0)
        Fail("not an IT module");
    const std::uint8_t* h = data;
    const std::uint16_t orderCount = GetU16(h + 0x20);
    const std::uint16_t instrumentCount = GetU16(h + 0x22);
    const std::uint16_t sampleCount = GetU16(h + 0x24);
    const std::uint16_t patternCount = GetU16(h + 0x26);
    const std::uint16_t cwtv = GetU16(h + 0x28);
    const std::uint16_t cmwt = GetU16(h + 0x2A);
    const std::uint16_t flags = GetU16(h + 0x2C);
    const std::uint16_t special = GetU16(h + 0x2E);
    const std::uint32_t reserved = GetU32(h + 0x3C);
    const std::uint8_t* channelPan = h + 0x40;
    const std::uint8_t* channelVolume = h + 0x80;

    Module module;
    module.type = ModuleType::It;
    module.trackerVersion = cwtv;
    module.formatVersion = cmwt;
    module.playback.behaviours = DefaultItPlaybackFlags();
    module.playback.mixLevels = 4;

    if (cwtv > 0x888 && cwtv <= 0xFFF)
        Fail("OpenMPT MPTM files are not supported");
    if ((cwtv >> 12) == 1)
        Fail("IT files saved by Schism Tracker are not supported");
    bool modPlugMade = false;
    if ((cwtv & 0xF000) == 0x5000) {
        std::uint32_t version = static_cast<std::uint32_t>(cwtv & 0x0FFF) << 16;
        if (std::memcmp(h + 0x3C, "OMPT", 4) == 0)
            modPlugMade = true;
        else if (version >= 0x01290000)
            version |= reserved & 0xFFFF;
        module.playback.lastSavedWith = version;
    } else if (cmwt == 0x888 || cwtv == 0x888) {
        Fail("IT files saved by OpenMPT 1.17 are not supported");
    } else if (cwtv == 0x0217 && cmwt == 0x0200 && reserved == 0) {
        module.playback.lastSavedWith = std::memchr(channelPan, 0xFF, 64) ? 0x01160000 : 0x01170000;
        modPlugMade = true;
    } else if (cwtv == 0x0214 && cmwt == 0x0202 && reserved == 0) {
        module.playback.lastSavedWith = 0x01090000;
        modPlugMade = true;
    } else if (cwtv == 0x0300 && cmwt == 0x0300 && reserved == 0 && orderCount == 256 && h[0x34] == 128 && h[0x35] == 0) {
        module.playback.lastSavedWith = 0x01170220;
        modPlugMade = true;
    }
    if (cmwt < 0x0200 && (flags & 0x04) && instrumentCount)
        Fail("IT 1.x instruments are not supported");
    if (patternCount > kMaxPatterns)
        Fail("the module has %u patterns, more than the %u libopenmpt reads", patternCount, kMaxPatterns);

    module.linearSlides = (flags & 0x08) != 0;
    module.itOldEffects = (flags & 0x10) != 0;
    module.itCompatibleGxx = (flags & 0x20) != 0;
    module.extendedFilterRange = (flags & 0x1000) != 0;
    module.instrumentMode = (flags & 0x04) != 0;
    module.name = SpacePadded(h + 4, 26);
    module.globalVolume = std::min<std::uint8_t>(h[0x30], 128);
    if (h[0x32])
        module.speed = h[0x32];
    module.tempo = std::max<std::uint8_t>(31, h[0x33]);
    module.playback.samplePreAmp = std::min<std::uint8_t>(h[0x31], 128);
    for (std::size_t i = 0; i < 64; ++i) {
        module.channelVolume[i] = 64;
        module.channelPanning[i] = 128;
        if (channelPan[i] == 0xFF)
            continue;
        module.channelVolume[i] = std::min<std::uint8_t>(channelVolume[i], 64);
        const std::uint8_t pan = channelPan[i] & 0x7F;
        if (pan <= 64)
            module.channelPanning[i] = static_cast<std::uint16_t>(pan * 4);
        module.channelSurround[i] = pan == 100;
    }

    in.Seek(kItHeaderSize, "the order list");
    module.orders.resize(orderCount);
    in.Read(module.orders.data(), orderCount, "the order list");
    std::vector<std::uint32_t> instrumentOffsets(instrumentCount), sampleOffsets(sampleCount), patternOffsets(patternCount);
    for (auto& offset : instrumentOffsets)
        offset = in.U32("the instrument offsets");
    for (auto& offset : sampleOffsets)
        offset = in.U32("the sample offsets");
    for (auto& offset : patternOffsets)
        offset = in.U32("the pattern offsets");

    std::uint32_t firstPointer = 0xFFFFFFFF;
    for (const auto* list : {&instrumentOffsets, &sampleOffsets, &patternOffsets}) {
        for (std::uint32_t offset : *list) {
            if (offset > 0 && offset < firstPointer)
                firstPointer = offset;
        }
    }
    if (special & 0x01)
        firstPointer = std::min(firstPointer, GetU32(h + 0x38));

    const bool possiblyUnmo3 = cmwt == 0x0214 && (cwtv == 0x0214 || cwtv == 0) && h[0x1E] == 0 && h[0x1F] == 0 && h[0x35] == 0 &&
                               reserved == 0 && (flags & 0xC0) == 0;
    if (possiblyUnmo3 && instrumentCount == 0 && sampleCount > 0 && in.Tell() + 4 * sampleCount + 2 <= firstPointer) {
        // Old UNMO3 reserved room for instrument offsets even in sample mode.
        const std::size_t start = in.Tell();
        bool padding = true;
        for (std::uint16_t i = 0; i < sampleCount && padding; ++i) {
            if (in.U32("the instrument offsets") != 0)
                padding = false;
        }
        if (!padding)
            in.Seek(start, "the instrument offsets");
    }
    if (special & 0x02) {
        const std::size_t start = in.Tell();
        const std::uint16_t entries = in.U16("the edit history");
        if (in.CanRead(entries * 8u) && in.Tell() + entries * 8u <= firstPointer)
            in.Skip(entries * 8u, "the edit history");
        else
            in.Seek(start, "the edit history");
    } else if (possiblyUnmo3 && special <= 1) {
        const std::size_t start = in.Tell();
        if (in.CanRead(2) && in.U16("the edit history") != 0)
            in.Seek(start, "the edit history");
    }

    if (((flags & 0x80) || (special & 0x08)) && in.CanRead(kMidiConfigSize)) {
        module.midiConfig.resize(kMidiConfigSize);
        in.Read(module.midiConfig.data(), kMidiConfigSize, "the MIDI macro configuration");
    }
    if (cwtv < 0x0214)
        module.playback.clearZxxMacros = true;

    if (in.CanRead(4) && std::memcmp(in.Current(), "PNAM", 4) == 0) {
        in.Skip(4, "pattern names");
        in.Skip(in.U32("pattern names"), "pattern names");
    }
    module.channels = 1;
    if (in.CanRead(4) && std::memcmp(in.Current(), "CNAM", 4) == 0) {
        in.Skip(4, "channel names");
        const std::uint32_t length = in.U32("channel names");
        module.channels = static_cast<std::uint16_t>(std::min<std::uint32_t>(127, std::min<std::size_t>(length, in.Remaining()) / 20));
        in.Skip(std::min<std::size_t>(length, in.Remaining()), "channel names");
    }
    if (in.CanRead(4) && ((in.Current()[0] == 'F' && in.Current()[1] == 'X') || std::memcmp(in.Current(), "CHFX", 4) == 0) &&
        in.Tell() < firstPointer)
        Fail("the module carries mix plugins, which MO3 copies cannot play");

    if ((special & 0x01) && GetU16(h + 0x36) > 0 && GetU32(h + 0x38) <= size) {
        const std::size_t offset = GetU32(h + 0x38);
        const std::size_t length = std::min<std::size_t>(GetU16(h + 0x36), size - offset);
        module.message.assign(reinterpret_cast<const char*>(data + offset), length);
        module.message.resize(module.message.find('\0') == std::string::npos ? length : module.message.find('\0'));
    }

    if (module.instrumentMode) {
        module.instruments.resize(std::min<std::uint16_t>(instrumentCount, 255));
        for (std::size_t i = 0; i < module.instruments.size(); ++i) {
            if (instrumentOffsets[i] == 0 || !in.CanRead(0) || instrumentOffsets[i] + kItInstrumentSize > size)
                Fail("instrument %zu is missing or cut off", i + 1);
            in.Seek(instrumentOffsets[i], "an instrument");
            std::uint8_t header[kItInstrumentSize];
            in.Read(header, sizeof(header), "an instrument");
            ConvertItInstrument(module.instruments[i], header);
            if (in.CanRead(4) && std::memcmp(in.Current(), "MSNI", 4) == 0)
                Fail("instrument %zu carries old OpenMPT extension data, which is not supported", i + 1);
        }
    }

    std::size_t lastEnd = sampleCount ? sampleOffsets[sampleCount - 1] + kItSampleHeaderSize : 0;
    module.samples.resize(std::min<std::uint16_t>(sampleCount, 3999));
    for (std::size_t i = 0; i < module.samples.size(); ++i) {
        if (sampleOffsets[i] == 0 || sampleOffsets[i] + kItSampleHeaderSize > size)
            continue;
        in.Seek(sampleOffsets[i], "a sample header");
        std::uint8_t header[kItSampleHeaderSize];
        in.Read(header, sizeof(header), "a sample header");
        ReadItSample(in, module.samples[i], header, cwtv, lastEnd);
    }

    // libopenmpt counts the channels that the patterns use.
    struct RawPattern {
        bool present = false;
        std::uint32_t rows = 64;
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
    };
    std::vector<RawPattern> raw(patternCount);
    for (std::size_t p = 0; p < patternCount; ++p) {
        if (patternOffsets[p] == 0)
            continue;
        raw[p].present = true;
        if (patternOffsets[p] + 8u > size) {
            raw[p].rows = 0; // libopenmpt fails to create it
            continue;
        }
        in.Seek(patternOffsets[p], "a pattern");
        const std::uint16_t length = in.U16("a pattern header");
        raw[p].rows = in.U16("a pattern header");
        in.Skip(4, "a pattern header");
        raw[p].data = in.Current();
        raw[p].size = std::min<std::size_t>(length, in.Remaining());
        in.Skip(raw[p].size, "a pattern");
        if (raw[p].rows >= 1 && raw[p].rows <= kMaxPatternRows)
            lastEnd = std::max(lastEnd, in.Tell());
        std::uint8_t mask[128] = {};
        std::size_t pos = 0;
        std::uint32_t row = 0;
        if (raw[p].rows < 1 || raw[p].rows > kMaxPatternRows)
            continue;
        while (row < raw[p].rows && pos < raw[p].size) {
            const std::uint8_t b = raw[p].data[pos++];
            if (!b) {
                ++row;
                continue;
            }
            std::size_t channel = b & 0x7F;
            if (channel)
                --channel;
            if ((b & 0x80) && pos < raw[p].size)
                mask[channel] = raw[p].data[pos++];
            else if (b & 0x80)
                break;
            if ((mask[channel] & 0x0F) && channel >= module.channels && channel < 127)
                module.channels = static_cast<std::uint16_t>(channel + 1);
            pos += ((mask[channel] & 1) ? 1 : 0) + ((mask[channel] & 2) ? 1 : 0) + ((mask[channel] & 4) ? 1 : 0) +
                   ((mask[channel] & 8) ? 2 : 0);
        }
    }
    if (module.channels > 64)
        Fail("the module uses %u channels; MO3 copies carry at most 64", module.channels);
    for (std::size_t i = 0; i < module.channels; ++i) {
        if (channelPan[i] != 0xFF && (channelPan[i] & 0x80))
            Fail("channel %zu is muted, which an MO3 copy cannot express", i + 1);
    }

    if (lastEnd + 4 <= size && (std::memcmp(data + lastEnd, "XTPM", 4) == 0 || std::memcmp(data + lastEnd, "STPM", 4) == 0))
        Fail("the module carries OpenMPT extension data, which is not supported");
    if (modPlugMade) {
        module.playback.behaviours.assign(kPlaybackFlagCount, false);
        module.playback.mixLevels = 0;
    }

    module.patterns.resize(patternCount);
    for (std::size_t p = 0; p < patternCount; ++p) {
        Pattern& pattern = module.patterns[p];
        pattern.rows = raw[p].rows;
        if (!raw[p].present || pattern.rows < 1 || pattern.rows > kMaxPatternRows) {
            if (raw[p].present)
                pattern.rows = 0;
            pattern.cells.assign(static_cast<std::size_t>(pattern.rows) * module.channels, Cell{});
            continue;
        }
        pattern.cells.assign(static_cast<std::size_t>(pattern.rows) * module.channels, Cell{});
        std::uint8_t mask[128] = {};
        Cell last[128] = {};
        const std::uint8_t* d = raw[p].data;
        const std::size_t n = raw[p].size;
        std::size_t pos = 0;
        auto next = [&]() -> std::uint8_t { return pos < n ? d[pos++] : 0; };
        std::uint32_t row = 0;
        while (row < pattern.rows && pos < n) {
            const std::uint8_t b = d[pos++];
            if (!b) {
                ++row;
                continue;
            }
            std::size_t channel = b & 0x7F;
            if (channel)
                --channel;
            if (b & 0x80)
                mask[channel] = next();
            Cell dummy;
            Cell& cell = channel < module.channels ? pattern.cells[row * module.channels + channel] : dummy;
            const std::uint8_t m = mask[channel];
            if (m & 0x10)
                cell.note = last[channel].note;
            if (m & 0x20)
                cell.instrument = last[channel].instrument;
            if (m & 0x40) {
                cell.volumeCommand = last[channel].volumeCommand;
                cell.volume = last[channel].volume;
            }
            if (m & 0x80) {
                cell.command = last[channel].command;
                cell.param = last[channel].param;
            }
            if (m & 0x01) {
                std::uint8_t note = next();
                if (note < 0x80)
                    note = static_cast<std::uint8_t>(note + 1);
                if (note > kNoteMax && note < 0xFD)
                    note = kNoteFade;
                else if (note == 0xFD)
                    note = kNoteNone;
                cell.note = last[channel].note = note;
            }
            if (m & 0x02)
                cell.instrument = last[channel].instrument = next();
            if (m & 0x04) {
                ConvertItVolume(cell, next(), module.playback.lastSavedWith);
                last[channel].volumeCommand = cell.volumeCommand;
                last[channel].volume = cell.volume;
            }
            if (m & 0x08) {
                const std::uint8_t command = next();
                const std::uint8_t param = next();
                ConvertItEffect(cell, command, param);
                last[channel].command = cell.command;
                last[channel].param = cell.param;
            }
        }
    }

    // Trackers recognised only after the patterns were read.
    if (!module.playback.lastSavedWith && (cwtv >> 12) == 0) {
        if (cwtv == 0x0214 && cmwt == 0x0200 && h[0x1E] == 0 && h[0x1F] == 0 && reserved == 0 &&
            !(flags == 9 && special == 0 && instrumentCount == 0 && patternCount + 1 == orderCount)) {
            module.playback.lastSavedWith = 0x010000A5;
        } else if (cwtv == 0x0214 && cmwt == 0x0214 && std::memcmp(h + 0x3C, "CHBI", 4) == 0) {
            module.playback.behaviours[kFlagItShortSampleRetrig] = false;
        }
    }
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
