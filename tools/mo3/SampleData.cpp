// Decoding of stored sample data into signed little-endian PCM.
#include "tools/mo3/SampleData.h"

#include "base/ByteReader.h"

#include <algorithm>

namespace mo3 {

// Widens the frame count before multiplying, so the product is formed in size_t: 100 frames of
// 16-bit stereo take 100 * 2 * 2 = 400 bytes.
std::size_t StoredSampleBytes(const SampleFormat& format, std::uint32_t frames)
{
    return static_cast<std::size_t>(frames) * (format.sixteenBit ? 2u : 1u) * (format.stereo ? 2u : 1u);
}

// The caller sets sample.length first, as it gives the frame count; the format flags and data in
// the sample are overwritten.
void DecodeSample(Sample& sample, const SampleFormat& format, const std::uint8_t* stored, std::size_t available)
{
    const std::size_t bytesPerPoint = format.sixteenBit ? 2 : 1;
    const std::size_t channels = format.stereo ? 2 : 1;
    const std::size_t points = static_cast<std::size_t>(sample.length);
    sample.sixteenBit = format.sixteenBit;
    sample.stereo = format.stereo;
    // Zero-filled up front, so the early return on short input leaves the remaining points silent,
    // including a whole right channel that was never reached.
    sample.data.assign(points * channels * bytesPerPoint, 0);
    // Points are stored in the order of sample.data: all of the left channel first.
    CByteReader in(stored, available);
    std::uint8_t* out = sample.data.data();
    for (std::size_t channel = 0; channel < channels; ++channel) {
        // Delta coding restarts for each channel of a split stereo sample.
        std::uint16_t accumulator = 0;
        for (std::size_t i = 0; i < points; ++i, out += bytesPerPoint) {
            std::uint8_t bytes[2];
            if (!in.ReadBytes(bytes, bytesPerPoint))
                return;
            // bigEndian has no effect on 8-bit points, and ByteDelta leaves them as they are.
            // Delta sums wrap at 8 bits: 0x7F + 0x02 gives 0x81.
            if (!format.sixteenBit) {
                std::uint8_t value = bytes[0];
                if (format.coding == SampleCoding::Unsigned)
                    value ^= 0x80;
                else if (format.coding == SampleCoding::Delta)
                    value = static_cast<std::uint8_t>(accumulator = static_cast<std::uint8_t>(accumulator + value));
                out[0] = value;
            } else if (format.coding == SampleCoding::ByteDelta) {
                // The running sum is over bytes: low byte, then high byte.
                out[0] = static_cast<std::uint8_t>(accumulator + bytes[0]);
                out[1] = static_cast<std::uint8_t>(out[0] + bytes[1]);
                // The high byte carries over into the next point's low byte: stored 01 02 03 04
                // decodes to 01 03, then 06 0A.
                accumulator = out[1];
            } else {
                std::uint16_t value = format.bigEndian ? static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1])
                                                       : static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
                // Flipping the top bit moves the unsigned midpoint 0x8000 to signed zero.
                if (format.coding == SampleCoding::Unsigned)
                    value ^= 0x8000;
                else if (format.coding == SampleCoding::Delta)
                    value = accumulator = static_cast<std::uint16_t>(accumulator + value);
                // Written byte by byte, low first, so the output does not depend on the host's
                // byte order.
                out[0] = static_cast<std::uint8_t>(value & 0xFF);
                out[1] = static_cast<std::uint8_t>(value >> 8);
            }
        }
    }
}

std::size_t DecodeAdpcmSample(Sample& sample, const std::uint8_t* stored, std::size_t available)
{
    constexpr std::size_t kTableSize = 16;
    sample.sixteenBit = false;
    sample.stereo = false;
    sample.data.assign(sample.length, 0);
    CByteReader in(stored, available);
    std::int8_t table[kTableSize];
    if (!in.ReadBytes(table, kTableSize))
        return 0; // libopenmpt leaves the sample silent and reads nothing
    // An odd length rounds up to a whole byte: 5 points take 3 bytes, and the function returns 16
    // + 3 = 19. Truncated input lowers the count to what is left.
    const std::size_t bytes = std::min<std::size_t>((static_cast<std::size_t>(sample.length) + 1) / 2, in.Remaining());
    std::uint8_t delta = 0;
    std::size_t point = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        const std::uint8_t packed = in.U8();
        for (const int nibble : {packed & 0x0F, packed >> 4}) {
            // The table entries are signed and the sum wraps at 8 bits: 2 plus an entry of -3
            // gives 0xFF, which is -1 as a signed point.
            delta = static_cast<std::uint8_t>(delta + table[nibble]);
            // Drops the spare high nibble of the last byte when the length is odd.
            if (point < sample.data.size())
                sample.data[point++] = delta;
        }
    }
    return kTableSize + bytes;
}

// Expects length and data to be filled in already, since both decide which loops survive.
void SanitizeSampleLoops(Sample& sample)
{
    if (sample.data.empty() || sample.length == 0) {
        // libopenmpt forgets the loops of samples without data.
        sample.loopStart = sample.loopEnd = sample.sustainStart = sample.sustainEnd = 0;
        sample.loop = sample.pingPongLoop = sample.sustainLoop = sample.pingPongSustain = false;
        return;
    }
    // Ends are clamped before the starts are compared with them. With length 100, a loop 50 to 150
    // becomes 50 to 100, while 120 to 150 becomes 120 to 100 and is cleared below.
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
