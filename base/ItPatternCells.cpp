// IT pattern cells: a pattern's packed data unpacked item by item (cells and row ends).
#include "base/ItPatternCells.h"

// Wrap64 gives 0 to 63, the other numbering 0 to 126; Next uses the result as an index into
// m_memory. Byte 0x41 is channel 0 under Wrap64 and 64 otherwise; the flag bit 0x80 never affects
// the result.
int CItPatternCells::ChannelOf(std::uint8_t channelByte) const
{
    if (m_numbering == ItChannelNumbering::Wrap64)
        return (channelByte - 1) & 63;
    const int channel = channelByte & 0x7F;
    return channel ? channel - 1 : 0;
}

// At a row end, or when no channel byte is left, cell is not touched.
CItPatternCells::Item CItPatternCells::Next(ItPackedCell& cell)
{
    std::uint8_t channelByte = 0;
    if (!m_in.ReadU8(channelByte))
        return Item::End;
    if (channelByte == 0)
        return Item::RowEnd;
    cell = ItPackedCell{};
    cell.channel = ChannelOf(channelByte);
    ItChannelMemory& last = m_memory[static_cast<std::size_t>(cell.channel)];
    // The top bit announces a new mask, which is remembered for the channel; without it the
    // channel's previous mask applies again.
    if ((channelByte & 0x80) && !m_in.ReadU8(last.mask))
        return Item::End;
    cell.mask = last.mask;

    // Remembered fields first, so that a field also stored takes the stored value, even
    // one the data cuts short (it reads 0).
    if (cell.mask & ItPackedCell::LAST_NOTE)
        cell.note = last.note;
    if (cell.mask & ItPackedCell::LAST_INSTRUMENT)
        cell.instrument = last.instrument;
    if (cell.mask & ItPackedCell::LAST_VOLUME)
        cell.volume = last.volume;
    if (cell.mask & ItPackedCell::LAST_COMMAND) {
        cell.command = last.command;
        cell.param = last.param;
    }
    if (cell.mask & ItPackedCell::NOTE) {
        cell.note = m_in.U8();
        // A value the data cut short is not remembered.
        if (!m_in.Failed())
            last.note = cell.note;
    }
    if (cell.mask & ItPackedCell::INSTRUMENT) {
        cell.instrument = m_in.U8();
        if (!m_in.Failed())
            last.instrument = cell.instrument;
    }
    if (cell.mask & ItPackedCell::VOLUME) {
        cell.volume = m_in.U8();
        if (!m_in.Failed())
            last.volume = cell.volume;
    }
    if (cell.mask & ItPackedCell::COMMAND) {
        cell.command = m_in.U8();
        cell.param = m_in.U8();
        // Command and parameter are remembered together or not at all.
        if (!m_in.Failed()) {
            last.command = cell.command;
            last.param = cell.param;
        }
    }
    // Failure is sticky, so one test covers every field above; the cut cell is still returned, and
    // the next call finds the End.
    cell.cut = m_in.Failed();
    return Item::Cell;
}
