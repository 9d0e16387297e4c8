// Builders of small XM and IT files in memory, for reader and note-data tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testmodules {

using Bytes = std::vector<std::uint8_t>;

// Assembles XM and IT files in a growing byte vector, with multi-byte numbers stored low byte
// first. The XM builder appends its fields in file order, so adding or dropping one shifts all
// that follow. The IT builder instead fills a zeroed header at fixed positions and patches its
// offset table as each pattern's place becomes known. Packed cells are copied unchecked, so
// damaged patterns can be built too.
inline void PutU16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void PutU32(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

struct XMPatternSpec {
    unsigned rows;
    Bytes packed;
};

// An XM file with the given channels, order list and patterns (no instruments).
inline Bytes BuildXM(unsigned channels, const Bytes& orders, const std::vector<XMPatternSpec>& patterns)
{
    Bytes out;
    const char id[] = "Extended Module: ";
    // 17 leaves out the terminating zero of the literal but keeps the blank after the colon.
    out.insert(out.end(), id, id + 17);
    std::string name = "test module";
    name.resize(20, '\0');
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0x1A);
    std::string tracker = "builder";
    tracker.resize(20, '\0');
    out.insert(out.end(), tracker.begin(), tracker.end());
    PutU16(out, 0x0104);
    // The header size counts from its own field at byte 60: 4 bytes here, eight 16-bit fields and
    // the 256-byte order table make 276, so patterns start at 336.
    PutU32(out, 276);
    PutU16(out, static_cast<unsigned>(orders.size())); // song length
    PutU16(out, 0);                                    // restart
    PutU16(out, channels);
    PutU16(out, static_cast<unsigned>(patterns.size()));
    PutU16(out, 0); // instruments
    PutU16(out, 1); // linear frequencies
    PutU16(out, 6);
    PutU16(out, 125);
    Bytes table(256, 0);
    std::memcpy(table.data(), orders.data(), orders.size() < 256 ? orders.size() : 256);
    out.insert(out.end(), table.begin(), table.end());
    for (const XMPatternSpec& pattern : patterns) {
        // The pattern header length includes itself: 4 + 1 + 2 + 2 = 9.
        PutU32(out, 9);
        out.push_back(0);
        PutU16(out, pattern.rows);
        PutU16(out, static_cast<unsigned>(pattern.packed.size()));
        out.insert(out.end(), pattern.packed.begin(), pattern.packed.end());
    }
    return out;
}

struct ITPatternSpec {
    unsigned rows;
    Bytes packed;
    bool empty = false; // stored with offset 0
};

// An IT file with the given order list and patterns (no instruments or samples).
inline Bytes BuildIT(const Bytes& orders, const std::vector<ITPatternSpec>& patterns)
{
    Bytes out(192, 0);
    std::memcpy(out.data(), "IMPM", 4);
    std::memcpy(out.data() + 4, "test module", 11);
    auto set16 = [&](std::size_t at, unsigned v) {
        out[at] = static_cast<std::uint8_t>(v);
        out[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    set16(32, static_cast<unsigned>(orders.size()));
    set16(34, 0);
    set16(36, 0);
    set16(38, static_cast<unsigned>(patterns.size()));
    set16(40, 0x0214);
    set16(42, 0x0214);
    out.insert(out.end(), orders.begin(), orders.end());
    std::size_t offsetTable = out.size();
    // The table must be reserved before any pattern is appended, because its size moves them: with
    // two orders and two patterns it starts at 194 and the first pattern at 202.
    out.resize(out.size() + 4 * patterns.size(), 0);
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        std::uint32_t offset = 0;
        if (!patterns[i].empty) {
            // Taken before the append, so it points at the pattern's 8-byte header and not at its
            // cells.
            offset = static_cast<std::uint32_t>(out.size());
            PutU16(out, static_cast<unsigned>(patterns[i].packed.size()));
            PutU16(out, patterns[i].rows);
            PutU32(out, 0);
            out.insert(out.end(), patterns[i].packed.begin(), patterns[i].packed.end());
        }
        for (int b = 0; b < 4; ++b)
            out[offsetTable + 4 * i + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(offset >> (8 * b));
    }
    return out;
}

} // namespace testmodules
