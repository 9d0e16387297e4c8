// IT pattern cells in libopenmpt's terms: commands, volume column, notes, whole patterns.
#include "tools/mo3/ItCells.h"

#include "base/ByteReader.h"

namespace mo3 {

namespace {

// Turns packed IT patterns into cells in two stages. UnpackItPattern yields a flat list of cells
// tagged with their rows, and ItChannelsUsed can widen the channel count from that list.
// PlaceItCells then converts notes, volume bytes and effects into the pattern's grid. The list
// comes first because the channel count is the width of a grid row, so it must be settled before a
// cell can be given its index.
void ConvertItEffect(Cell& cell, std::uint8_t command, std::uint8_t param)
{
    cell.param = param;
    // Setting bit 0x40 turns a command number into its letter: 1 becomes 0x41, 'A', and 26 becomes
    // 'Z'. A byte that already has the bit is matched as it stands.
    switch (command | 0x40) {
    // Command 0 with a parameter is kept as a dummy effect; only when both are zero is the cell
    // left without one.
    case '@': cell.command = param ? kFxDummy : kFxNone; break;
    case 'A': cell.command = kFxSpeed; break;
    case 'B': cell.command = kFxPositionJump; break;
    case 'C': cell.command = kFxPatternBreak; break;
    case 'D': cell.command = kFxVolumeSlide; break;
    case 'E': cell.command = kFxPortaDown; break;
    case 'F': cell.command = kFxPortaUp; break;
    case 'G': cell.command = kFxTonePorta; break;
    case 'H': cell.command = kFxVibrato; break;
    case 'I': cell.command = kFxTremor; break;
    case 'J': cell.command = kFxArpeggio; break;
    case 'K': cell.command = kFxVibratoVol; break;
    case 'L': cell.command = kFxTonePortaVol; break;
    case 'M': cell.command = kFxChannelVolume; break;
    case 'N': cell.command = kFxChannelVolSlide; break;
    case 'O': cell.command = kFxOffset; break;
    case 'P': cell.command = kFxPanningSlide; break;
    case 'Q': cell.command = kFxRetrig; break;
    case 'R': cell.command = kFxTremolo; break;
    case 'S': cell.command = kFxS3mCmdEx; break;
    case 'T': cell.command = kFxTempo; break;
    case 'U': cell.command = kFxFineVibrato; break;
    case 'V': cell.command = kFxGlobalVolume; break;
    case 'W': cell.command = kFxGlobalVolSlide; break;
    case 'X': cell.command = kFxPanning8; break;
    case 'Y': cell.command = kFxPanbrello; break;
    case 'Z': cell.command = kFxMidi; break;
    case '\\': cell.command = kFxSmoothMidi; break;
    case ']': cell.command = kFxDelayCut; break;
    case '[': cell.command = kFxXParam; break;
    case '^': cell.command = kFxFinetune; break;
    case '_': cell.command = kFxFinetuneSmooth; break;
    // This label is 0x31 + 0x41 = 0x72, so the bytes 0x32 and 0x72 both reach it; the next label
    // is 0x73 in the same way.
    case '1' + 0x41: cell.command = kFxKeyOff; break;
    case '2' + 0x41: cell.command = kFxSetEnvPosition; break;
    // An unknown command is dropped, but the parameter stored at the top stays in the cell.
    default: cell.command = kFxNone; break;
    }
}

// A volume byte outside every range leaves the cell's volume column as it was.
void ConvertItVolume(Cell& cell, std::uint8_t vol, std::uint32_t lastSavedWith)
{
    // Each range is rebased to start at 0: 80 lies in 75 to 84 and becomes a fine slide down by 5.
    // The tests from 75 to 125 give only upper bounds and lean on the earlier branches for the
    // lower ones, so their order matters. No branch takes 125 to 127, 213 to 222 or anything above
    // 232.
    if (vol <= 64) {
        cell.volumeCommand = kVolVolume;
        cell.volume = vol;
    } else if (vol >= 128 && vol <= 192) {
        cell.volumeCommand = kVolPanning;
        cell.volume = static_cast<std::uint8_t>(vol - 128);
    } else if (vol < 75) {
        cell.volumeCommand = kVolFineUp;
        cell.volume = static_cast<std::uint8_t>(vol - 65);
    } else if (vol < 85) {
        cell.volumeCommand = kVolFineDown;
        cell.volume = static_cast<std::uint8_t>(vol - 75);
    } else if (vol < 95) {
        cell.volumeCommand = kVolSlideUp;
        cell.volume = static_cast<std::uint8_t>(vol - 85);
    } else if (vol < 105) {
        cell.volumeCommand = kVolSlideDown;
        cell.volume = static_cast<std::uint8_t>(vol - 95);
    } else if (vol < 115) {
        cell.volumeCommand = kVolPortaDown;
        cell.volume = static_cast<std::uint8_t>(vol - 105);
    } else if (vol < 125) {
        cell.volumeCommand = kVolPortaUp;
        cell.volume = static_cast<std::uint8_t>(vol - 115);
    } else if (vol >= 193 && vol <= 202) {
        cell.volumeCommand = kVolTonePorta;
        cell.volume = static_cast<std::uint8_t>(vol - 193);
    } else if (vol >= 203 && vol <= 212) {
        // 205 gives a depth of 2. The switch to vibrato speed needs a nonzero value and a known
        // version, so a lastSavedWith of 0 keeps the depth.
        cell.volumeCommand = kVolVibratoDepth;
        cell.volume = static_cast<std::uint8_t>(vol - 203);
        // Old ModPlug versions saved vibrato speed here.
        if (cell.volume && lastSavedWith && lastSavedWith <= 0x01170254)
            cell.volumeCommand = kVolVibratoSpeed;
    } else if (vol >= 223 && vol <= 232) {
        cell.volumeCommand = kVolOffset;
        cell.volume = static_cast<std::uint8_t>(vol - 223);
    }
}

// Notes move up by one, so 60 becomes 61 and the lowest note, 0, becomes 1. Of the rest, 0xFD
// means no note, 0xFE and 0xFF pass through unchanged, and other values above kNoteMax turn into a
// fade.
std::uint8_t ConvertItNote(std::uint8_t note)
{
    if (note < 0x80)
        note = static_cast<std::uint8_t>(note + 1);
    if (note > kNoteMax && note < 0xFD)
        return kNoteFade;
    if (note == 0xFD)
        return kNoteNone;
    return note;
}

} // namespace

// Stops after the given number of rows or when the unpacker reports the end, whichever comes
// first. Data that ends early therefore gives a shorter list, not an error.
std::vector<ItPlacedCell> UnpackItPattern(const std::uint8_t* packed, std::size_t size, std::uint32_t rows)
{
    std::vector<ItPlacedCell> cells;
    CByteReader in(packed, size);
    // The unpacker's memory is created zeroed on each call, so nothing remembered in one pattern
    // reaches the next.
    ItPatternMemory memory{};
    CItPatternCells unpacker(in, ItChannelNumbering::Extended127, memory);
    std::uint32_t row = 0;
    ItPackedCell cell;
    while (row < rows) {
        const CItPatternCells::Item item = unpacker.Next(cell);
        if (item == CItPatternCells::Item::End)
            break;
        // Only row ends advance the row, so an empty row adds no cell yet still moves later cells
        // down.
        if (item == CItPatternCells::Item::RowEnd)
            ++row;
        else
            cells.push_back({row, cell});
    }
    return cells;
}

// Returns the given count or a larger one, never a smaller, so the result can be passed back in to
// cover several patterns.
std::uint16_t ItChannelsUsed(const std::vector<ItPlacedCell>& cells, std::uint16_t channels)
{
    for (const ItPlacedCell& placed : cells) {
        const int channel = placed.cell.channel;
        // A cell with none of the low four mask bits set does not widen the grid. With 4 channels,
        // a cell on channel 9 raises the count to 10; channel 126 is the last that can, giving
        // 127.
        if ((placed.cell.mask & 0x0F) && channel >= channels && channel < 127)
            channels = static_cast<std::uint16_t>(channel + 1);
    }
    return channels;
}

// The grid in pattern.cells must already hold every listed row at this channel count: cells are
// addressed as row * channels + channel, so with 4 channels, row 2 and channel 3 is index 11.
void PlaceItCells(const std::vector<ItPlacedCell>& cells, std::uint16_t channels, std::uint32_t lastSavedWith,
                  Pattern& pattern)
{
    // libopenmpt remembers a channel's fields as it converted them, and converts into
    // the cell in place: a field the mask leaves out keeps what the cell held.
    Cell last[kItMemoryChannels] = {};
    for (const ItPlacedCell& placed : cells) {
        const ItPackedCell& p = placed.cell;
        const auto channel = static_cast<std::size_t>(p.channel);
        Cell dummy;
        // A cell beyond the grid's width is converted into a throwaway, since its index would land
        // in the next row: channel 5 of 4 would hit channel 1 one row down.
        Cell& cell = channel < channels ? pattern.cells[placed.row * channels + channel] : dummy;
        Cell& remembered = last[channel];
        const std::uint8_t m = p.mask;
        // Recalled fields are filled in first and fresh ones after, so a fresh value wins when the
        // mask asks for both. The memory holds converted values, so a recall must not convert
        // again.
        if (m & ItPackedCell::LAST_NOTE)
            cell.note = remembered.note;
        if (m & ItPackedCell::LAST_INSTRUMENT)
            cell.instrument = remembered.instrument;
        if (m & ItPackedCell::LAST_VOLUME) {
            cell.volumeCommand = remembered.volumeCommand;
            cell.volume = remembered.volume;
        }
        if (m & ItPackedCell::LAST_COMMAND) {
            cell.command = remembered.command;
            cell.param = remembered.param;
        }
        if (m & ItPackedCell::NOTE)
            cell.note = remembered.note = ConvertItNote(p.note);
        if (m & ItPackedCell::INSTRUMENT)
            cell.instrument = remembered.instrument = p.instrument;
        if (m & ItPackedCell::VOLUME) {
            ConvertItVolume(cell, p.volume, lastSavedWith);
            // The memory is taken from the cell, not from the packed byte. A volume byte such as
            // 126 changes nothing in the cell, and whatever the cell then holds becomes the
            // remembered volume.
            remembered.volumeCommand = cell.volumeCommand;
            remembered.volume = cell.volume;
        }
        if (m & ItPackedCell::COMMAND) {
            ConvertItEffect(cell, p.command, p.param);
            // The effect is remembered even when it converted to none, so a later recall repeats
            // that result along with its parameter.
            remembered.command = cell.command;
            remembered.param = cell.param;
        }
    }
}

} // namespace mo3
