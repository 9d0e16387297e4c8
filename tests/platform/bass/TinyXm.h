// Tests of the BASS stand-in: small XM modules built in memory, to know their rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace basstest {

struct XmCell {
    std::uint8_t note = 0; // 1..96, 97 = key off
    std::uint8_t instrument = 0;
    std::uint8_t volume = 0;
    std::uint8_t effect = 0;
    std::uint8_t param = 0;
};

struct XmPattern {
    XmPattern(int rowCount, int channelCount);
    XmCell& At(int row, int channel) { return cells[row * channels + channel]; }
    int rows;
    int channels;
    std::vector<XmCell> cells;
};

struct XmSong {
    int channels = 2;
    int speed = 6;
    int bpm = 125;
    int restart = 0;
    std::vector<std::uint8_t> orders;
    std::vector<XmPattern> patterns;
    // Instrument 1: a looping square wave (8-bit, full volume), for audible notes.
    bool squareInstrument = false;
};

// XM effect numbers used by the tests.
constexpr std::uint8_t kXmPositionJump = 0x0B;
constexpr std::uint8_t kXmPatternBreak = 0x0D; // parameter in decimal digits
constexpr std::uint8_t kXmExtended = 0x0E;     // 0x6x: pattern loop
constexpr std::uint8_t kXmSetSpeed = 0x0F;     // below 0x20 speed, else BPM

std::vector<std::uint8_t> BuildXm(const XmSong& song);
// A song of `patternCount` patterns of `rows` rows, played in order, speed and BPM given;
// every row of channel 0 plays a note of the square instrument when `audible`.
XmSong PlainSong(int patternCount, int rows, int speed, int bpm, bool audible);
// Writes bytes to a file under the test's temporary folder and returns its path.
std::string WriteTempFile(const std::string& name, const std::vector<std::uint8_t>& bytes);

} // namespace basstest
