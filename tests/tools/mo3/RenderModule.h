// Renders a module with libopenmpt to 48 kHz stereo 16-bit PCM, for comparing copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mo3test {

struct Rendering {
    bool loaded = false;
    std::string type; // libopenmpt's "type" metadata
    std::vector<std::int16_t> pcm; // interleaved left/right
    std::vector<std::string> patternNames;
    std::vector<std::string> channelNames;
};

// Renders up to `seconds` (0 = to the end) with libopenmpt's default settings and the
// given interpolation filter length (0 = libopenmpt's default).
Rendering RenderModule(const std::vector<std::uint8_t>& file, double seconds, int filterLength = 0);

struct Difference {
    std::size_t frames = 0;      // frames compared
    std::size_t lengthDelta = 0; // difference of the rendered lengths in frames
    int largest = 0;             // largest sample difference
    std::size_t differing = 0;   // differing samples
};

Difference Compare(const Rendering& a, const Rendering& b);

} // namespace mo3test
