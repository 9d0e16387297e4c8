// The LZ scheme that MO3 files use for their music data.
#include "tools/mo3/Mo3Compressor.h"

#include "tools/mo3/ModuleError.h"

#include "base/ByteReader.h"

#include <algorithm>

namespace mo3 {

namespace {

// These two distances decide how much a coded length is shortened. Compressor and decompressor
// share them through Adjust, so changing one changes the stream format.
constexpr std::size_t kNear = 1280;
constexpr std::size_t kFar = 32000;
// The window, the chain depth and the copy limit bound the search and can be tuned without
// touching the decoder. A run longer than kMaxCopy becomes several copies, the later ones able to
// reuse the distance cheaply.
constexpr std::size_t kWindow = 1u << 17;
constexpr int kChainDepth = 96;
constexpr std::size_t kHashBits = 15;
constexpr std::size_t kMaxCopy = 32768;

class CBitWriter {
public:
    explicit CBitWriter(std::vector<std::uint8_t>& out) : m_out(out) {}
    void Bit(bool bit)
    {
        // The control byte is reserved when its first bit is needed and filled in later, while
        // literals and distance bytes pile up behind it. The decoder fetches a control byte at
        // that same moment, so the order of Bit and Byte calls is part of the format.
        if (m_bitsLeft == 0) {
            m_controlPos = m_out.size();
            m_out.push_back(0);
            m_bitsLeft = 8;
        }
        --m_bitsLeft;
        if (bit)
            m_out[m_controlPos] = static_cast<std::uint8_t>(m_out[m_controlPos] | (1u << m_bitsLeft));
    }
    void Byte(std::uint8_t value) { m_out.push_back(value); }
    // A number of at least 2: the bits after its leading one, each followed by "more".
    void Number(std::uint32_t value)
    {
        // 6 is binary 110: the leading one is implied, then come (1, more) and (0, end), four bits
        // in all. A zero has no leading one and must not be passed.
        int top = 31;
        while (!(value >> top))
            --top;
        for (int i = top - 1; i >= 0; --i) {
            Bit((value >> i) & 1);
            Bit(i > 0);
        }
    }
    void Length(std::uint32_t value)
    {
        // The pair 0, 0 announces a longer length, so a length of 0 can't be coded. Length 8 is
        // written as 0, 0 and then Number(6).
        if (value <= 3) {
            Bit(value & 2);
            Bit(value & 1);
        } else {
            Bit(false);
            Bit(false);
            Number(value - 2);
        }
    }

private:
    std::vector<std::uint8_t>& m_out;
    std::size_t m_controlPos = 0;
    int m_bitsLeft = 0;
};

// Must agree with CBitWriter::Number, which writes two bits for each bit below the leading one;
// otherwise the finder weighs copies wrongly.
int NumberBits(std::uint32_t value)
{
    int top = 31;
    while (!(value >> top))
        --top;
    return 2 * top;
}

int LengthBits(std::uint32_t value) { return value <= 3 ? 2 : 2 + NumberBits(value - 2); }

// Gives 1 up to distance 1280, 2 from 1281 and 3 from 32001. It applies to newly given distances,
// not to a repeated one.
std::uint32_t Adjust(std::size_t distance) { return 1u + (distance > kNear) + (distance > kFar); }

// Bits for a copy; 0 when the copy cannot be coded.
int CopyBits(std::size_t distance, std::size_t length, std::size_t previous)
{
    // One flag bit, two bits for Number(2), then the unshortened length. Even a one-byte copy
    // costs 5 bits here against 9 for a literal.
    if (distance == previous)
        return 1 + 2 + LengthBits(static_cast<std::uint32_t>(length));
    const std::uint32_t adjust = Adjust(distance);
    // The shortened length must be at least 1, because 0 is the escape in Length.
    if (length <= adjust)
        return 0;
    // The high part is raised by 3 because 2 means "same distance" and a number can't be below 2.
    // Distance 300 with length 5 costs 1 + 4 + 8 + 4 = 17 bits against 45 as literals.
    return 1 + NumberBits(static_cast<std::uint32_t>(((distance - 1) >> 8) + 3)) + 8 +
           LengthBits(static_cast<std::uint32_t>(length - adjust));
}

struct Match {
    std::size_t distance = 0;
    std::size_t length = 0;
    int gain = 0; // bits saved against literals
};

class CMatchFinder {
public:
    // m_head holds the latest position for each hash and m_chain the one before it, with SIZE_MAX
    // as the end. The data is held by reference and must outlive the finder.
    explicit CMatchFinder(const std::vector<std::uint8_t>& data)
        : m_data(data), m_head(std::size_t(1) << kHashBits, SIZE_MAX), m_chain(data.size(), SIZE_MAX)
    {
    }

    // Positions must come in rising order and once each: Best relies on the chains running from
    // near to far, and a repeated position could link to itself.
    void Insert(std::size_t pos)
    {
        if (pos + 3 > m_data.size())
            return;
        const std::size_t h = Hash(pos);
        // The old head has to be saved before it is replaced, or the chain would point back at
        // `pos`.
        m_chain[pos] = m_head[h];
        m_head[h] = pos;
    }

    Match Best(std::size_t pos, std::size_t previous) const
    {
        Match best;
        const std::size_t limit = std::min<std::size_t>(m_data.size() - pos, kMaxCopy);
        auto consider = [&](std::size_t distance) {
            std::size_t length = 0;
            const std::uint8_t* a = m_data.data() + pos;
            const std::uint8_t* b = a - distance;
            // The comparison may run past `pos` into the bytes being coded. That is valid, since
            // the decoder copies byte by byte and has written them by then.
            while (length < limit && a[length] == b[length])
                ++length;
            // Try the full length and, for costly length codes, nothing shorter.
            if (length == 0)
                return;
            const int bits = CopyBits(distance, length, previous);
            if (bits == 0)
                return;
            // A literal costs 9 bits, its flag and its byte. On equal gain the earlier candidate
            // stays, first the repeated distance and then the nearer one.
            const int gain = static_cast<int>(length) * 9 - bits;
            if (gain > best.gain) {
                best.distance = distance;
                best.length = length;
                best.gain = gain;
            }
        };
        // The repeated distance is tried apart from the chains because it pays off at one or two
        // bytes, too short for the three-byte hash to find. Zero means no copy has been made yet.
        if (previous && previous <= pos)
            consider(previous);
        if (pos + 3 <= m_data.size()) {
            std::size_t candidate = m_head[Hash(pos)];
            // Chains run from the newest position back, so the first candidate beyond the window
            // ends the search.
            for (int depth = 0; depth < kChainDepth && candidate != SIZE_MAX && pos - candidate <= kWindow; ++depth) {
                consider(pos - candidate);
                candidate = m_chain[candidate];
            }
        }
        return best;
    }

private:
    std::size_t Hash(std::size_t pos) const
    {
        // Different triples may share a hash; `consider` compares the real bytes, so that costs
        // time but not correctness.
        const std::uint32_t v = m_data[pos] | (m_data[pos + 1] << 8) | (m_data[pos + 2] << 16);
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    const std::vector<std::uint8_t>& m_data;
    std::vector<std::size_t> m_head;
    std::vector<std::size_t> m_chain;
};

} // namespace

std::vector<std::uint8_t> CompressMusicData(const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> out;
    if (data.empty())
        return out;
    out.reserve(data.size() / 2 + 16);
    CBitWriter writer(out);
    // The first byte has no flag, as there is nothing before it to copy; the decompressor reads it
    // the same way.
    writer.Byte(data[0]);
    CMatchFinder finder(data);
    finder.Insert(0);
    std::size_t previous = 0;
    std::size_t pos = 1;
    while (pos < data.size()) {
        Match match = finder.Best(pos, previous);
        if (match.gain > 0 && pos + 1 < data.size()) {
            // One step of lazy matching: prefer a literal when the next position copies better.
            const Match next = finder.Best(pos + 1, previous);
            // The later copy must save over 9 bits more, the price of the literal put before it.
            // Setting the gain to 0 sends this position down the literal path, and the next round
            // searches again.
            if (next.gain > match.gain + 9)
                match.gain = 0;
        }
        if (match.gain <= 0) {
            writer.Bit(false);
            writer.Byte(data[pos]);
            finder.Insert(pos);
            ++pos;
            continue;
        }
        writer.Bit(true);
        if (match.distance == previous) {
            writer.Number(2);
            writer.Length(static_cast<std::uint32_t>(match.length));
        } else {
            writer.Number(static_cast<std::uint32_t>(((match.distance - 1) >> 8) + 3));
            // The low byte must stand between the number and the length, because the length bits
            // may open a new control byte behind it.
            writer.Byte(static_cast<std::uint8_t>((match.distance - 1) & 0xFF));
            writer.Length(static_cast<std::uint32_t>(match.length - Adjust(match.distance)));
            previous = match.distance;
        }
        // Positions inside the copy are entered too, so that later copies can start in the middle
        // of it.
        for (std::size_t i = 0; i < match.length; ++i)
            finder.Insert(pos + i);
        pos += match.length;
    }
    return out;
}

std::vector<std::uint8_t> DecompressMusicData(const std::uint8_t* stream, std::size_t streamSize, std::size_t size)
{
    std::vector<std::uint8_t> out;
    if (size == 0)
        return out;
    out.reserve(size);
    CByteReader in(stream, streamSize);
    auto byte = [&]() -> std::uint8_t {
        std::uint8_t value = 0;
        if (!in.ReadU8(value))
            Fail("compressed music data ends early");
        return value;
    };
    // Holds the unread bits with a single 1 below them as an end mark. Zero makes the first call
    // load a byte.
    unsigned control = 0;
    auto bit = [&]() -> unsigned {
        control <<= 1;
        unsigned carry = (control >> 8) & 1;
        control &= 0xFF;
        // When nothing is left after the shift, the bit just moved out was the end mark, not data,
        // and a new byte is loaded. Byte 0xA0 becomes 0x141: carry 1 is its first bit and 0x41
        // keeps the other seven plus the mark.
        if (control == 0) {
            control = (static_cast<unsigned>(byte()) << 1) + 1;
            carry = (control >> 8) & 1;
            control &= 0xFF;
        }
        return carry;
    };
    auto number = [&]() -> std::uint32_t {
        std::uint32_t value = 1;
        do {
            value = (value << 1) | bit();
            // The check comes before the next shift, so the value can't overflow 32 bits.
            if (value > (1u << 30))
                Fail("compressed music data holds an impossible number");
        } while (bit());
        return value;
    };
    out.push_back(byte());
    std::size_t previous = 0;
    while (out.size() < size) {
        if (!bit()) {
            out.push_back(byte());
            continue;
        }
        std::uint32_t n = number();
        std::size_t distance;
        std::uint32_t adjust = 0;
        // number() gives at least 2, so the subtraction of 3 below can't wrap. For distance 300, n
        // is 4 and the low byte 43: ((1 << 8) | 43) + 1.
        if (n == 2) {
            distance = previous;
        } else {
            distance = ((static_cast<std::size_t>(n - 3) << 8) | byte()) + 1;
            adjust = Adjust(distance);
            previous = distance;
        }
        std::uint32_t length = (bit() << 1);
        length |= bit();
        if (length == 0)
            length = number() + 2;
        length += adjust;
        // A distance of 0 arises when a stream asks for the previous distance before it has given
        // one. The loop condition keeps `size - out.size()` above zero.
        if (distance == 0 || distance > out.size() || length > size - out.size())
            Fail("compressed music data copies from outside its output");
        // out.size() grows with each byte, so the source moves along and may overlap the new
        // output: distance 1 with length 5 repeats the last byte five times.
        for (std::uint32_t i = 0; i < length; ++i)
            out.push_back(out[out.size() - distance]);
    }
    return out;
}

} // namespace mo3
