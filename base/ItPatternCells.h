// IT pattern cells: a pattern's packed data unpacked item by item (cells and row ends).
//
// The disk's note-data reader and the MO3 tool's reader share this unpacking; each
// places the cells in its own grid and keeps its own model of them. The channel memory
// (last mask and last fields of every channel) belongs to the caller: IT clears it with
// every pattern, the disk's note data keeps it from one pattern to the next.
#pragma once

#include "base/ByteReader.h"

#include <array>
#include <cstdint>

// How a channel byte names its channel: Impulse Tracker's 64 channels, (byte - 1) AND
// 63, or the up to 127 channels of OpenMPT's files, (byte AND 127) - 1 (with 0x80
// naming channel 0).
enum class ItChannelNumbering { Wrap64, Extended127 };

// What the packed format remembers for one channel: values as stored.
struct ItChannelMemory {
    std::uint8_t mask = 0;
    std::uint8_t note = 0;
    std::uint8_t instrument = 0;
    std::uint8_t volume = 0;
    std::uint8_t command = 0;
    std::uint8_t param = 0;
};

constexpr int kItMemoryChannels = 128;
using ItPatternMemory = std::array<ItChannelMemory, kItMemoryChannels>;

// One cell: the channel's mask for it and the fields it carries, values as stored.
struct ItPackedCell {
    enum : std::uint8_t {
        NOTE = 0x01,
        INSTRUMENT = 0x02,
        VOLUME = 0x04,
        COMMAND = 0x08,
        LAST_NOTE = 0x10,
        LAST_INSTRUMENT = 0x20,
        LAST_VOLUME = 0x40,
        LAST_COMMAND = 0x80,
    };
    int channel = 0;
    std::uint8_t mask = 0;
    // A field the mask gives twice (stored and remembered) has the stored value.
    std::uint8_t note = 0;
    std::uint8_t instrument = 0;
    std::uint8_t volume = 0;
    std::uint8_t command = 0;
    std::uint8_t param = 0;
    // The data ended inside the cell: the stored fields it lacks are 0.
    bool cut = false;

    bool HasNote() const { return (mask & (NOTE | LAST_NOTE)) != 0; }
    bool HasInstrument() const { return (mask & (INSTRUMENT | LAST_INSTRUMENT)) != 0; }
    bool HasVolume() const { return (mask & (VOLUME | LAST_VOLUME)) != 0; }
    bool HasCommand() const { return (mask & (COMMAND | LAST_COMMAND)) != 0; }
};

class CItPatternCells {
public:
    enum class Item { Cell, RowEnd, End };

    CItPatternCells(CByteReader& packed, ItChannelNumbering numbering, ItPatternMemory& memory)
        : m_in(packed), m_numbering(numbering), m_memory(memory)
    {
    }

    // The next item of the data. A channel byte whose new mask is missing ends the
    // data; a cell cut short is still given (marked `cut`) and ends it. Memory keeps
    // only the fields read whole.
    Item Next(ItPackedCell& cell);

private:
    int ChannelOf(std::uint8_t channelByte) const;

    CByteReader& m_in;
    ItChannelNumbering m_numbering;
    ItPatternMemory& m_memory;
};
