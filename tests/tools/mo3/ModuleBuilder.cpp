// Small XM and IT files built in memory for the MO3 tests.
#include "ModuleBuilder.h"

#include <cmath>
#include <cstring>

namespace mo3test {

namespace {

// Serialises a RawModule into the bytes of an XM or IT file and supplies a song that exercises
// both. Out appends little-endian fields, so the order of the calls is the file layout. XM is
// written front to back, while IT needs a table of offsets that is reserved first and patched as
// each block's position becomes known. Pattern cells go through a second Out because their packed
// size precedes them. Cell values are written as given, so a song from SampleSong(true) belongs in
// BuildIt and one from SampleSong(false) in BuildXm.
struct Out {
    std::vector<std::uint8_t> d;
    void U8(int v) { d.push_back(static_cast<std::uint8_t>(v)); }
    void U16(int v)
    {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U32(std::uint32_t v)
    {
        U16(static_cast<int>(v & 0xFFFF));
        U16(static_cast<int>(v >> 16));
    }
    // Always writes exactly n bytes, cutting longer text and padding shorter text, so the
    // fixed-width fields after it keep their positions.
    void Text(const std::string& s, std::size_t n, char pad = '\0')
    {
        for (std::size_t i = 0; i < n; ++i)
            U8(i < s.size() ? s[i] : pad);
    }
    // Overwrites four bytes that must already exist; callers write a zero placeholder first.
    void Put32(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
};

} // namespace

std::vector<std::uint8_t> BuildXm(const RawModule& m)
{
    Out o;
    o.Text("Extended Module: ", 17);
    o.Text("mo3 test song", 20, ' ');
    o.U8(0x1A);
    o.Text(m.trackerName, 20, ' ');
    o.U16(0x0104);
    // The header size counts from this field itself: 4 bytes, eight 16-bit fields and the 256-byte
    // order table make 276. The table is therefore written in full however few orders there are.
    o.U32(276);
    o.U16(static_cast<int>(m.orders.size()));
    o.U16(0);
    o.U16(m.channels);
    o.U16(static_cast<int>(m.patterns.size()));
    o.U16(static_cast<int>(m.samples.size()));
    o.U16(m.linearSlides ? 1 : 0);
    o.U16(m.speed);
    o.U16(m.tempo);
    for (int i = 0; i < 256; ++i)
        o.U8(i < static_cast<int>(m.orders.size()) ? m.orders[i] : 0);
    for (const auto& pattern : m.patterns) {
        // Pattern header size: 4 for this field, 1 for the packing type, 2 for the rows and 2 for
        // the packed size.
        o.U32(9);
        o.U8(0);
        o.U16(m.rows);
        Out packed;
        for (const RawCell& c : pattern) {
            // Bit 7 marks a packed cell and the low bits say which fields follow. A note with an
            // instrument gives 0x83, and an empty cell still takes one byte, 0x80. Absence is -1
            // because effect 0 is a real effect, and an effect always brings its parameter.
            int flags = 0x80;
            if (c.note >= 0) flags |= 0x01;
            if (c.instrument >= 0) flags |= 0x02;
            if (c.volume >= 0) flags |= 0x04;
            if (c.effect >= 0) flags |= 0x08 | 0x10;
            packed.U8(flags);
            if (c.note >= 0) packed.U8(c.note);
            if (c.instrument >= 0) packed.U8(c.instrument);
            if (c.volume >= 0) packed.U8(c.volume);
            if (c.effect >= 0) {
                packed.U8(c.effect);
                packed.U8(c.param);
            }
        }
        o.U16(static_cast<int>(packed.d.size()));
        o.d.insert(o.d.end(), packed.d.begin(), packed.d.end());
    }
    for (const RawSample& s : m.samples) {
        const std::size_t start = o.d.size();
        // The 263 bytes run from this field to the end of the 15 padding bytes below. A field
        // added or resized in between has to be reflected here, or readers look for the sample
        // header in the wrong place.
        o.U32(263);
        o.Text("instrument", 22, ' ');
        o.U8(0);
        o.U16(1);
        o.U32(40);
        for (int i = 0; i < 96; ++i)
            o.U8(0);
        // Volume envelope: attack, decay to a sustain point; panning envelope: a sweep.
        const int vol[6][2] = {{0, 64}, {4, 48}, {20, 32}, {40, 16}, {0, 0}, {0, 0}};
        for (int i = 0; i < 12; ++i) {
            o.U16(i < 4 ? vol[i][0] : 0);
            o.U16(i < 4 ? vol[i][1] : 0);
        }
        // Twelve points are stored whatever the number in use; the sweep's three are (0, 16), (10,
        // 32) and (20, 48).
        for (int i = 0; i < 12; ++i) {
            o.U16(i < 3 ? i * 10 : 0);
            o.U16(i < 3 ? 16 + i * 16 : 0);
        }
        o.U8(4);
        o.U8(3);
        o.U8(2); // volume sustain
        o.U8(0);
        o.U8(0);
        o.U8(1); // panning sustain
        o.U8(0);
        o.U8(2); // panning loop
        // Bit 0 enables an envelope, bit 1 its sustain point and bit 2 its loop. The
        // volumeEnvelope switch turns off the panning envelope as well here, unlike in BuildIt.
        o.U8(m.volumeEnvelope ? 0x03 : 0);
        o.U8(m.volumeEnvelope ? 0x05 : 0);
        o.U8(0);    // vibrato type
        o.U8(8);    // sweep
        o.U8(4);    // depth
        o.U8(12);   // rate
        o.U16(0x200); // fade-out
        o.U8(0);
        o.U8(0);
        o.U16(0);
        o.U16(0);
        o.U8(0);
        for (int i = 0; i < 15; ++i)
            o.U8(0);
        (void)start;
        const int bytes = s.sixteenBit ? 2 : 1;
        // XM measures length and loop in bytes, so 16-bit values double: a loop at frame 1000 of
        // 800 frames is stored as 2000 and 1600.
        o.U32(static_cast<std::uint32_t>(s.frames.size() * bytes));
        o.U32(s.loopStart * bytes);
        o.U32(s.loopLength * bytes);
        o.U8(s.volume);
        o.U8(s.finetune);
        // The low two bits are the loop type and 0x10 marks 16-bit data, so a 16-bit ping-pong
        // loop gives 0x12. Without a loop length, pingPong has no effect.
        o.U8((s.loopLength ? (s.pingPong ? 2 : 1) : 0) | (s.sixteenBit ? 0x10 : 0));
        o.U8(s.panning);
        o.U8(s.relativeNote);
        o.U8(0);
        o.Text("sample", 22, ' ');
        // XM stores differences between neighbouring values, starting from 0 for each sample. The
        // masks let them wrap: a step from -90 to 90 is 180, stored as 0xB4, and adding that to
        // 0xA6 modulo 256 gives 0x5A, which is 90 again.
        int previous = 0;
        for (int v : s.frames) {
            const int delta = v - previous;
            previous = v;
            if (s.sixteenBit)
                o.U16(delta & 0xFFFF);
            else
                o.U8(delta & 0xFF);
        }
    }
    return o.d;
}

// Without instrumentMode no instrument headers are written and the header flag stays clear, so the
// cells' instrument numbers select samples directly.
std::vector<std::uint8_t> BuildIt(const RawModule& m, bool instrumentMode)
{
    Out o;
    o.Text("IMPM", 4);
    o.Text("mo3 test song", 26);
    o.U8(4);
    o.U8(16);
    const int instruments = instrumentMode ? static_cast<int>(m.samples.size()) : 0;
    // The extra order is the 0xFF end marker written after the list.
    o.U16(static_cast<int>(m.orders.size()) + 1);
    o.U16(instruments);
    o.U16(static_cast<int>(m.samples.size()));
    o.U16(static_cast<int>(m.patterns.size()));
    o.U16(0x0214);
    o.U16(0x0214);
    o.U16(0x01 | (instrumentMode ? 0x04 : 0) | (m.linearSlides ? 0x08 : 0) | (m.midiMacros ? 0x80 : 0));
    o.U16(0x0004 | (m.midiMacros ? 0x08 : 0));
    o.U8(128);
    o.U8(48);
    o.U8(m.speed);
    o.U8(m.tempo);
    o.U8(128);
    o.U8(0);
    o.U16(0);
    o.U32(0);
    o.U32(0);
    for (int i = 0; i < 64; ++i)
        o.U8(i < m.channels ? (i % 2 ? 48 : 16) : 32);
    for (int i = 0; i < 64; ++i)
        o.U8(i < m.channels ? 64 - i * 4 : 64);
    for (int order : m.orders)
        o.U8(order);
    o.U8(0xFF);
    // One 32-bit offset for each instrument, sample and pattern, in that order. They stay zero
    // until the block is written, since its position is not known yet.
    const std::size_t table = o.d.size();
    for (std::size_t i = 0; i < instruments + m.samples.size() + m.patterns.size(); ++i)
        o.U32(0);
    if (m.midiMacros) {
        // 9 global, 16 parametered (SF0...SFF) and 128 fixed macros of 32 characters.
        for (int i = 0; i < 9 + 16 + 128; ++i)
            o.Text(i == 9 ? "F0F001z" : "", 32);
    }
    // The slot advances through the whole table without a reset, so the three loops below must
    // keep the table's order: instruments, samples, patterns.
    std::size_t slot = table;
    for (int i = 0; i < instruments; ++i, slot += 4) {
        o.Put32(slot, static_cast<std::uint32_t>(o.d.size()));
        o.Text("IMPI", 4);
        o.Text("", 12);
        o.U8(0);
        o.U8(i % 4); // new note action
        o.U8(i % 2); // duplicate check
        o.U8(0);
        o.U16(64);
        o.U8(i % 2 ? 8 : 0); // pitch/pan separation
        o.U8(60);
        o.U8(128);
        // Bit 7 disables the default panning, so only every second instrument applies its centre
        // value of 32.
        o.U8(i % 2 ? 32 : 0x80 | 32);
        o.U8(0);
        o.U8(0);
        o.U16(0);
        o.U8(1);
        o.U8(0);
        o.Text("instrument", 26);
        // For cutoff and resonance bit 7 means the value is in use; the first instrument therefore
        // leaves the filter alone and the second sets 100 and 20.
        o.U8(i % 2 ? 0x80 | 100 : 0);
        o.U8(i % 2 ? 0x80 | 20 : 0);
        o.U8(0);
        o.U8(0xFF);
        o.U16(0xFFFF);
        // Each of the 120 notes maps to itself and to the instrument's own sample, numbered from
        // 1.
        for (int n = 0; n < 120; ++n) {
            o.U8(n);
            o.U8(i + 1);
        }
        // Volume, panning and pitch envelopes.
        for (int e = 0; e < 3; ++e) {
            // Bit 0 enables the envelope, bit 1 loops it and bit 2 loops the sustain part. Volume
            // sustains on node 1, while panning and pitch loop over nodes 0 to 2 and stay on
            // whatever volumeEnvelope says.
            o.U8(e == 0 ? (m.volumeEnvelope ? 0x05 : 0) : 0x03);
            o.U8(3);
            o.U8(0);
            o.U8(2);
            o.U8(1);
            o.U8(1);
            for (int n = 0; n < 25; ++n) {
                // Volume nodes are 64, 44 and 24; the other envelopes are signed around zero: -12,
                // 0 and 12. All 25 nodes are stored, with zeros after the third.
                o.U8(n < 3 ? (e == 0 ? 64 - n * 20 : (n * 12 - 12)) : 0);
                o.U16(n < 3 ? n * 8 : 0);
            }
            o.U8(0);
        }
        o.U32(0);
    }
    for (const RawSample& s : m.samples) {
        const std::size_t header = o.d.size();
        o.Put32(slot, static_cast<std::uint32_t>(header));
        slot += 4;
        o.Text("IMPS", 4);
        o.Text("", 12);
        o.U8(0);
        o.U8(64);
        o.U8(0x01 | (s.sixteenBit ? 0x02 : 0) | (s.loopLength ? 0x10 : 0) | (s.pingPong ? 0x40 : 0));
        o.U8(s.volume);
        o.Text("sample", 26);
        o.U8(0x01);
        // Bit 7 enables the sample's panning, whose 0 to 255 range is scaled down to IT's: 200
        // becomes 50, stored as 0xB2.
        o.U8(0x80 | (s.panning / 4));
        // Unlike XM, IT counts in frames and stores the loop's end rather than its length, so 1000
        // plus 800 gives 1800.
        o.U32(static_cast<std::uint32_t>(s.frames.size()));
        o.U32(s.loopStart);
        o.U32(s.loopStart + s.loopLength);
        o.U32(s.c5Speed);
        o.U32(0);
        o.U32(0);
        const std::size_t pointer = o.d.size();
        o.U32(0);
        o.U8(4);
        o.U8(6);
        o.U8(20);
        o.U8(1);
        // The data begins right after the header's four vibrato bytes, so its offset is known only
        // now. The values follow as plain signed PCM, not as differences.
        o.Put32(pointer, static_cast<std::uint32_t>(o.d.size()));
        for (int v : s.frames) {
            if (s.sixteenBit)
                o.U16(v & 0xFFFF);
            else
                o.U8(v & 0xFF);
        }
    }
    for (const auto& pattern : m.patterns) {
        o.Put32(slot, static_cast<std::uint32_t>(o.d.size()));
        slot += 4;
        Out packed;
        for (int row = 0; row < m.rows; ++row) {
            for (int ch = 0; ch < m.channels; ++ch) {
                const RawCell& c = pattern[row * m.channels + ch];
                int mask = 0;
                if (c.note >= 0) mask |= 1;
                if (c.instrument >= 0) mask |= 2;
                if (c.volume >= 0) mask |= 4;
                if (c.effect >= 0) mask |= 8;
                if (!mask)
                    continue;
                // Bit 7 announces that a mask byte follows. It is set for every stored cell, so no
                // cell depends on a mask remembered from an earlier row. Channels count from 1
                // because a zero byte ends the row.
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
            packed.U8(0);
        }
        o.U16(static_cast<int>(packed.d.size()));
        o.U16(m.rows);
        o.U32(0);
        o.d.insert(o.d.end(), packed.d.begin(), packed.d.end());
    }
    return o.d;
}

RawModule SampleSong(bool it)
{
    RawModule m;
    m.channels = 4;
    m.rows = 32;
    RawSample square;
    // The level flips every 16 frames, so the 256-frame loop holds eight whole periods and wraps
    // without a break in the wave.
    for (int i = 0; i < 256; ++i)
        square.frames.push_back((i / 16) % 2 ? 90 : -90);
    square.loopStart = 0;
    square.loopLength = 256;
    RawSample sine;
    sine.sixteenBit = true;
    for (int i = 0; i < 2000; ++i)
        sine.frames.push_back(static_cast<int>(std::lround(20000 * std::sin(i * 0.05) * std::exp(-i / 1500.0))));
    sine.loopStart = 1000;
    sine.loopLength = 800;
    sine.pingPong = true;
    // Finetune and relative note reach only the XM file and c5Speed only the IT file; panning is
    // used by both.
    sine.finetune = -16;
    sine.relativeNote = 12;
    sine.panning = 200;
    sine.c5Speed = 22050;
    m.samples = {square, sine};

    std::vector<RawCell> a(m.rows * m.channels), b(m.rows * m.channels);
    auto at = [&](std::vector<RawCell>& p, int row, int ch) -> RawCell& { return p[row * m.channels + ch]; };
    // Notes on every fourth row, alternating instruments.
    for (int row = 0; row < m.rows; row += 4) {
        for (int ch = 0; ch < m.channels; ++ch) {
            RawCell& c = at(a, row, ch);
            // XM numbers its notes from 1 and IT from 0, hence the different bases.
            c.note = it ? 48 + ch * 3 + row / 4 : 49 + ch * 3 + row / 4;
            c.instrument = 1 + (ch + row / 4) % 2;
        }
    }
    // Effects in the XM or IT letters.
    struct E {
        // A volume of -1 leaves the volume column empty. The rows in both tables avoid multiples
        // of four, so no entry lands on a cell that holds a note.
        int row, ch, volume, effect, param;
    };
    const std::vector<E> xm = {
        {1, 0, 0x30, 0x0A, 0x04},  {2, 0, -1, 0x04, 0x46},  {3, 0, 0x65, 0x01, 0x08}, {5, 1, -1, 0x03, 0x20},
        {6, 1, 0xF4, 0x03, 0x08},  {7, 1, 0x7C, 0x00, 0x37}, {9, 2, -1, 0x0C, 0x20},  {10, 2, 0x88, 0x08, 0x40},
        {11, 2, 0xC8, 0x07, 0x44}, {13, 3, 0xA4, 0x0E, 0xC3}, {14, 3, -1, 0x14, 0x08}, {15, 3, 0xB6, 0x1B, 0x34},
        {17, 0, -1, 0x0E, 0x92},   {18, 1, 0xD3, 0x19, 0x02}, {19, 2, 0xE2, 0x21, 0x12}, {21, 3, -1, 0x10, 0x30},
        {22, 0, 0x95, 0x11, 0x24}, {23, 1, -1, 0x1D, 0x44}, {25, 2, -1, 0x09, 0x10},  {26, 3, 0x40, 0x05, 0x03},
        {27, 0, -1, 0x06, 0x30},   {29, 1, -1, 0x0F, 0x05}, {30, 2, -1, 0x0F, 0x80},  {31, 3, -1, 0x0D, 0x00},
    };
    // Subtracting 64 turns a letter into IT's effect number, so 'D' becomes 4.
    const std::vector<E> itEffects = {
        {1, 0, 40, 'D' - 64, 0x04}, {2, 0, -1, 'H' - 64, 0x46},  {3, 0, 70, 'F' - 64, 0x08}, {5, 1, -1, 'G' - 64, 0x20},
        {6, 1, 195, 'G' - 64, 0x08}, {7, 1, 90, 'J' - 64, 0x37}, {9, 2, -1, 'M' - 64, 0x20}, {10, 2, 150, 'X' - 64, 0x40},
        {11, 2, 205, 'R' - 64, 0x44}, {13, 3, 80, 'S' - 64, 0xC3}, {14, 3, -1, 'K' - 64, 0x08}, {15, 3, 100, 'L' - 64, 0x04},
        {17, 0, -1, 'S' - 64, 0x92}, {18, 1, 110, 'Q' - 64, 0x02}, {19, 2, 120, 'N' - 64, 0x12}, {21, 3, -1, 'I' - 64, 0x31},
        {22, 0, 66, 'U' - 64, 0x24}, {23, 1, -1, 'Y' - 64, 0x44}, {25, 2, -1, 'O' - 64, 0x10}, {26, 3, 32, 'P' - 64, 0x03},
        {27, 0, -1, 'W' - 64, 0x30}, {29, 1, -1, 'V' - 64, 0x60}, {30, 2, -1, 'T' - 64, 0x90}, {31, 3, -1, 'C' - 64, 0x00},
    };
    for (const E& e : it ? itEffects : xm) {
        RawCell& c = at(a, e.row, e.ch);
        c.volume = e.volume;
        c.effect = e.effect;
        c.param = e.param;
    }
    // A second pattern: the first shifted, with key-offs and note cuts.
    b = a;
    for (int row = 2; row < m.rows; row += 8) {
        at(b, row, 1).note = it ? 255 : 97;
        at(b, row, 2).note = it ? 254 : 97;
    }
    m.patterns = {a, b};
    // Returning to the first pattern plays it again with the speed, tempo and global volume that
    // the effects near its end have set.
    m.orders = {0, 1, 0};
    return m;
}

} // namespace mo3test
