// IT instrument and sample headers (and sample data) in libopenmpt's terms.
#include "tools/mo3/ItInstruments.h"

#include "tools/mo3/EnvelopeCleanup.h"
#include "tools/mo3/ItSampleDecompressor.h"
#include "tools/mo3/SampleData.h"

#include <algorithm>
#include <cstring>

namespace mo3 {

namespace {

// Turns the raw header bytes of IT instruments and samples into Instrument and Sample objects, and
// decodes the sample data. Instruments come from the header alone: the fields are read in file
// order, so skipped bytes must still be stepped over, and the result then passes through shared
// limits. A sample header also gives flags, a conversion byte and a data pointer; these choose a
// storage kind, which decides how many frames are kept and which decoder runs. The caller's
// lastEnd grows with the sample data consumed, and ReadItExtensions later looks for its blocks
// from that mark.
constexpr std::uint32_t kMaxSampleLength = 0x10000000;
constexpr std::uint8_t kMaxEnvelopeNodes = 25;

// Consumes the four bytes whether or not they match. The buffer has no terminating NUL, hence
// memcmp.
bool ReadId(CByteReader& in, const char* id)
{
    char text[4];
    in.Bytes(text, sizeof(text));
    return std::memcmp(text, id, sizeof(text)) == 0;
}

// Returns the envelope's flag byte. `offset` moves the stored values into 0...64.
std::uint8_t ReadItEnvelope(CByteReader& in, Envelope& envelope, int offset)
{
    const std::uint8_t flags = in.U8();
    envelope.enabled = (flags & 0x01) != 0;
    envelope.loop = (flags & 0x02) != 0;
    envelope.sustain = (flags & 0x04) != 0;
    envelope.carry = (flags & 0x08) != 0;
    envelope.nodes.resize(std::min(in.U8(), kMaxEnvelopeNodes));
    envelope.loopStart = std::min(in.U8(), kMaxEnvelopeNodes);
    // The start must be limited first: std::clamp needs its lower bound to be no higher than its
    // upper one. A stored loop of 30 to 10 becomes 25 to 25.
    envelope.loopEnd = std::clamp(in.U8(), envelope.loopStart, kMaxEnvelopeNodes);
    envelope.sustainStart = std::min(in.U8(), kMaxEnvelopeNodes);
    envelope.sustainEnd = std::clamp(in.U8(), envelope.sustainStart, kMaxEnvelopeNodes);
    // Runs over all 25 stored slots even when fewer nodes are in use, so that the reader ends up
    // at the next envelope: 6 + 25 * 3 + 1 = 82 bytes each.
    for (std::size_t i = 0; i < kMaxEnvelopeNodes; ++i) {
        const int value = static_cast<std::int8_t>(in.U8()) + offset;
        const std::uint16_t tick = in.U16();
        if (i < envelope.nodes.size()) {
            // The sum is cut back to a signed byte before clamping, so large values wrap instead
            // of saturating. With offset 32, a stored 32 gives 64, but 100 gives 132, which wraps
            // to -124 and ends as 0.
            envelope.nodes[i].value = static_cast<std::uint8_t>(std::clamp(static_cast<int>(static_cast<std::int8_t>(value)), 0, 64));
            envelope.nodes[i].tick = tick;
        }
    }
    in.Advance(1);
    RepairEnvelopeTicks(envelope);
    SanitizeEnvelope(envelope);
    return flags;
}

// libopenmpt's clean-up after loading.
void LimitItInstrument(Instrument& instrument)
{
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
        // Notes are 1-based, 1 to 120. An entry outside that range falls back to its own key,
        // found from its position in the array: entry 60 becomes 61.
        if (note < 1 || note > 120)
            note = static_cast<std::uint8_t>(&note - instrument.noteMap.data() + 1);
    }
}

// How a sample's data is stored, from its flags and conversion byte, as libopenmpt
// interprets them.
struct ItSampleStorage {
    enum Kind { Pcm, Compressed, Adpcm } kind = Pcm;
    SampleFormat format;
    bool it215 = false;
    // Codings libopenmpt has no decoder for in this layout: it keeps the sample silent.
    bool silent = false;
};

// Depends on sample.name and sample.length being filled in already. The tests run from most to
// least specific, because the conversion byte's bits mean different things for each kind.
ItSampleStorage ItStorageOf(const Sample& sample, std::uint8_t flags, std::uint8_t convert, std::uint16_t trackerVersion)
{
    if (convert == 0x40 || convert == 0x80)
        Fail("sample \"%s\" is an OPL or external sample, which is not supported", sample.name.c_str());
    if (sample.length > kMaxSampleLength)
        Fail("sample \"%s\" is longer than libopenmpt accepts", sample.name.c_str());
    ItSampleStorage storage;
    SampleFormat& format = storage.format;
    format.sixteenBit = (flags & 0x02) != 0;
    // Old Impulse Tracker versions left the stereo flag set by mistake.
    format.stereo = (flags & 0x04) && trackerVersion >= 0x0214;
    // The compression flag outranks the conversion byte, whose 0x04 bit here picks the IT 2.15
    // variant rather than delta coding.
    if (flags & 0x08) {
        storage.kind = ItSampleStorage::Compressed;
        storage.it215 = (convert & 0x04) != 0;
        return storage;
    }
    // Must come before the single-bit tests, since 0xFF has every bit set. A 16-bit sample with
    // 0xFF goes on to them and ends up as big-endian ByteDelta.
    if (!format.sixteenBit && convert == 0xFF) {
        storage.kind = ItSampleStorage::Adpcm;
        storage.silent = format.stereo;
        return storage;
    }
    format.bigEndian = (convert & 0x02) != 0;
    format.coding = (convert & 0x01) ? SampleCoding::Signed : SampleCoding::Unsigned;
    if (convert & 0x04)
        format.coding = SampleCoding::Delta; // signed or not: deltas wrap alike
    // Overrides whatever the lower bits chose, but for 16-bit samples alone; 8-bit ones keep the
    // earlier coding.
    if ((convert & 0x08) && format.sixteenBit) {
        format.coding = SampleCoding::ByteDelta;
        storage.silent = format.stereo;
    }
    return storage;
}

// The frames of a sample libopenmpt keeps when the file holds too few bytes for it.
std::uint32_t LimitedLength(const Sample& sample, const ItSampleStorage& storage, std::size_t bytesLeft)
{
    const std::size_t channels = storage.format.stereo ? 2 : 1;
    // With 100 bytes left, a mono sample keeps at most 800 frames and a stereo one 400.
    if (storage.kind == ItSampleStorage::Compressed) {
        // At best a compressed point takes one bit.
        return static_cast<std::uint32_t>(std::min<std::size_t>(sample.length, bytesLeft * (8 / channels)));
    }
    // Samples of up to 262144 frames keep the length from their header even if the file is too
    // short for it.
    if (sample.length <= 0x40000)
        return sample.length;
    if (storage.kind == ItSampleStorage::Adpcm) {
        const std::size_t stored = std::min<std::size_t>(16 + (static_cast<std::size_t>(sample.length) + 1) / 2 * channels, bytesLeft);
        // The first 16 bytes are not sample points, and each later byte holds two. A mono sample
        // of 300000 frames with 100016 bytes left keeps 200000. The inner min stops the unsigned
        // subtraction from wrapping when fewer than 16 bytes are there.
        return static_cast<std::uint32_t>(std::min<std::size_t>(sample.length, (stored - std::min<std::size_t>(16, stored)) * 2));
    }
    const std::size_t bytesPerFrame = (storage.format.sixteenBit ? 2 : 1) * channels;
    const std::size_t stored = std::min(StoredSampleBytes(storage.format, sample.length), bytesLeft);
    // Rounds up, so a frame that is cut off still counts: 16-bit mono with 400001 bytes left gives
    // 200001 frames.
    return static_cast<std::uint32_t>((stored + bytesPerFrame - 1) / bytesPerFrame);
}

void ReadItSampleData(CModuleInput& file, const ItSampleStorage& storage, std::uint32_t pointer, Sample& sample,
                      std::size_t& lastEnd)
{
    // A pointer exactly at the end of the file passes this test and goes on with no bytes
    // remaining.
    if (pointer > file.Size()) {
        // libopenmpt keeps such a sample without data, which it then empties.
        sample.data.clear();
        sample.length = 0;
        SanitizeSampleLoops(sample);
        return;
    }
    file.Seek(pointer, "sample data");
    const SampleFormat& format = storage.format;
    // Compares with the length from the header, so it has to run before LimitedLength shortens it.
    if (storage.kind == ItSampleStorage::Pcm && format.stereo && !storage.silent &&
        file.Remaining() < StoredSampleBytes(format, sample.length))
        Fail("the file ends inside the data of stereo sample \"%s\"", sample.name.c_str());
    sample.length = LimitedLength(sample, storage, file.Remaining());
    sample.sixteenBit = format.sixteenBit;
    sample.stereo = format.stereo;
    std::size_t used = 0;
    if (sample.length == 0) {
        sample.data.clear();
    } else if (storage.silent) {
        // Here `used` stays 0, so lastEnd moves no further than the start of this sample's data.
        sample.data.assign(StoredSampleBytes(format, sample.length), 0);
    } else if (storage.kind == ItSampleStorage::Compressed) {
        // A reader of its own, so that Tell() counts from the start of this sample's data and
        // gives the bytes the decompressor took.
        CByteReader in(file.Current(), file.Remaining());
        sample.data = DecompressItSample(in, {format.sixteenBit, format.stereo, storage.it215}, sample.length);
        used = in.Tell();
    } else if (storage.kind == ItSampleStorage::Adpcm) {
        // No channel factor is needed: stereo ADPCM is marked silent and was dealt with above.
        const std::size_t stored = std::min<std::size_t>(16 + (static_cast<std::size_t>(sample.length) + 1) / 2, file.Remaining());
        used = DecodeAdpcmSample(sample, file.Current(), stored);
    } else {
        used = std::min(StoredSampleBytes(format, sample.length), file.Remaining());
        DecodeSample(sample, format, file.Current(), used);
    }
    file.Skip(used, "sample data");
    // Takes the maximum because samples may lie in the file in a different order from their
    // headers.
    lastEnd = std::max(lastEnd, file.Tell());
    // Loops are checked last, against the length that was finally kept.
    SanitizeSampleLoops(sample);
}

} // namespace

std::string ReadItText(CByteReader& in, std::size_t length)
{
    std::string text(length, '\0');
    in.Bytes(text.data(), length);
    // The reader has moved by the full field length wherever the text ends. Cutting comes before
    // trimming, so blanks in front of the NUL go too.
    text.resize(text.find('\0') == std::string::npos ? length : text.find('\0'));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

namespace {

// Every note plays itself until the header says otherwise. False, and a blank instrument
// as libopenmpt keeps it, when the header does not start "IMPI".
bool BeginItInstrument(CByteReader& h, Instrument& instrument)
{
    // Done before the ID check, so even a blank instrument has a usable map; ReadItOldInstrument
    // also relies on it for notes it leaves alone.
    for (std::size_t i = 0; i < 120; ++i)
        instrument.noteMap[i] = static_cast<std::uint8_t>(i + 1);
    return ReadId(h, "IMPI");
}

} // namespace

// The fields add up to 550 of the header's 554 bytes; ReadItInstrumentTail examines the last four.
// The header is taken by value, so the caller's reader does not move.
void ReadItInstrument(CByteReader h, Instrument& instrument)
{
    if (!BeginItInstrument(h, instrument))
        return;
    instrument.filename = ReadItText(h, 12);
    h.Advance(1);
    instrument.newNoteAction = h.U8();
    instrument.duplicateCheck = h.U8();
    instrument.duplicateAction = h.U8();
    // Stored values from 2048 up reach the limit of 65536 that LimitItInstrument applies.
    instrument.fadeOut = static_cast<std::uint32_t>(h.U16()) << 5;
    instrument.pitchPanSeparation = static_cast<std::int8_t>(h.U8());
    instrument.pitchPanCentre = h.U8();
    instrument.globalVolume = static_cast<std::uint8_t>(std::min(h.U8() / 2, 64));
    const std::uint8_t pan = h.U8();
    // 0 to 64 becomes 0 to 256, so 32 is the centre, 128. Anything above 64 is also centred.
    instrument.panning = static_cast<std::uint16_t>((pan & 0x7F) * 4);
    if (instrument.panning > 256)
        instrument.panning = 128;
    // The high bit switches panning off here, the reverse of its meaning in a sample header.
    instrument.setPanning = !(pan & 0x80);
    instrument.volumeSwing = std::min<std::uint8_t>(h.U8(), 100);
    instrument.panningSwing = std::min<std::uint8_t>(h.U8(), 64);
    h.Advance(4); // tracker version, sample count, unused
    instrument.name = ReadItText(h, 26);
    instrument.cutoff = h.U8();
    instrument.resonance = h.U8();
    instrument.midiChannel = h.U8();
    // Values from 128 up name a mix plugin instead of a channel: 130 means plugin 2 and channel 0.
    if (instrument.midiChannel >= 128) {
        instrument.mixPlugin = static_cast<std::uint8_t>(instrument.midiChannel - 128);
        instrument.midiChannel = 0;
    }
    const std::uint8_t program = h.U8();
    if (program < 128)
        instrument.midiProgram = static_cast<std::uint8_t>(program + 1);
    h.Advance(2); // MIDI bank
    for (std::size_t i = 0; i < 120; ++i) {
        const std::uint8_t note = h.U8();
        // Just the low byte of the sample number; ReadItInstrumentTail may add a high byte.
        instrument.keyboard[i] = h.U8();
        instrument.noteMap[i] = note < 120 ? static_cast<std::uint8_t>(note + 1) : static_cast<std::uint8_t>(i + 1);
    }
    // The three envelopes must be read in this order, as stored. Panning and pitch values are
    // signed around 0, so 32 moves them into 0 to 64.
    ReadItEnvelope(h, instrument.volumeEnvelope, 0);
    ReadItEnvelope(h, instrument.panningEnvelope, 32);
    instrument.pitchEnvelope.filter = (ReadItEnvelope(h, instrument.pitchEnvelope, 32) & 0x80) != 0;
    LimitItInstrument(instrument);
}

void ReadItOldInstrument(CByteReader h, Instrument& instrument)
{
    if (!BeginItInstrument(h, instrument))
        return;
    // Covers the same 13 bytes that the newer layout reads as 12 plus one skipped.
    instrument.filename = ReadItText(h, 13);
    Envelope& volume = instrument.volumeEnvelope;
    const std::uint8_t flags = h.U8();
    volume.enabled = (flags & 0x01) != 0;
    volume.loop = (flags & 0x02) != 0;
    volume.sustain = (flags & 0x04) != 0;
    volume.loopStart = h.U8();
    volume.loopEnd = h.U8();
    volume.sustainStart = h.U8();
    volume.sustainEnd = h.U8();
    h.Advance(2);
    // Shifted by one bit more than in the newer layout, so 1024 already reaches the limit of
    // 65536.
    instrument.fadeOut = static_cast<std::uint32_t>(h.U16()) << 6;
    instrument.newNoteAction = h.U8();
    instrument.duplicateCheck = h.U8();
    h.Advance(4); // tracker version, sample count, unused
    instrument.name = ReadItText(h, 26);
    h.Advance(6);
    for (std::size_t i = 0; i < 120; ++i) {
        const std::uint8_t note = h.U8();
        instrument.keyboard[i] = h.U8();
        if (note < 120)
            instrument.noteMap[i] = static_cast<std::uint8_t>(note + 1);
    }
    h.Advance(200); // the envelope drawn out tick by tick, which libopenmpt does not use
    for (std::size_t i = 0; i < kMaxEnvelopeNodes; ++i) {
        const std::uint8_t tick = h.U8();
        const std::uint8_t value = h.U8();
        // Leaving early is fine for the reader's position, as nothing is read after the nodes.
        if (tick == 0xFF)
            break;
        volume.nodes.push_back({tick, value});
    }
    // Needs the final node count. A loop with either end past the last node is switched off, not
    // clamped; with no nodes at all, 0 >= 0 switches it off too.
    if (std::max(volume.loopStart, volume.loopEnd) >= volume.nodes.size())
        volume.loop = false;
    if (std::max(volume.sustainStart, volume.sustainEnd) >= volume.nodes.size())
        volume.sustain = false;
    SanitizeEnvelope(volume);
    LimitItInstrument(instrument);
}

void ReadItSample(CModuleInput& file, CByteReader h, std::uint16_t trackerVersion, Sample& sample, std::size_t& lastEnd)
{
    if (!ReadId(h, "IMPS"))
        return; // libopenmpt keeps an empty sample
    sample.filename = ReadItText(h, 12);
    h.Advance(1);
    sample.globalVolume = std::min<std::uint8_t>(h.U8(), 64);
    const std::uint8_t flags = h.U8();
    // 0 to 64 becomes 0 to 256; larger stored values stop at 256.
    sample.volume = static_cast<std::uint16_t>(std::min(h.U8() * 4, 256));
    sample.name = ReadItText(h, 26);
    const std::uint8_t convert = h.U8();
    const std::uint8_t pan = h.U8();
    sample.panning = static_cast<std::uint16_t>(std::min((pan & 0x7F) * 4, 256));
    sample.setPanning = (pan & 0x80) != 0;
    sample.loop = (flags & 0x10) != 0;
    sample.sustainLoop = (flags & 0x20) != 0;
    sample.pingPongLoop = (flags & 0x40) != 0;
    sample.pingPongSustain = (flags & 0x80) != 0;
    sample.length = h.U32();
    sample.loopStart = h.U32();
    sample.loopEnd = h.U32();
    sample.c5Speed = h.U32();
    // Zero has to be handled first, or the minimum below would turn it into 256 instead of 8363.
    if (!sample.c5Speed)
        sample.c5Speed = 8363;
    if (sample.c5Speed < 256)
        sample.c5Speed = 256;
    sample.sustainStart = h.U32();
    sample.sustainEnd = h.U32();
    const std::uint32_t pointer = h.U32();
    sample.vibratoRate = h.U8();
    sample.vibratoDepth = h.U8() & 0x7F;
    sample.vibratoSweep = h.U8();
    sample.vibratoType = h.U8() & 7;
    if (sample.vibratoType > 4)
        sample.vibratoType = 0;
    // The storage is worked out from the full header length before ReadItSampleData changes it,
    // and an unsupported conversion byte fails even for an empty sample.
    ReadItSampleData(file, ItStorageOf(sample, flags, convert, trackerVersion), pointer, sample, lastEnd);
}

} // namespace mo3
