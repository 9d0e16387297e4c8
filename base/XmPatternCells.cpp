// XM pattern cells: one cell unpacked from a pattern's packed data.
#include "base/XmPatternCells.h"

// Unpacks one cell by first settling which fields follow, then reading them in fixed order, so
// both packed forms share the reads below.
XmPackedCell ReadXmCell(CByteReader& in)
{
    XmPackedCell cell;
    const std::uint8_t first = in.U8();
    if (first & 0x80) {
        // 0x83 gives 0x03, so note and instrument follow; 0x80 alone is an empty cell of one byte.
        cell.fields = first & 0x1F;
        if (cell.fields & XmPackedCell::NOTE)
            cell.note = in.U8();
    } else {
        cell.fields = XmPackedCell::NOTE | XmPackedCell::INSTRUMENT | XmPackedCell::VOLUME | XmPackedCell::EFFECT |
                      XmPackedCell::PARAM;
        // This byte is already the note, so four more are read.
        cell.note = first;
    }
    if (cell.fields & XmPackedCell::INSTRUMENT)
        cell.instrument = in.U8();
    if (cell.fields & XmPackedCell::VOLUME)
        cell.volume = in.U8();
    if (cell.fields & XmPackedCell::EFFECT)
        cell.effect = in.U8();
    if (cell.fields & XmPackedCell::PARAM)
        cell.param = in.U8();
    return cell;
}
