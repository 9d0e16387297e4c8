// Small XM and IT files built in memory for the MO3 tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mo3test {

// One pattern cell in the file's own coding (XM: note 1...97, volume byte, effect
// number and parameter; IT: note 0...119/254/255, volume byte 0...212, effect letter
// number A=1 and parameter). `has*` fields decide what is stored.
struct RawCell {
    int note = -1;
    int instrument = -1;
    int volume = -1;
    int effect = -1;
    int param = 0;
};

struct RawSample {
    bool sixteenBit = false;
    std::vector<int> frames; // signed values
    std::uint32_t loopStart = 0;
    std::uint32_t loopLength = 0;
    bool pingPong = false;
    int volume = 64;
    int finetune = 0;    // XM
    int relativeNote = 0; // XM
    int panning = 128;
    std::uint32_t c5Speed = 8363; // IT
};

struct RawModule {
    int channels = 4;
    int rows = 16;
    int speed = 6;
    int tempo = 125;
    bool linearSlides = true;
    std::vector<std::vector<RawCell>> patterns; // rows * channels cells each
    std::vector<int> orders{0};
    std::vector<RawSample> samples; // XM: one instrument per sample; IT: same
    bool volumeEnvelope = true;
    // IT: embed a MIDI macro configuration whose SF0 macro sets the filter resonance
    // (libopenmpt's default sets the cutoff).
    bool midiMacros = false;
    std::string trackerName = "FastTracker v2.00   ";
};

std::vector<std::uint8_t> BuildXm(const RawModule& module);
std::vector<std::uint8_t> BuildIt(const RawModule& module, bool instrumentMode = true);
// A module with a little of everything: notes, instruments, volume column and effects.
RawModule SampleSong(bool it);

} // namespace mo3test
