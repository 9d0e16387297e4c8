/*
 * Accepts or refuses a run of Ogg pages by walking it page by page. IsOggVorbisSampleData starts
 * after the 4-byte length and calls OggPageSize at each position; the size returned leads to the
 * next page, and 0 ends the walk with a refusal. Each page is checked against a CRC table built at
 * compile time.
 */
#include "tools/mo3/OggPages.h"

#include <array>
#include <cstring>

namespace mo3 {

namespace {

constexpr std::size_t kPageHeaderSize = 27;
constexpr std::size_t kChecksumOffset = 22;

// Ogg's CRC-32: polynomial 0x04C11DB7, most significant bit first, no reflection, no
// initial or final inversion.
constexpr std::array<std::uint32_t, 256> MakeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        table[i] = crc;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

std::uint32_t PageChecksum(const std::uint8_t* page, std::size_t size)
{
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // The four checksum bytes count as zero, because Ogg computes the sum with that field
        // cleared.
        const std::uint8_t byte = (i >= kChecksumOffset && i < kChecksumOffset + 4) ? 0 : page[i];
        crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

} // namespace

std::size_t OggPageSize(const std::uint8_t* data, std::size_t size)
{
    if (size < kPageHeaderSize || std::memcmp(data, "OggS", 4) != 0)
        return 0;
    const std::size_t segments = data[26];
    if (size < kPageHeaderSize + segments)
        return 0;
    // Header, segment table and the sum of its entries: two segments of 255 and 10 bytes give 27 +
    // 2 + 265 = 294.
    std::size_t pageSize = kPageHeaderSize + segments;
    for (std::size_t i = 0; i < segments; ++i)
        pageSize += data[kPageHeaderSize + i];
    if (size < pageSize)
        return 0;
    const std::uint32_t stored = static_cast<std::uint32_t>(data[22]) | (static_cast<std::uint32_t>(data[23]) << 8) |
                                 (static_cast<std::uint32_t>(data[24]) << 16) | (static_cast<std::uint32_t>(data[25]) << 24);
    return PageChecksum(data, pageSize) == stored ? pageSize : 0;
}

bool IsOggVorbisSampleData(const std::uint8_t* data, std::size_t size)
{
    // Without this test, a bare 4-byte length would pass with no page behind it.
    if (size < 8)
        return false;
    for (std::size_t at = 4; at < size;) {
        const std::size_t page = OggPageSize(data + at, size - at);
        if (page == 0)
            return false;
        at += page;
    }
    return true;
}

} // namespace mo3
