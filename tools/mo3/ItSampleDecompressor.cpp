// Impulse Tracker's compressed samples (IT 2.14, and 2.15 with double deltas) as PCM.
#include "tools/mo3/ItSampleDecompressor.h"

#include <algorithm>

namespace mo3 {

namespace {

// This limits the decoded output of a block, not its packed size, which the u16 count in front of
// the block gives.
constexpr std::size_t kBlockBytes = 0x8000;

// Bits of one block, least significant first; Read fails once the block is used up.
class CBlockBits {
public:
    explicit CBlockBits(CByteReader block) : m_in(block) {}

    // Takes whole bytes until `count` bits are there. No width above 17 gets here, so at most 16 +
    // 8 = 24 bits wait in the 32-bit buffer. On failure `value` is left alone.
    bool Read(int count, std::uint32_t& value)
    {
        while (m_count < count) {
            std::uint8_t byte = 0;
            if (!m_in.ReadU8(byte))
                return false;
            m_buffer |= static_cast<std::uint32_t>(byte) << m_count;
            m_count += 8;
        }
        value = m_buffer & ((1u << count) - 1);
        m_buffer >>= count;
        m_count -= count;
        return true;
    }

private:
    CByteReader m_in;
    std::uint32_t m_buffer = 0;
    int m_count = 0;
};

// `startWidth` is also the largest legal width: DecodeBlock ends a block whose width goes beyond
// it.
struct WidthRules {
    int startWidth;  // 9 or 17
    int changeBits;  // bits of a new width after the escape of widths 1...6
    int bytesPerPoint;
};

// Writes points of one channel; integrators wrap like the unsigned ones of the format.
class CPointWriter {
public:
    // `start` counts points, not bytes. The writer keeps references, so `pcm` and `rules` must
    // outlive it.
    CPointWriter(std::vector<std::uint8_t>& pcm, const WidthRules& rules, bool it215, std::size_t start)
        : m_pcm(pcm), m_rules(rules), m_it215(it215), m_next(start)
    {
    }

    // Clears the integrators but not m_next, so a block goes on right behind the last point
    // written, even when the block before it ended early.
    void StartBlock() { m_first = m_second = 0; }
    void Write(std::uint32_t delta)
    {
        // Deltas 1, 1, 1 give 1, 2, 3 in m_first and 1, 3, 6 in m_second. The sums run in 32 bits,
        // but since just the low 8 or 16 are stored, the result equals that of integrators of the
        // sample's own size.
        m_first += delta;
        m_second += m_first;
        const std::uint32_t point = m_it215 ? m_second : m_first;
        const std::size_t offset = m_next * static_cast<std::size_t>(m_rules.bytesPerPoint);
        // There is no bounds check here; the `count` that the caller hands to DecodeBlock keeps
        // the offset inside the channel.
        m_pcm[offset] = static_cast<std::uint8_t>(point);
        if (m_rules.bytesPerPoint == 2)
            m_pcm[offset + 1] = static_cast<std::uint8_t>(point >> 8);
        ++m_next;
    }

private:
    std::vector<std::uint8_t>& m_pcm;
    const WidthRules& m_rules;
    bool m_it215;
    std::size_t m_next;
    std::uint32_t m_first = 0;
    std::uint32_t m_second = 0;
};

int ChangedWidth(int width, std::uint32_t code)
{
    // A change to the current width would be pointless, so the codes leave it out. At width 5,
    // code 3 gives 4, while code 4 would give 5 and is moved up to 6.
    int changed = static_cast<int>(code) + 1;
    if (changed >= width)
        ++changed;
    return changed;
}

// The delta a value of `width` bits stands for, sign-extended.
std::uint32_t SignExtended(std::uint32_t value, int width)
{
    // At width 3 the top bit is 4, so 5 becomes 5 - 8 = -3, held modulo 2^32 as the integrators
    // expect.
    const std::uint32_t top = 1u << (width - 1);
    return (value & top) ? value - (top << 1) : value;
}

// Decodes one block of at most `count` points; returns how many it wrote.
std::uint32_t DecodeBlock(CBlockBits bits, const WidthRules& rules, std::uint32_t count, CPointWriter& out)
{
    out.StartBlock();
    int width = rules.startWidth;
    std::uint32_t written = 0;
    while (written < count) {
        // Just the escape of the start width can lead here, as its low bits reach 256 for 8-bit
        // samples; the shorter escapes end at the start width. The test must precede Read and the
        // shift below, which need a small width.
        if (width > rules.startWidth)
            return written;
        std::uint32_t value = 0;
        if (!bits.Read(width, value))
            return written;
        const std::uint32_t top = 1u << (width - 1);
        if (width <= 6) {
            // At width 4 the value 8 is the escape, which leaves the deltas -7 to 7.
            if (value == top) {
                std::uint32_t code = 0;
                if (!bits.Read(rules.changeBits, code))
                    return written;
                width = ChangedWidth(width, code);
                continue;
            }
            out.Write(SignExtended(value, width));
        } else if (width < rules.startWidth) {
            // For 8-bit data at width 7, `top` is 64 and the values 60 to 67 are codes 0 to 7: 62
            // is code 2 and gives width 3, 67 is code 7 and gives width 9.
            const std::uint32_t escapes = rules.startWidth == 9 ? 4 : 8;
            if (value >= top - escapes && value < top + escapes) {
                width = ChangedWidth(width, value - (top - escapes));
                continue;
            }
            out.Write(SignExtended(value, width));
        } else {
            // The new width is given outright here, without skipping the old one: 0x103 at width 9
            // means 3 + 1 = 4. A delta needs no sign extension, because adding 255 or -1 gives the
            // same low 8 bits.
            if (value & top) {
                width = static_cast<int>(value & ~top) + 1;
                continue;
            }
            out.Write(value);
        }
        // Width changes `continue` past this line, so they don't count as points.
        ++written;
    }
    return written;
}

} // namespace

std::vector<std::uint8_t> DecompressItSample(CByteReader& in, const ItCompressedFormat& format, std::uint32_t frames)
{
    const WidthRules rules = format.sixteenBit ? WidthRules{17, 4, 2} : WidthRules{9, 3, 1};
    const std::size_t channels = format.stereo ? 2 : 1;
    // The zero fill is what makes points that no block delivers silent.
    std::vector<std::uint8_t> pcm(static_cast<std::size_t>(frames) * channels * static_cast<std::size_t>(rules.bytesPerPoint), 0);
    const std::uint32_t pointsPerBlock = static_cast<std::uint32_t>(kBlockBytes / static_cast<std::size_t>(rules.bytesPerPoint));
    for (std::size_t channel = 0; channel < channels; ++channel) {
        // Each channel starts at its own fixed place, so a channel that comes out short doesn't
        // shift the next one.
        CPointWriter out(pcm, rules, format.it215, channel * frames);
        std::uint32_t written = 0;
        std::uint16_t blockBytes = 0;
        // `written` is tested first, so a finished channel doesn't eat the length field of the
        // next channel's first block.
        while (written < frames && in.ReadU16(blockBytes)) {
            if (blockBytes == 0)
                continue;
            const std::size_t size = std::min<std::size_t>(blockBytes, in.Remaining());
            const CByteReader block(in.Current(), size);
            // Skips the block by its stated size, however many bits DecodeBlock uses, so that
            // reading resumes at the next length field.
            in.Skip(size);
            written += DecodeBlock(CBlockBits(block), rules, std::min(frames - written, pointsPerBlock), out);
        }
    }
    return pcm;
}

} // namespace mo3
