// The scene files' text encoding of binary mesh arrays.
#include "tools/scenegen/MeshText.h"

#include <cstring>

namespace scenegen {

// Both directions run bits through a small accumulator from its low end: the encoder adds eight
// and takes six, the decoder adds six and takes eight. The single byte 1 becomes "ba", and
// decoding that yields 1 again with four leftover bits dropped.
std::string EncodeMeshText(const std::vector<std::uint8_t>& bytes, std::size_t lineLength)
{
    std::string text;
    const std::size_t chars = (bytes.size() * 8 + 5) / 6;
    text.reserve(chars + (lineLength ? chars / lineLength : 0));
    std::uint32_t acc = 0;
    int bits = 0;
    std::size_t written = 0;
    auto put = [&](std::uint32_t value) {
        // The line feed is put before the next character, not after a full line, so the text never
        // ends in one.
        if (lineLength && written && written % lineLength == 0)
            text += '\n';
        text += kMeshAlphabet[value & 63];
        ++written;
    };
    for (std::uint8_t b : bytes) {
        acc |= static_cast<std::uint32_t>(b) << bits;
        bits += 8;
        while (bits >= 6) {
            put(acc);
            acc >>= 6;
            bits -= 6;
        }
    }
    // Two or four bits can remain; they become one last character.
    if (bits > 0)
        put(acc);
    return text;
}

std::vector<std::uint8_t> DecodeMeshText(const std::string& text)
{
    std::vector<std::uint8_t> bytes;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        // strchr also finds the terminator, which would otherwise decode as the value 66.
        if (c == '\0')
            continue;
        const char* at = std::strchr(kMeshAlphabet, c);
        if (!at)
            continue;
        // Values 64 and 65 reach into the next value's lowest bit, as the reader adds them.
        acc += static_cast<std::uint32_t>(at - kMeshAlphabet) << bits;
        bits += 6;
        if (bits >= 8) {
            bytes.push_back(static_cast<std::uint8_t>(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    }
    return bytes;
}

} // namespace scenegen
