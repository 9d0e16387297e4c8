// Little-endian byte output shared by the module writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testmodules {

struct ByteWriter {
    std::vector<std::uint8_t> d;
    void U8(int v) { d.push_back(static_cast<std::uint8_t>(v)); }
    void U16(int v)
    {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U32(std::uint32_t v)
    {
        U16(static_cast<int>(v & 0xFFFF));
        U16(static_cast<int>(v >> 16));
    }
    // Writes exactly n bytes: a longer string is cut and a shorter one is filled with pad, so
    // Text("IMPM", 4) adds no terminator.
    void Text(const std::string& s, std::size_t n, char pad = '\0')
    {
        for (std::size_t i = 0; i < n; ++i)
            U8(i < s.size() ? s[i] : pad);
    }
    void Zeros(std::size_t n) { d.insert(d.end(), n, 0); }
    // Overwrites four bytes already written, for an offset known only later; at + 4 must not
    // exceed d.size().
    void Put32(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            d[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void Append(const std::vector<std::uint8_t>& bytes) { d.insert(d.end(), bytes.begin(), bytes.end()); }
};

} // namespace testmodules
