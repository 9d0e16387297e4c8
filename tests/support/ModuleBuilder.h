// Tracker modules (XM and IT) described in memory and written out as files, for tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testmodules {

using Bytes = std::vector<std::uint8_t>;

// One pattern cell in the file's own coding (XM: note 1...97, volume byte, effect number
// and parameter; IT: note 0...119/254/255, volume byte 0...212, effect letter number A=1
// and parameter). A negative field is not stored (packed) or stored as 0 (unpacked XM).
struct Cell {
    int note = -1;
    int instrument = -1;
    int volume = -1;
    int effect = -1;
    int param = 0;
};

// A pattern is either a grid of cells, coded by the writer, or (with no cells) the
// bytes in `packed`, stored as they are: reader tests hand-pack the odd cases.
struct Pattern {
    unsigned rows = 0;
    Bytes packed;
    bool empty = false; // IT: stored as offset 0 instead of data
    int channels = 0;   // of the grid
    std::vector<Cell> cells{}; // rows * channels, row by row

    static Pattern Grid(int rows, int channels);
    Cell& At(int row, int channel) { return cells[static_cast<std::size_t>(row * channels + channel)]; }
};

// Envelope points are (tick, value). XM writes `sustainStart` as its sustain point.
struct Envelope {
    std::vector<std::pair<int, int>> points;
    int sustainStart = 0;
    int sustainEnd = 0;
    int loopStart = 0;
    int loopEnd = 0;
    int flags = 0; // the format's own flag byte
};

struct Sample {
    std::string name = "sample";
    bool sixteenBit = false;
    std::vector<int> frames; // signed values
    std::uint32_t loopStart = 0;
    std::uint32_t loopLength = 0;
    bool pingPong = false;
    int volume = 64;
    int finetune = 0;     // XM
    int relativeNote = 0; // XM
    int panning = 128;
    std::uint32_t c5Speed = 8363; // IT
    // IT: stereo, with this right channel (as many frames as `frames`); empty for mono.
    std::vector<int> right;
    // IT: a sustain loop.
    std::uint32_t sustainStart = 0;
    std::uint32_t sustainLength = 0;
    bool sustainPingPong = false;
    // How the data is stored: as the format's plain PCM, IT-compressed (IT 2.14 or 2.15),
    // or as ModPlug's 4-bit ADPCM (8-bit mono only).
    enum class Coding { Plain, ItCompressed, ItCompressed215, Adpcm };
    Coding coding = Coding::Plain;
    // XM: data stored as given instead of `frames` (its header then states these bytes).
    Bytes raw;
};

// An instrument playing one sample on every note (XM: sample 0; IT: its own sample).
struct Instrument {
    std::string name = "instrument";
    Sample sample;
    Envelope volume;
    Envelope panning;
    Envelope pitch; // IT
    int fadeOut = 0;
    // Auto-vibrato (XM: instrument, IT: sample).
    int vibratoType = 0;
    int vibratoSweep = 0;
    int vibratoDepth = 0;
    int vibratoSpeed = 0;
    // IT only, raw header bytes.
    int newNoteAction = 0;
    int duplicateCheck = 0;
    int pitchPanSeparation = 0;
    int defaultPan = 0x80 | 32; // 0x80: not used
    int filterCutoff = 0;       // 0x80: used
    int filterResonance = 0;    // 0x80: used
};

struct Module {
    std::string title = "test module";
    std::string tracker = "builder"; // XM
    char textPad = '\0';             // XM: what pads the title, tracker and instrument names
    int channels = 2;
    int speed = 6;
    int tempo = 125;
    int restart = 0; // XM
    bool linearSlides = true;
    bool packXmCells = true; // XM: flag-byte packing, else five bytes a cell
    int xmVersion = 0x0104;  // XM: 0x0102 and 0x0103 store patterns and samples after the instruments
    Bytes orders;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
    // IT: instruments written (else their samples alone, in sample mode).
    bool itInstrumentMode = true;
    // IT: embed a MIDI macro configuration whose SF0 macro sets the filter resonance
    // (libopenmpt's default sets the cutoff).
    bool itMidiMacros = false;
    // IT: the tracker version (0x5xxx: OpenMPT x.xx; 0x1xxx: Schism Tracker) and the
    // header's reserved field (Schism Tracker's build day from 0x1FFF on).
    int itTrackerVersion = 0x0214;
    std::uint32_t itReserved = 0;
    int itFormatVersion = 0x0214; // below 0x0200: Impulse Tracker 1.x instruments
    // IT: bytes after each instrument header (OpenMPT's sample map high bytes, ModPlug's
    // modular block).
    Bytes itInstrumentTail;
    // IT: a channel (0-based) muted in the header, -1 for none.
    int itMutedChannel = -1;
    // IT: blocks between the header's tables and the first instrument (pattern and
    // channel names, mix plugins), as stored.
    Bytes itBlocks;
    // Bytes after everything else (XM: after the instruments; IT: after the patterns),
    // e.g. a tracker's extension blocks.
    Bytes trailer;
    // IT: a header of the counts and versions only (the rest zero, no order list end),
    // for reader tests that never play the file.
    bool itBareHeader = false;
};

Bytes XmFile(const Module& module);
Bytes ItFile(const Module& module);

// Files of the given patterns alone (no instruments), for the pattern readers.
Bytes PatternXm(unsigned channels, const Bytes& orders, const std::vector<Pattern>& patterns);
Bytes PatternIt(const Bytes& orders, const std::vector<Pattern>& patterns);

// XM effect numbers.
constexpr std::uint8_t kXmPositionJump = 0x0B;
constexpr std::uint8_t kXmPatternBreak = 0x0D; // parameter in decimal digits
constexpr std::uint8_t kXmExtended = 0x0E;     // 0x6x: pattern loop
constexpr std::uint8_t kXmSetSpeed = 0x0F;     // below 0x20 speed, else BPM

} // namespace testmodules
