// Decoding of stored sample data into signed little-endian PCM.
#pragma once

#include "tools/mo3/Module.h"

#include <cstddef>
#include <cstdint>

namespace mo3 {

enum class SampleCoding { Signed, Unsigned, Delta };

struct SampleFormat {
    bool sixteenBit = false;
    bool stereo = false; // channels stored one after the other
    bool bigEndian = false;
    SampleCoding coding = SampleCoding::Signed;
};

// Number of stored bytes for `frames` frames.
std::size_t StoredSampleBytes(const SampleFormat& format, std::uint32_t frames);
// Decodes `frames` frames from `available` bytes into sample.data; frames past the end
// of the stored bytes are silent, as libopenmpt leaves them.
void DecodeSample(Sample& sample, const SampleFormat& format, const std::uint8_t* stored, std::size_t available);
// Applies libopenmpt's loop clean-up (loops past the end or empty are dropped).
void SanitizeSampleLoops(Sample& sample);

} // namespace mo3
