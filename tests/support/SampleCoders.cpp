// Sample codings the module writers can store: IT compression and ModPlug's ADPCM.
#include "SampleCoders.h"

#include <cstdlib>

namespace testmodules {

namespace {

// Bits, least significant first.
class BitWriter {
public:
    // A byte is added only when a bit needs it, so a partly filled last byte keeps zeros in its
    // high bits.
    void Write(int width, std::uint32_t value)
    {
        for (int i = 0; i < width; ++i) {
            if (m_used == 0)
                bytes.push_back(0);
            if ((value >> i) & 1)
                bytes.back() = static_cast<std::uint8_t>(bytes.back() | (1 << m_used));
            m_used = (m_used + 1) & 7;
        }
    }
    std::vector<std::uint8_t> bytes;

private:
    int m_used = 0;
};

// The narrowest width whose plain values hold `delta` (signed, within the point size).
int WidthFor(int delta, int startWidth, int escapes)
{
    for (int width = 1; width < startWidth; ++width) {
        const int top = 1 << (width - 1);
        // Some bit patterns of each width announce a width change, so plain values must stop short
        // of them. Up to width 6 that is the single pattern `top`: width 6 holds -31 to 31. From
        // width 7 it is a run of 2 * `escapes` patterns around `top`: in 8-bit data width 7 holds
        // -60 to 59 and leaves 60 to 67 free.
        const int low = width <= 6 ? -top + 1 : -top + escapes;
        const int high = width <= 6 ? top - 1 : top - escapes - 1;
        if (delta >= low && delta <= high)
            return width;
    }
    return startWidth;
}

// The change is written in the old width, which a reader is still using at that point. `from` and
// `to` must differ, because the code skips the current width: from 7, width 6 is code 5 and width
// 8 is code 6.
void ChangeWidth(BitWriter& bits, int from, int to, int startWidth, int changeBits, int escapes)
{
    const std::uint32_t code = static_cast<std::uint32_t>(to < from ? to - 1 : to - 2);
    const std::uint32_t top = 1u << (from - 1);
    if (from <= 6) {
        bits.Write(from, top);
        bits.Write(changeBits, code);
    } else if (from < startWidth) {
        // From 7 to 9 in 8-bit data this writes 64 - 4 + 7 = 67.
        bits.Write(from, top - static_cast<std::uint32_t>(escapes) + code);
    } else {
        bits.Write(from, top | static_cast<std::uint32_t>(to - 1));
    }
}

// Wraps to a signed value of `bits` bits. In 8 bits a step from -100 to 100 is 200, kept as -56;
// adding that to -100 wraps round to 100 again.
int Wrapped(int value, int bits)
{
    const int range = 1 << bits;
    value &= range - 1;
    return value >= range / 2 ? value - range : value;
}

} // namespace

std::vector<std::uint8_t> ItCompress(const std::vector<int>& points, bool sixteenBit, bool it215)
{
    const int pointBits = sixteenBit ? 16 : 8;
    const int startWidth = sixteenBit ? 17 : 9;
    const int changeBits = sixteenBit ? 4 : 3;
    const int escapes = sixteenBit ? 8 : 4;
    const std::size_t blockPoints = sixteenBit ? 0x4000 : 0x8000;
    std::vector<std::uint8_t> out;
    for (std::size_t start = 0; start < points.size(); start += blockPoints) {
        // Width and both predecessors start afresh, so each block decodes without the one before.
        BitWriter bits;
        int width = startWidth;
        int previous = 0, previousDelta = 0;
        for (std::size_t i = start; i < points.size() && i < start + blockPoints; ++i) {
            const int delta = Wrapped(points[i] - previous, pointBits);
            previous = points[i];
            int value = delta;
            if (it215) {
                value = Wrapped(delta - previousDelta, pointBits);
                previousDelta = delta;
            }
            const int wanted = WidthFor(value, startWidth, escapes);
            if (wanted != width) {
                ChangeWidth(bits, width, wanted, startWidth, changeBits, escapes);
                width = wanted;
            }
            // The start width is one bit wider than a point. That top bit stays clear for data, as
            // setting it means a width change.
            if (width == startWidth)
                bits.Write(width, static_cast<std::uint32_t>(value) & ((1u << pointBits) - 1));
            else
                bits.Write(width, static_cast<std::uint32_t>(value) & ((1u << width) - 1));
        }
        out.push_back(static_cast<std::uint8_t>(bits.bytes.size() & 0xFF));
        out.push_back(static_cast<std::uint8_t>(bits.bytes.size() >> 8));
        out.insert(out.end(), bits.bytes.begin(), bits.bytes.end());
    }
    return out;
}

std::vector<std::uint8_t> AdpcmEncode(const std::vector<int>& points)
{
    static constexpr int kTable[16] = {0, 1, 2, 4, 8, 16, 32, 64, -1, -2, -4, -8, -16, -32, -64, -128};
    std::vector<std::uint8_t> out;
    for (int delta : kTable)
        out.push_back(static_cast<std::uint8_t>(delta));
    // Follows the decoder's value, not the exact point, so errors do not add up: for points of 100
    // it goes 64, 96, 100.
    int current = 0;
    for (std::size_t i = 0; i < points.size(); i += 2) {
        int nibbles[2] = {0, 0};
        // With an odd number of points the last high nibble stays 0, a delta of 0.
        for (int n = 0; n < 2 && i + static_cast<std::size_t>(n) < points.size(); ++n) {
            int best = 0;
            for (int k = 1; k < 16; ++k) {
                if (std::abs(Wrapped(current + kTable[k], 8) - points[i + static_cast<std::size_t>(n)]) <
                    std::abs(Wrapped(current + kTable[best], 8) - points[i + static_cast<std::size_t>(n)]))
                    best = k;
            }
            nibbles[n] = best;
            current = Wrapped(current + kTable[best], 8);
        }
        out.push_back(static_cast<std::uint8_t>(nibbles[0] | (nibbles[1] << 4)));
    }
    return out;
}

} // namespace testmodules
