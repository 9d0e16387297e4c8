// XM pattern cells in libopenmpt's terms: effects, volume column, notes, whole patterns.
#include "tools/mo3/XmCells.h"

#include "base/XmPatternCells.h"

#include <algorithm>

namespace mo3 {

namespace {

// Longer patterns are cut to this many rows. The rest of their packed data goes undecoded, but the
// reader still moves past it.
constexpr std::uint32_t kMaxPatternRows = 1024;

// The parameter is copied first, so a case only touches it when its meaning changes. An unknown
// command becomes kFxNone but keeps its parameter.
void ConvertXmEffect(Cell& cell, std::uint8_t command, std::uint8_t param)
{
    cell.param = param;
    if (!(command | param)) {
        cell.command = kFxNone;
        return;
    }
    switch (command) {
    case 0x00: cell.command = param ? kFxArpeggio : kFxNone; break;
    case 0x01: cell.command = kFxPortaUp; break;
    case 0x02: cell.command = kFxPortaDown; break;
    case 0x03: cell.command = kFxTonePorta; break;
    case 0x04: cell.command = kFxVibrato; break;
    case 0x05: cell.command = kFxTonePortaVol; break;
    case 0x06: cell.command = kFxVibratoVol; break;
    case 0x07: cell.command = kFxTremolo; break;
    case 0x08: cell.command = kFxPanning8; break;
    case 0x09: cell.command = kFxOffset; break;
    case 0x0A: cell.command = kFxVolumeSlide; break;
    case 0x0B: cell.command = kFxPositionJump; break;
    case 0x0C: cell.command = kFxVolume; break;
    // The parameter holds two decimal digits, one per nibble: 0x25 becomes 2 * 10 + 5 = row 25,
    // not 37.
    case 0x0D:
        cell.command = kFxPatternBreak;
        cell.param = static_cast<std::uint8_t>((param >> 4) * 10 + (param & 0x0F));
        break;
    case 0x0E: cell.command = kFxModCmdEx; break;
    // One command serves both settings, split by value: 0x1F still sets the speed, 0x20 is already
    // a tempo.
    case 0x0F: cell.command = param < 0x20 ? kFxSpeed : kFxTempo; break;
    // Commands above 9 are numbered as letters with A = 10, so 'G' - 55 is 16 and 'Z' - 55 is 35;
    // the cases after Z continue that count.
    case 'G' - 55: cell.command = kFxGlobalVolume; break;
    case 'H' - 55: cell.command = kFxGlobalVolSlide; break;
    case 'K' - 55: cell.command = kFxKeyOff; break;
    case 'L' - 55: cell.command = kFxSetEnvPosition; break;
    case 'P' - 55: cell.command = kFxPanningSlide; break;
    case 'R' - 55: cell.command = kFxRetrig; break;
    case 'T' - 55: cell.command = kFxTremor; break;
    case 'W' - 55: cell.command = kFxDummy; break;
    case 'X' - 55: cell.command = kFxXFinePortaUpDown; break;
    case 'Y' - 55: cell.command = kFxPanbrello; break;
    case 'Z' - 55: cell.command = kFxMidi; break;
    case 36: cell.command = kFxSmoothMidi; break;
    case 37: cell.command = kFxSmoothMidi; break;
    case 38: cell.command = kFxXParam; break;
    default: cell.command = kFxNone; break;
    }
}

// Values below 0x10 and from 0x51 to 0x5F match neither branch and leave the cell's volume fields
// at their defaults.
void ConvertXmVolume(Cell& cell, std::uint8_t volume)
{
    // Indexed by the high nibble less 6, so the order matters and the ten entries cover 0x60 to
    // 0xFF exactly. For example 0xC8 gives index 6, kVolPanning, and its 8 is scaled to 32.
    static constexpr std::uint8_t kVolumeEffects[] = {
        kVolSlideDown,   kVolSlideUp,       kVolFineDown,    kVolFineUp,         kVolVibratoSpeed,
        kVolVibratoDepth, kVolPanning,      kVolPanSlideLeft, kVolPanSlideRight, kVolTonePorta,
    };
    if (volume >= 0x10 && volume <= 0x50) {
        cell.volumeCommand = kVolVolume;
        cell.volume = static_cast<std::uint8_t>(volume - 0x10);
    } else if (volume >= 0x60) {
        cell.volumeCommand = kVolumeEffects[(volume - 0x60) >> 4];
        cell.volume = volume & 0x0F;
        if (cell.volumeCommand == kVolPanning)
            cell.volume = static_cast<std::uint8_t>(cell.volume * 4);
    }
}

// Notes 1 to 96 move up an octave to 13 to 108, in step with the offset of 12 that the XM reader
// uses for the instrument keyboard. Other note values leave the default note.
Cell ConvertXmCell(const XmPackedCell& packed)
{
    Cell cell;
    if (packed.note == 97)
        cell.note = kNoteKeyOff;
    else if (packed.note > 0 && packed.note < 97)
        cell.note = static_cast<std::uint8_t>(packed.note + 12);
    cell.instrument = packed.instrument == 0xFF ? 0 : packed.instrument;
    ConvertXmEffect(cell, packed.effect, packed.param);
    ConvertXmVolume(cell, packed.volume);
    return cell;
}

} // namespace

void ReadXmPatterns(CModuleInput& in, Module& module, std::uint16_t count, bool byteRowCount)
{
    module.patterns.resize(count);
    for (Pattern& pattern : module.patterns) {
        const std::size_t start = in.Tell();
        const std::uint32_t headerSize = in.U32("a pattern header");
        in.Skip(1, "a pattern header");
        // The byte form is widened before adding one, so 0xFF means 256 rows and cannot wrap to 0;
        // only the 16-bit form can reach the default of 64 below.
        std::uint32_t rows = byteRowCount ? in.U8("a pattern header") + 1u : in.U16("a pattern header");
        const std::uint16_t packedSize = in.U16("a pattern header");
        if (rows == 0)
            rows = 64;
        rows = std::min(rows, kMaxPatternRows);
        // The header size counts from the start of the header, its own four bytes included, so a
        // longer header is passed over here.
        in.Seek(start + headerSize, "a pattern");
        if (!in.CanRead(packedSize))
            Fail("the file ends inside the data of pattern %zu", static_cast<std::size_t>(&pattern - module.patterns.data()));
        // Past the end of the packed data libopenmpt reads zeros, as the sticky reads do.
        CByteReader packed(in.Current(), packedSize);
        // The next pattern starts after the stated size, however many bytes the cells below
        // consume.
        in.Skip(packedSize, "pattern data");
        pattern.rows = rows;
        // Cells lie row by row, one per channel, in the order the packed data stores them.
        pattern.cells.assign(static_cast<std::size_t>(rows) * module.channels, Cell{});
        if (packedSize == 0)
            continue;
        for (Cell& cell : pattern.cells)
            cell = ConvertXmCell(ReadXmCell(packed));
    }
}

} // namespace mo3
