// Writes a Module as an IT file.
#include "ByteWriter.h"
#include "ModuleBuilder.h"
#include "SampleCoders.h"

namespace testmodules {

namespace {

// Writes the fixed 192 bytes and the order list after them. Both forms keep that size, so the
// orders start at offset 192 either way and ItFile can put its offset table right behind them.
void WriteHeader(ByteWriter& o, const Module& m, int instruments, int samples)
{
    o.Text("IMPM", 4);
    o.Text(m.title, 26);
    if (m.itBareHeader) {
        o.U16(0);
        o.U16(static_cast<int>(m.orders.size()));
        o.U16(instruments);
        o.U16(samples);
        o.U16(static_cast<int>(m.patterns.size()));
        o.U16(0x0214);
        o.U16(0x0214);
        // 44 bytes are written so far, so this adds 148. The count relies on the writer having
        // been empty when the header began.
        o.Zeros(192 - o.d.size());
        o.Append(m.orders);
        return;
    }
    o.U8(4); // row highlights
    o.U8(16);
    // One more than the orders, for the 0xFF appended after them; the bare form appends none and
    // counts none.
    o.U16(static_cast<int>(m.orders.size()) + 1);
    o.U16(instruments);
    o.U16(samples);
    o.U16(static_cast<int>(m.patterns.size()));
    o.U16(m.itTrackerVersion);
    o.U16(m.itFormatVersion);
    // Instrument mode with linear slides and no macros gives 0x01 | 0x04 | 0x08 = 0x0D. The macro
    // bits here and on the next line must agree with ItFile, which writes the macro block under
    // the same condition.
    o.U16(0x01 | (m.itInstrumentMode ? 0x04 : 0) | (m.linearSlides ? 0x08 : 0) | (m.itMidiMacros ? 0x80 : 0));
    o.U16(0x0004 | (m.itMidiMacros ? 0x08 : 0));
    o.U8(128); // global volume
    o.U8(48);  // mixing volume
    o.U8(m.speed);
    o.U8(m.tempo);
    o.U8(128); // stereo separation
    o.U8(0);
    o.U16(0);
    o.U32(0);
    o.U32(m.itReserved);
    // Channels in use alternate between 16 and 48 and the others get 32. The muted one also has
    // its high bit set: channel index 1 becomes 48 | 0x80 = 0xB0.
    for (int i = 0; i < 64; ++i)
        o.U8(i < m.channels ? (i % 2 ? 48 : 16) | (i == m.itMutedChannel ? 0x80 : 0) : 32);
    // Gives the channels in use different volumes, 64, 60, 56 and so on, down to 0 at index 16.
    for (int i = 0; i < 64; ++i)
        o.U8(i < m.channels ? 64 - i * 4 : 64);
    o.Append(m.orders);
    o.U8(0xFF);
}

// Takes 82 bytes however many points there are: six of settings, 25 slots of three bytes and a
// closing zero. The point count is written as it stands, so an envelope may have at most 25
// points.
void WriteEnvelope(ByteWriter& o, const Envelope& e)
{
    o.U8(e.flags);
    o.U8(static_cast<int>(e.points.size()));
    o.U8(e.loopStart);
    o.U8(e.loopEnd);
    o.U8(e.sustainStart);
    o.U8(e.sustainEnd);
    for (std::size_t n = 0; n < 25; ++n) {
        // Each point is a pair of tick and value, and the file wants the value first, then the
        // tick in 16 bits.
        o.U8(n < e.points.size() ? e.points[n].second : 0);
        o.U16(n < e.points.size() ? e.points[n].first : 0);
    }
    o.U8(0);
}

// Comes to 554 bytes, the three envelopes included. sampleNumber counts from 1.
void WriteInstrument(ByteWriter& o, const Instrument& in, int sampleNumber)
{
    o.Text("IMPI", 4);
    o.Text("", 12);
    o.U8(0);
    o.U8(in.newNoteAction);
    o.U8(in.duplicateCheck);
    o.U8(0);
    o.U16(in.fadeOut);
    o.U8(in.pitchPanSeparation);
    o.U8(60);
    o.U8(128);
    o.U8(in.defaultPan);
    o.U8(0);
    o.U8(0);
    o.U16(0);
    o.U8(1);
    o.U8(0);
    o.Text(in.name, 26);
    o.U8(in.filterCutoff);
    o.U8(in.filterResonance);
    o.U8(0);
    o.U8(0xFF);
    o.U16(0xFFFF);
    // Each of the 120 notes plays as itself on the instrument's one sample.
    for (int n = 0; n < 120; ++n) {
        o.U8(n);
        o.U8(sampleNumber);
    }
    WriteEnvelope(o, in.volume);
    WriteEnvelope(o, in.panning);
    WriteEnvelope(o, in.pitch);
    o.U32(0);
}

// The instrument layout of Impulse Tracker 1.x: a volume envelope of byte ticks and
// values (ended by tick 0xFF), no panning or pitch envelope.
void WriteOldInstrument(ByteWriter& o, const Instrument& in, int sampleNumber)
{
    const Envelope& e = in.volume;
    o.Text("IMPI", 4);
    o.Text("", 13);
    // Only the low three flag bits are kept from the envelope.
    o.U8(e.flags & 0x07);
    o.U8(e.loopStart);
    o.U8(e.loopEnd);
    o.U8(e.sustainStart);
    o.U8(e.sustainEnd);
    o.U16(0);
    o.U16(in.fadeOut);
    o.U8(in.newNoteAction);
    o.U8(in.duplicateCheck);
    o.U16(0);
    o.U8(1);
    o.U8(0);
    o.Text(in.name, 26);
    o.Zeros(6);
    for (int n = 0; n < 120; ++n) {
        o.U8(n);
        o.U8(sampleNumber);
    }
    o.Zeros(200);
    // Here the tick comes before the value, the reverse of WriteEnvelope, and has one byte, so
    // ticks must stay below 0xFF. Unused slots get 0xFF and so end the list; the record is 554
    // bytes, like the newer one.
    for (std::size_t i = 0; i < 25; ++i) {
        o.U8(i < e.points.size() ? e.points[i].first : 0xFF);
        o.U8(i < e.points.size() ? e.points[i].second : 0);
    }
}

void WriteSampleData(ByteWriter& o, const Sample& s)
{
    // The channels are written whole, one after the other and not interleaved; an empty right
    // channel is skipped, which leaves a mono sample.
    for (const std::vector<int>* channel : {&s.frames, &s.right}) {
        if (channel->empty())
            continue;
        switch (s.coding) {
        case Sample::Coding::ItCompressed:
        case Sample::Coding::ItCompressed215:
            o.Append(ItCompress(*channel, s.sixteenBit, s.coding == Sample::Coding::ItCompressed215));
            break;
        case Sample::Coding::Adpcm:
            o.Append(AdpcmEncode(*channel));
            break;
        case Sample::Coding::Plain:
            // Masking keeps the two's complement bits, so -1 becomes 0xFF or 0xFFFF.
            for (int v : *channel) {
                if (s.sixteenBit)
                    o.U16(v & 0xFFFF);
                else
                    o.U8(v & 0xFF);
            }
            break;
        }
    }
}

void WriteSample(ByteWriter& o, const Instrument& in)
{
    const Sample& s = in.sample;
    const bool compressed = s.coding == Sample::Coding::ItCompressed || s.coding == Sample::Coding::ItCompressed215;
    o.Text("IMPS", 4);
    o.Text("", 12);
    o.U8(0);
    o.U8(64);
    // A looped 16-bit mono sample without compression gives 0x01 | 0x02 | 0x10 = 0x13.
    o.U8(0x01 | (s.sixteenBit ? 0x02 : 0) | (s.right.empty() ? 0 : 0x04) | (compressed ? 0x08 : 0) |
         (s.loopLength ? 0x10 : 0) | (s.sustainLength ? 0x20 : 0) | (s.pingPong ? 0x40 : 0) | (s.sustainPingPong ? 0x80 : 0));
    o.U8(s.volume);
    o.Text(s.name, 26);
    // Signed; IT 2.15 compression is marked by the delta bit, ADPCM by 0xFF.
    o.U8(s.coding == Sample::Coding::Adpcm ? 0xFF : s.coding == Sample::Coding::ItCompressed215 ? 0x05 : 0x01);
    o.U8(0x80 | (s.panning / 4));
    // The length counts frames of one channel, not bytes, so 16-bit or stereo data doesn't change
    // it.
    o.U32(static_cast<std::uint32_t>(s.frames.size()));
    o.U32(s.loopStart);
    // The end is exclusive. Without a loop it equals the start, and the loop bit above is clear.
    o.U32(s.loopStart + s.loopLength);
    o.U32(s.c5Speed);
    o.U32(s.sustainStart);
    o.U32(s.sustainStart + s.sustainLength);
    // The data's offset isn't known yet, so its place is kept and filled in once the 80-byte
    // header is complete: for a header at 1000 the field is at 1072 and the data at 1080. Offsets
    // count from the start of o, which must therefore hold the whole file.
    const std::size_t pointer = o.d.size();
    o.U32(0);
    o.U8(in.vibratoSpeed);
    o.U8(in.vibratoDepth);
    o.U8(in.vibratoSweep);
    o.U8(in.vibratoType);
    o.Put32(pointer, static_cast<std::uint32_t>(o.d.size()));
    WriteSampleData(o, s);
}

// Packs the cells row by row, leaving out those with nothing set. A negative field counts as
// absent.
Bytes PackItCells(const Pattern& pattern)
{
    ByteWriter packed;
    for (unsigned row = 0; row < pattern.rows; ++row) {
        for (int ch = 0; ch < pattern.channels; ++ch) {
            const Cell& c = pattern.cells[row * static_cast<unsigned>(pattern.channels) + static_cast<unsigned>(ch)];
            int mask = 0;
            if (c.note >= 0) mask |= 1;
            if (c.instrument >= 0) mask |= 2;
            if (c.volume >= 0) mask |= 4;
            if (c.effect >= 0) mask |= 8;
            if (!mask)
                continue;
            // Channels count from 1, and the high bit says that a mask byte follows. Note 60 with
            // instrument 1 on the first channel becomes 81 03 3C 01.
            packed.U8((ch + 1) | 0x80);
            packed.U8(mask);
            if (c.note >= 0) packed.U8(c.note);
            if (c.instrument >= 0) packed.U8(c.instrument);
            if (c.volume >= 0) packed.U8(c.volume);
            if (c.effect >= 0) {
                packed.U8(c.effect);
                packed.U8(c.param);
            }
        }
        // Zero ends the row and can't be taken for a channel byte, which has its high bit set. A
        // row without cells is this byte alone.
        packed.U8(0);
    }
    return packed.d;
}

} // namespace

Bytes ItFile(const Module& m)
{
    ByteWriter o;
    const int samples = static_cast<int>(m.instruments.size());
    // Each Instrument carries its own sample, so the samples are written in both modes and the
    // instrument records only in instrument mode.
    const int instruments = m.itInstrumentMode ? samples : 0;
    WriteHeader(o, m, instruments, samples);
    const std::size_t table = o.d.size();
    // Reserves one 4-byte offset per instrument, sample and pattern, in that order. With 2
    // instruments, 2 samples and 1 pattern it takes 20 bytes, and the sample offsets start at
    // table + 8.
    o.Zeros(4 * (static_cast<std::size_t>(instruments + samples) + m.patterns.size()));
    if (m.itMidiMacros) {
        // 9 global, 16 parametered (SF0...SFF) and 128 fixed macros of 32 characters.
        for (int i = 0; i < 9 + 16 + 128; ++i)
            o.Text(i == 9 ? "F0F001z" : "", 32);
    }
    o.Append(m.itBlocks);
    std::size_t slot = table;
    for (int i = 0; i < instruments; ++i, slot += 4) {
        // Each offset is taken just before its record is written, so blocks and tails of any
        // length in between need no other adjustment.
        o.Put32(slot, static_cast<std::uint32_t>(o.d.size()));
        if (m.itFormatVersion < 0x0200)
            WriteOldInstrument(o, m.instruments[static_cast<std::size_t>(i)], i + 1);
        else
            WriteInstrument(o, m.instruments[static_cast<std::size_t>(i)], i + 1);
        o.Append(m.itInstrumentTail);
    }
    for (const Instrument& in : m.instruments) {
        o.Put32(slot, static_cast<std::uint32_t>(o.d.size()));
        slot += 4;
        WriteSample(o, in);
    }
    for (const Pattern& pattern : m.patterns) {
        if (!pattern.empty) {
            o.Put32(slot, static_cast<std::uint32_t>(o.d.size()));
            // A pattern without cells supplies its packed bytes ready-made, which lets a test
            // choose the exact stream.
            const Bytes packed = pattern.cells.empty() ? pattern.packed : PackItCells(pattern);
            // The size leaves out this 8-byte pattern header and has 16 bits, so the packed data
            // must stay under 65536 bytes.
            o.U16(static_cast<int>(packed.size()));
            o.U16(static_cast<int>(pattern.rows));
            o.U32(0);
            o.Append(packed);
        }
        // Also advanced for an empty pattern, whose offset stays zero, so that later patterns keep
        // their own slots.
        slot += 4;
    }
    o.Append(m.trailer);
    return o.d;
}

// Makes a file from orders and patterns alone. The bare header writes the orders as given, so a
// caller that wants an end mark must include it.
Bytes PatternIt(const Bytes& orders, const std::vector<Pattern>& patterns)
{
    Module m;
    m.itBareHeader = true;
    m.orders = orders;
    m.patterns = patterns;
    return ItFile(m);
}

} // namespace testmodules
