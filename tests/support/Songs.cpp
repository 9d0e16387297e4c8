// Ready-made modules the tests start from.
#include "Songs.h"

#include <cmath>

namespace testmodules {

namespace {

// One period of a square wave, looped over its whole length, so a note keeps sounding until
// something else stops it.
Instrument SquareInstrument()
{
    Instrument square;
    square.name = "square";
    square.sample.name = "square";
    const int length = 64;
    for (int i = 0; i < length; ++i)
        square.sample.frames.push_back(i < length / 2 ? 100 : -100);
    square.sample.loopStart = 0;
    square.sample.loopLength = length;
    return square;
}

} // namespace

// Each pattern is played once, in order. Order entries are single bytes, so `patternCount` must
// not exceed 256. When not `audible`, the module has no instruments and its cells stay empty, but
// the timing is the same: at speed 6 and 125 BPM a row lasts 120 ms.
Module PlainSong(int patternCount, int rows, int speed, int bpm, bool audible)
{
    Module song;
    song.title = "test song";
    song.tracker = "basstest";
    // Unpacked cells take five bytes each, so the stored size depends only on rows and channels:
    // 64 rows of 2 channels are 640 bytes.
    song.packXmCells = false;
    song.speed = speed;
    song.tempo = bpm;
    if (audible)
        song.instruments.push_back(SquareInstrument());
    for (int p = 0; p < patternCount; ++p) {
        song.orders.push_back(static_cast<std::uint8_t>(p));
        song.patterns.push_back(Pattern::Grid(rows, song.channels));
        if (audible) {
            for (int r = 0; r < rows; ++r)
                song.patterns.back().At(r, 0) = {49, 1, 0, 0, 0};
        }
    }
    return song;
}

// `it` picks the coding of notes, volume bytes, effects and envelopes, so the result must go to
// the writer of that same format. The sample frames are alike in both.
Module SampleSong(bool it)
{
    Module m;
    m.title = "mo3 test song";
    m.tracker = "FastTracker v2.00   ";
    m.textPad = ' ';
    m.channels = 4;
    const int rows = 32;

    // Each half wave is 16 frames, so the loop of 256 holds 8 whole periods and joins without a
    // jump.
    Sample square;
    for (int i = 0; i < 256; ++i)
        square.frames.push_back((i / 16) % 2 ? 90 : -90);
    square.loopStart = 0;
    square.loopLength = 256;
    Sample sine;
    sine.sixteenBit = true;
    for (int i = 0; i < 2000; ++i)
        sine.frames.push_back(static_cast<int>(std::lround(20000 * std::sin(i * 0.05) * std::exp(-i / 1500.0))));
    // The loop runs from frame 1000 to 1800 and leaves 200 frames behind its end, so data beyond
    // the loop is stored as well.
    sine.loopStart = 1000;
    sine.loopLength = 800;
    sine.pingPong = true;
    sine.finetune = -16;
    sine.relativeNote = 12;
    sine.panning = 200;
    sine.c5Speed = 22050;
    for (const Sample& sample : {square, sine}) {
        Instrument in;
        in.sample = sample;
        // Taken before the push: 0 for the square, 1 for the sine. In IT this gives the two
        // instruments different settings: only the second uses its default panning, filter cutoff
        // and resonance.
        const int i = static_cast<int>(m.instruments.size());
        if (it) {
            // Volume: a fall with a sustain point; panning and pitch: a rise.
            in.volume = {{{0, 64}, {8, 44}, {16, 24}}, 1, 1, 0, 2, 0x05};
            in.panning = {{{0, -12}, {8, 0}, {16, 12}}, 1, 1, 0, 2, 0x03};
            in.pitch = in.panning;
            in.fadeOut = 64;
            in.vibratoSpeed = 4;
            in.vibratoDepth = 6;
            in.vibratoSweep = 20;
            in.vibratoType = 1;
            in.newNoteAction = i % 4;
            in.duplicateCheck = i % 2;
            in.pitchPanSeparation = i % 2 ? 8 : 0;
            in.defaultPan = i % 2 ? 32 : 0x80 | 32;
            in.filterCutoff = i % 2 ? 0x80 | 100 : 0;
            in.filterResonance = i % 2 ? 0x80 | 20 : 0;
        } else {
            // Volume: attack, decay to a sustain point; panning: a sweep.
            in.volume = {{{0, 64}, {4, 48}, {20, 32}, {40, 16}}, 2, 0, 0, 0, 0x03};
            // The flag bits differ between the formats: 0x05 loops here but sustains in the IT
            // envelopes above, and 0x03 the other way round.
            in.panning = {{{0, 16}, {10, 32}, {20, 48}}, 1, 0, 0, 2, 0x05};
            in.fadeOut = 0x200;
            in.vibratoType = 0;
            in.vibratoSweep = 8;
            in.vibratoDepth = 4;
            in.vibratoSpeed = 12;
        }
        m.instruments.push_back(in);
    }

    Pattern a = Pattern::Grid(rows, m.channels);
    // Notes on every fourth row, alternating instruments.
    for (int row = 0; row < rows; row += 4) {
        for (int ch = 0; ch < m.channels; ++ch) {
            Cell& c = a.At(row, ch);
            // IT counts notes from 0 and XM from 1, so both bases name the same key. Channels lie
            // three semitones apart and each played row is one higher: row 4, channel 1 is 52 in
            // IT and 53 in XM.
            c.note = it ? 48 + ch * 3 + row / 4 : 49 + ch * 3 + row / 4;
            c.instrument = 1 + (ch + row / 4) % 2;
        }
    }
    // Effects in the XM or IT letters.
    struct E {
        int row, ch, volume, effect, param;
    };
    // No entry lies on a multiple of 4, so none shares a row with the notes set above. The pattern
    // break sits on the last row and thus cuts nothing off. The speed and BPM set on rows 29 and
    // 30 stay in force, so the next order starts at speed 5 and 128 BPM instead of 6 and 125.
    const std::vector<E> xm = {
        {1, 0, 0x30, 0x0A, 0x04},  {2, 0, -1, 0x04, 0x46},  {3, 0, 0x65, 0x01, 0x08}, {5, 1, -1, 0x03, 0x20},
        {6, 1, 0xF4, 0x03, 0x08},  {7, 1, 0x7C, 0x00, 0x37}, {9, 2, -1, 0x0C, 0x20},  {10, 2, 0x88, 0x08, 0x40},
        {11, 2, 0xC8, 0x07, 0x44}, {13, 3, 0xA4, 0x0E, 0xC3}, {14, 3, -1, 0x14, 0x08}, {15, 3, 0xB6, 0x1B, 0x34},
        {17, 0, -1, 0x0E, 0x92},   {18, 1, 0xD3, 0x19, 0x02}, {19, 2, 0xE2, 0x21, 0x12}, {21, 3, -1, 0x10, 0x30},
        {22, 0, 0x95, 0x11, 0x24}, {23, 1, -1, 0x1D, 0x44}, {25, 2, -1, 0x09, 0x10},  {26, 3, 0x40, 0x05, 0x03},
        {27, 0, -1, 0x06, 0x30},   {29, 1, -1, 0x0F, 0x05}, {30, 2, -1, 0x0F, 0x80},  {31, 3, -1, 0x0D, 0x00},
    };
    // Subtracting 64 turns an ASCII capital into its letter number: 'D' is 68 and gives 4.
    const std::vector<E> itEffects = {
        {1, 0, 40, 'D' - 64, 0x04}, {2, 0, -1, 'H' - 64, 0x46},  {3, 0, 70, 'F' - 64, 0x08}, {5, 1, -1, 'G' - 64, 0x20},
        {6, 1, 195, 'G' - 64, 0x08}, {7, 1, 90, 'J' - 64, 0x37}, {9, 2, -1, 'M' - 64, 0x20}, {10, 2, 150, 'X' - 64, 0x40},
        {11, 2, 205, 'R' - 64, 0x44}, {13, 3, 80, 'S' - 64, 0xC3}, {14, 3, -1, 'K' - 64, 0x08}, {15, 3, 100, 'L' - 64, 0x04},
        {17, 0, -1, 'S' - 64, 0x92}, {18, 1, 110, 'Q' - 64, 0x02}, {19, 2, 120, 'N' - 64, 0x12}, {21, 3, -1, 'I' - 64, 0x31},
        {22, 0, 66, 'U' - 64, 0x24}, {23, 1, -1, 'Y' - 64, 0x44}, {25, 2, -1, 'O' - 64, 0x10}, {26, 3, 32, 'P' - 64, 0x03},
        {27, 0, -1, 'W' - 64, 0x30}, {29, 1, -1, 'V' - 64, 0x60}, {30, 2, -1, 'T' - 64, 0x90}, {31, 3, -1, 'C' - 64, 0x00},
    };
    for (const E& e : it ? itEffects : xm) {
        // Note and instrument are left alone, and a volume of -1 stays unset.
        Cell& c = a.At(e.row, e.ch);
        c.volume = e.volume;
        c.effect = e.effect;
        c.param = e.param;
    }
    // A second pattern: the first shifted, with key-offs and note cuts.
    Pattern b = a;
    // Rows 2, 10, 18 and 26. IT has separate notes for key-off (255) and cut (254), while XM gets
    // its key-off, 97, in both channels. Only the note changes, so row 10 of channel 2 and row 18
    // of channel 1 keep their effects beside it.
    for (int row = 2; row < rows; row += 8) {
        b.At(row, 1).note = it ? 255 : 97;
        b.At(row, 2).note = it ? 254 : 97;
    }
    m.patterns = {a, b};
    // The first pattern comes back after the second, so an order list longer than the pattern list
    // is covered too.
    m.orders = {0, 1, 0};
    return m;
}

} // namespace testmodules
