// MO3's lossless sample compression: delta prediction with adaptive-width residuals.
#include "tools/mo3/Mo3SampleCoder.h"

#include "tools/mo3/ModuleError.h"

#include "base/ByteReader.h"

#include <algorithm>

namespace mo3 {

namespace {

// Turns PCM samples into a bit stream and back, one point at a time. Packing and unpacking both
// start from the same state and pass each point's folded residual and value through Advance, which
// sets the prediction and low-part width for the next point. Because no width is written to the
// stream, the two loops must make identical choices in identical order. The bit packer and
// unpacker beneath them hide the byte boundaries.
struct CoderState {
    int width;           // bits of the fixed low part
    std::int32_t next = 0; // prediction
    std::int32_t previous = 0;
};

// Counts down from bit 31 to the first set bit, so 9 gives 3. The loop stops at bit 0, so 0 and 1
// both give 0.
int HighestBit(std::uint32_t value)
{
    int bit = 31;
    while (bit > 0 && !(value >> bit))
        --bit;
    return bit;
}

// Updates the state after a point; returns the sample value as stored.
std::int32_t Advance(CoderState& state, std::uint32_t folded, std::int32_t residual, std::int32_t value, bool sixteenBit)
{
    const int lowest = sixteenBit ? -32768 : -128;
    const int highest = sixteenBit ? 32767 : 127;
    // Sizes below 4 count as 1, which keeps the averaged width from falling under 1.
    const int size = folded < 4 ? 1 : HighestBit(folded);
    state.width = (state.width + size) >> 1;
    // With 8-bit points, a first value of 5 against prediction 0 has residual 5, so the next
    // prediction is 10 + 2 - 0 = 12. This line needs the old previous, so it must run before the
    // next one.
    state.next = std::clamp(value * 2 + (residual >> 1) - state.previous, lowest, highest);
    state.previous = value;
    return value;
}

std::int32_t PointAt(const Sample& sample, std::size_t index)
{
    // Low byte first; the cast to a signed type restores the sign.
    if (sample.sixteenBit)
        return static_cast<std::int16_t>(sample.data[index * 2] | (sample.data[index * 2 + 1] << 8));
    return static_cast<std::int8_t>(sample.data[index]);
}

class CBitPacker {
public:
    void Bit(bool bit)
    {
        // A count of 0 means the last byte is full or there is none yet, so a zeroed byte is
        // added. Unused low bits of the final byte therefore stay 0.
        if (m_used == 0)
            m_bytes.push_back(0);
        if (bit)
            m_bytes.back() = static_cast<std::uint8_t>(m_bytes.back() | (0x80u >> m_used));
        m_used = (m_used + 1) & 7;
    }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
    int m_used = 0;
};

class CBitUnpacker {
public:
    CBitUnpacker(const std::uint8_t* data, std::size_t size) : m_in(data, size) {}
    unsigned Bit()
    {
        // Loads a byte only when a bit is needed, so padding after the last point is never
        // examined.
        if (m_left == 0) {
            if (!m_in.ReadU8(m_byte))
                Fail("compressed sample data ends early");
            m_left = 8;
        }
        --m_left;
        return (m_byte >> m_left) & 1;
    }

private:
    CByteReader m_in;
    std::uint8_t m_byte = 0;
    int m_left = 0; // bits of m_byte not yet taken
};

} // namespace

std::vector<std::uint8_t> PackDeltaPrediction(const Sample& sample)
{
    const bool wide = sample.sixteenBit;
    const int bits = wide ? 16 : 8;
    const std::uint32_t mask = wide ? 0xFFFF : 0xFF;
    const std::size_t points = static_cast<std::size_t>(sample.length) * (sample.stereo ? 2 : 1);
    // Data shorter than the length and channel count call for also yields an empty result.
    if (points == 0 || sample.data.size() < points * (wide ? 2 : 1))
        return {};
    CBitPacker out;
    CoderState state{wide ? 8 : 4};
    for (std::size_t i = 0; i < points; ++i) {
        const std::int32_t value = PointAt(sample, i);
        // The difference wraps at the sample width: value 127 against prediction -128 gives 0xFF,
        // a residual of -1. Unpacking adds with the same mask and gets 127 back.
        const std::uint32_t residualBits = (static_cast<std::uint32_t>(value) - static_cast<std::uint32_t>(state.next)) & mask;
        // The residual as a signed value of the sample's width.
        const std::int32_t residual =
            residualBits >= (1u << (bits - 1)) ? static_cast<std::int32_t>(residualBits) - (1 << bits) : static_cast<std::int32_t>(residualBits);
        // Residual 5 folds to 11 and -3 folds to 4, so small residuals of either sign give small
        // numbers.
        const std::uint32_t folded = residual >= 0 ? (residualBits << 1) | 1 : ((~residualBits & mask) << 1);
        const std::uint32_t high = folded >> state.width;
        const int groupBits = (wide && state.width < 5) ? 2 : 1;
        // At least one group is written, even when the high part is 0. Folded 11 at width 4
        // becomes group 0, more bit 0, then 1011.
        int groups = 1;
        while ((high >> (groups * groupBits)) != 0)
            ++groups;
        for (int g = groups - 1; g >= 0; --g) {
            for (int b = groupBits - 1; b >= 0; --b)
                out.Bit((high >> (g * groupBits + b)) & 1);
            out.Bit(g > 0);
        }
        for (int b = state.width - 1; b >= 0; --b)
            out.Bit((folded >> b) & 1);
        Advance(state, folded, residual, value, wide);
    }
    return out.Take();
}

std::vector<std::uint8_t> UnpackDeltaPrediction(const std::uint8_t* packed, std::size_t size, std::uint32_t frames,
                                                bool sixteenBit, bool stereo)
{
    const int bits = sixteenBit ? 16 : 8;
    const std::uint32_t mask = sixteenBit ? 0xFFFF : 0xFF;
    const std::size_t points = static_cast<std::size_t>(frames) * (stereo ? 2 : 1);
    std::vector<std::uint8_t> pcm(points * (sixteenBit ? 2 : 1));
    CBitUnpacker in(packed, size);
    CoderState state{sixteenBit ? 8 : 4};
    for (std::size_t i = 0; i < points; ++i) {
        std::uint32_t folded = 0;
        // Must be chosen from the width before Advance changes it, exactly as in packing.
        const int groupBits = (sixteenBit && state.width < 5) ? 2 : 1;
        do {
            for (int b = 0; b < groupBits; ++b)
                folded = ((folded << 1) | in.Bit()) & mask;
        } while (in.Bit());
        for (int b = 0; b < state.width; ++b)
            folded = ((folded << 1) | in.Bit()) & mask;
        // Undoes the folding: 11 gives 5, while 4 gives 2, whose complement 0xFD is -3 in 8 bits.
        std::uint32_t magnitude = folded >> 1;
        if (!(folded & 1))
            magnitude = ~magnitude & mask;
        const std::int32_t residual = magnitude >= (1u << (bits - 1)) ? static_cast<std::int32_t>(magnitude) - (1 << bits)
                                                                     : static_cast<std::int32_t>(magnitude);
        const std::uint32_t raw = (magnitude + static_cast<std::uint32_t>(state.next)) & mask;
        const std::int32_t value = raw >= (1u << (bits - 1)) ? static_cast<std::int32_t>(raw) - (1 << bits) : static_cast<std::int32_t>(raw);
        if (sixteenBit) {
            pcm[i * 2] = static_cast<std::uint8_t>(raw & 0xFF);
            pcm[i * 2 + 1] = static_cast<std::uint8_t>(raw >> 8);
        } else {
            pcm[i] = static_cast<std::uint8_t>(raw);
        }
        Advance(state, folded, residual, value, sixteenBit);
    }
    return pcm;
}

} // namespace mo3
