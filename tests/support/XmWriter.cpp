// Writes a Module as an XM file.
#include "ByteWriter.h"
#include "ModuleBuilder.h"
#include "SampleCoders.h"

#include <stdexcept>

namespace testmodules {

namespace {

// Goes through the cells in stored order. Unpacked, a cell takes five bytes and negative (absent)
// fields become 0. Packed, a flag byte says which fields follow.
Bytes PackXmCells(const Pattern& pattern, bool pack)
{
    ByteWriter o;
    for (const Cell& c : pattern.cells) {
        if (!pack) {
            for (int v : {c.note, c.instrument, c.volume, c.effect, c.param})
                o.U8(v < 0 ? 0 : v);
            continue;
        }
        // The high bit tells a reader this is a flag byte and not a note. Note 49 with instrument
        // 1 and nothing else gives 0x83, 49, 1; an empty cell is the single byte 0x80.
        int flags = 0x80;
        if (c.note >= 0) flags |= 0x01;
        if (c.instrument >= 0) flags |= 0x02;
        if (c.volume >= 0) flags |= 0x04;
        // Effect and parameter go together: without an effect the parameter is dropped here,
        // though the unpacked form still writes it.
        if (c.effect >= 0) flags |= 0x08 | 0x10;
        o.U8(flags);
        if (c.note >= 0) o.U8(c.note);
        if (c.instrument >= 0) o.U8(c.instrument);
        if (c.volume >= 0) o.U8(c.volume);
        if (c.effect >= 0) {
            o.U8(c.effect);
            o.U8(c.param);
        }
    }
    return o.d;
}

// The table has a fixed size of 12 pairs, 48 bytes, so unused slots are filled with zeros to keep
// later fields in place.
void WriteEnvelopePoints(ByteWriter& o, const Envelope& e)
{
    for (std::size_t i = 0; i < 12; ++i) {
        o.U16(i < e.points.size() ? e.points[i].first : 0);
        o.U16(i < e.points.size() ? e.points[i].second : 0);
    }
}

// The instrument header and its sample's header (the data follows separately).
void WriteInstrument(ByteWriter& o, const Instrument& in, char pad)
{
    const std::size_t start = o.d.size();
    o.U32(263); // instrument header size, with the usual padding
    o.Text(in.name, 22, pad);
    o.U8(0);
    o.U16(1);  // one sample
    o.U32(40); // sample header size
    o.Zeros(96); // every note plays sample 0
    WriteEnvelopePoints(o, in.volume);
    WriteEnvelopePoints(o, in.panning);
    o.U8(static_cast<int>(in.volume.points.size()));
    o.U8(static_cast<int>(in.panning.points.size()));
    o.U8(in.volume.sustainStart);
    o.U8(in.volume.loopStart);
    o.U8(in.volume.loopEnd);
    o.U8(in.panning.sustainStart);
    o.U8(in.panning.loopStart);
    o.U8(in.panning.loopEnd);
    o.U8(in.volume.flags);
    o.U8(in.panning.flags);
    o.U8(in.vibratoType);
    o.U8(in.vibratoSweep);
    o.U8(in.vibratoDepth);
    o.U8(in.vibratoSpeed);
    o.U16(in.fadeOut);
    // Pads to the size declared above, counted from `start` because `o` already holds earlier
    // data. The fields so far take 241 bytes, leaving 22.
    o.Zeros(start + 263 - o.d.size());

    const Sample& s = in.sample;
    const int bytes = s.sixteenBit ? 2 : 1;
    // Length and loop are in bytes while the loop fields count frames: a 16-bit loop start of 100
    // is written as 200. Non-empty raw data sets the length by its own size.
    o.U32(static_cast<std::uint32_t>(s.raw.empty() ? s.frames.size() * static_cast<std::size_t>(bytes) : s.raw.size()));
    o.U32(s.loopStart * static_cast<std::uint32_t>(bytes));
    o.U32(s.loopLength * static_cast<std::uint32_t>(bytes));
    o.U8(s.volume);
    o.U8(s.finetune);
    // Loop kind in the low bits, 0x10 for 16-bit: a 16-bit ping-pong loop gives 0x12. With a zero
    // loop length, pingPong has no effect.
    o.U8((s.loopLength ? (s.pingPong ? 2 : 1) : 0) | (s.sixteenBit ? 0x10 : 0));
    o.U8(s.panning);
    o.U8(s.relativeNote);
    o.U8(s.coding == Sample::Coding::Adpcm ? 0xAD : 0);
    o.Text(s.name, 22, pad);
}

// Raw bytes win over any coding and go out untouched, matching the length choice in
// WriteInstrument.
void WriteSampleData(ByteWriter& o, const Sample& s)
{
    if (!s.raw.empty()) {
        o.Append(s.raw);
        return;
    }
    if (s.coding == Sample::Coding::Adpcm) {
        o.Append(AdpcmEncode(s.frames));
        return;
    }
    // Sample data is stored as deltas.
    int previous = 0;
    for (int v : s.frames) {
        // Differences wrap at the sample width: 8-bit frames 100 and -100 give 100 and -200,
        // stored as 56, and a reader adding 100 + 56 = 156 gets -100 back.
        const int delta = v - previous;
        previous = v;
        if (s.sixteenBit)
            o.U16(delta & 0xFFFF);
        else
            o.U8(delta & 0xFF);
    }
}

} // namespace

Bytes XmFile(const Module& m)
{
    ByteWriter o;
    o.Text("Extended Module: ", 17);
    o.Text(m.title, 20, m.textPad);
    o.U8(0x1A);
    o.Text(m.tracker, 20, m.textPad);
    o.U16(m.xmVersion);
    // Header size counted from this field itself: 4 bytes, eight 16-bit fields and the 256-byte
    // order table.
    o.U32(276);
    o.U16(static_cast<int>(m.orders.size()));
    o.U16(m.restart);
    o.U16(m.channels);
    o.U16(static_cast<int>(m.patterns.size()));
    o.U16(static_cast<int>(m.instruments.size()));
    o.U16(m.linearSlides ? 1 : 0);
    o.U16(m.speed);
    o.U16(m.tempo);
    for (std::size_t i = 0; i < 256; ++i)
        o.U8(i < m.orders.size() ? m.orders[i] : 0);
    const bool oldLayout = m.xmVersion < 0x0104;
    const auto writePatterns = [&] {
        for (const Pattern& pattern : m.patterns) {
            // Cells carry no channel number, so a different width would shift every later cell.
            // Patterns given as packed bytes are not checked.
            if (!pattern.cells.empty() && pattern.channels != m.channels)
                throw std::invalid_argument("pattern channel count differs from the module's");
            // Version 1.02 keeps the row count in one byte, less one (64 rows as 63), which makes
            // its pattern header a byte shorter.
            const bool byteRows = m.xmVersion == 0x0102;
            o.U32(byteRows ? 8 : 9);
            o.U8(0);
            if (byteRows)
                o.U8(static_cast<int>(pattern.rows) - 1);
            else
                o.U16(static_cast<int>(pattern.rows));
            const Bytes packed = pattern.cells.empty() ? pattern.packed : PackXmCells(pattern, m.packXmCells);
            o.U16(static_cast<int>(packed.size()));
            o.Append(packed);
        }
    };
    // Before version 1.04 the patterns and all sample data follow the instruments.
    if (!oldLayout)
        writePatterns();
    for (const Instrument& instrument : m.instruments) {
        WriteInstrument(o, instrument, m.textPad);
        if (!oldLayout)
            WriteSampleData(o, instrument.sample);
    }
    if (oldLayout) {
        writePatterns();
        for (const Instrument& instrument : m.instruments)
            WriteSampleData(o, instrument.sample);
    }
    o.Append(m.trailer);
    return o.d;
}

// Whatever is not passed in keeps Module's defaults.
Bytes PatternXm(unsigned channels, const Bytes& orders, const std::vector<Pattern>& patterns)
{
    Module m;
    m.channels = static_cast<int>(channels);
    m.orders = orders;
    m.patterns = patterns;
    return XmFile(m);
}

// Sets `channels` along with the cell count, as XmFile compares it with the module's.
Pattern Pattern::Grid(int rows, int channels)
{
    Pattern p;
    p.rows = static_cast<unsigned>(rows);
    p.channels = channels;
    p.cells.resize(static_cast<std::size_t>(rows * channels));
    return p;
}

} // namespace testmodules
