// Decoding of stored sample data into signed little-endian PCM.
#pragma once

#include "tools/mo3/Module.h"

#include <cstddef>
#include <cstdint>

namespace mo3 {

// Delta: each point adds to the last; ByteDelta: 16-bit points whose bytes (low, high)
// are each a delta on the byte before (PolyTracker's coding, kept in some IT files).
enum class SampleCoding { Signed, Unsigned, Delta, ByteDelta };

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
// ModPlug's 4-bit ADPCM (8-bit mono): a table of 16 signed deltas, then two points a
// byte, low nibble first. Decodes sample.length frames from `available` stored bytes
// (points past them are silent) and returns the bytes libopenmpt takes for it.
std::size_t DecodeAdpcmSample(Sample& sample, const std::uint8_t* stored, std::size_t available);
// Applies libopenmpt's loop clean-up (loops past the end or empty are dropped).
void SanitizeSampleLoops(Sample& sample);

} // namespace mo3
