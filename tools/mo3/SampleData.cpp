// Decoding of stored sample data into signed little-endian PCM.
#include "tools/mo3/SampleData.h"

namespace mo3 {

std::size_t StoredSampleBytes(const SampleFormat& format, std::uint32_t frames)
{
    return static_cast<std::size_t>(frames) * (format.sixteenBit ? 2u : 1u) * (format.stereo ? 2u : 1u);
}

void DecodeSample(Sample& sample, const SampleFormat& format, const std::uint8_t* stored, std::size_t available)
{
    const std::size_t bytesPerPoint = format.sixteenBit ? 2 : 1;
    const std::size_t channels = format.stereo ? 2 : 1;
    const std::size_t points = static_cast<std::size_t>(sample.length);
    sample.sixteenBit = format.sixteenBit;
    sample.stereo = format.stereo;
    sample.data.assign(points * channels * bytesPerPoint, 0);
    for (std::size_t channel = 0; channel < channels; ++channel) {
        // Delta coding restarts for each channel of a split stereo sample.
        std::uint16_t accumulator = 0;
        for (std::size_t i = 0; i < points; ++i) {
            const std::size_t index = channel * points + i;
            const std::size_t offset = index * bytesPerPoint;
            if (offset + bytesPerPoint > available)
                return;
            std::uint16_t value;
            if (format.sixteenBit) {
                value = format.bigEndian ? static_cast<std::uint16_t>((stored[offset] << 8) | stored[offset + 1])
                                         : static_cast<std::uint16_t>(stored[offset] | (stored[offset + 1] << 8));
                if (format.coding == SampleCoding::Unsigned)
                    value ^= 0x8000;
                else if (format.coding == SampleCoding::Delta)
                    value = accumulator = static_cast<std::uint16_t>(accumulator + value);
                sample.data[offset] = static_cast<std::uint8_t>(value & 0xFF);
                sample.data[offset + 1] = static_cast<std::uint8_t>(value >> 8);
            } else {
                value = stored[offset];
                if (format.coding == SampleCoding::Unsigned)
                    value ^= 0x80;
                else if (format.coding == SampleCoding::Delta)
                    value = accumulator = static_cast<std::uint8_t>(accumulator + value);
                sample.data[offset] = static_cast<std::uint8_t>(value);
            }
        }
    }
}

void SanitizeSampleLoops(Sample& sample)
{
    if (sample.data.empty() || sample.length == 0) {
        // libopenmpt forgets the loops of samples without data.
        sample.loopStart = sample.loopEnd = sample.sustainStart = sample.sustainEnd = 0;
        sample.loop = sample.pingPongLoop = sample.sustainLoop = sample.pingPongSustain = false;
        return;
    }
    if (sample.sustainEnd > sample.length)
        sample.sustainEnd = sample.length;
    if (sample.loopEnd > sample.length)
        sample.loopEnd = sample.length;
    if (sample.sustainStart >= sample.sustainEnd) {
        sample.sustainStart = sample.sustainEnd = 0;
        sample.sustainLoop = sample.pingPongSustain = false;
    }
    if (sample.loopStart >= sample.loopEnd) {
        sample.loopStart = sample.loopEnd = 0;
        sample.loop = sample.pingPongLoop = false;
    }
}

} // namespace mo3
