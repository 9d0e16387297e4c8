// XM pattern cells: one cell unpacked from a pattern's packed data.
//
// The disk's note-data reader and the MO3 tool's reader share this unpacking; each
// turns the fields into its own cells (the disk gives a note without volume the volume
// byte 63, libopenmpt's reading maps notes and effects).
#pragma once

#include "base/ByteReader.h"

#include <cstdint>

// One cell as the packed data gives it; a field the data does not give is 0.
struct XmPackedCell {
    enum : std::uint8_t {
        NOTE = 0x01,
        INSTRUMENT = 0x02,
        VOLUME = 0x04,
        EFFECT = 0x08,
        PARAM = 0x10,
    };
    std::uint8_t fields = 0; // the fields the data gave, by the bits above
    std::uint8_t note = 0;
    std::uint8_t instrument = 0;
    std::uint8_t volume = 0;
    std::uint8_t effect = 0;
    std::uint8_t param = 0;
};

// Reads the next cell: a flag byte (bit 7 set) followed by the fields its bits 0 to 4
// name, in that order, or a note byte (bit 7 clear) followed by the other four fields.
// Reads are sticky: a cell the data cuts short gets zeros for what is missing and
// leaves `in` failed (so does a read at the end of the data).
XmPackedCell ReadXmCell(CByteReader& in);
