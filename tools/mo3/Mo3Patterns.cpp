// Pattern cells as MO3 command lists, and back the way libopenmpt reads them.
#include "tools/mo3/Mo3Patterns.h"

#include <iterator>

namespace mo3 {

namespace {

// IT volume-column tone portamento speeds, by volume column value 0...9.
constexpr std::uint8_t kItPortaVolume[10] = {0x00, 0x01, 0x04, 0x08, 0x10, 0x20, 0x40, 0x60, 0x80, 0xFF};

// Effect column meaning of each MO3 command where it has a single one.
constexpr std::uint8_t kPlainEffect[] = {
    kFxNone,          kFxNone,           kFxNone,           kFxArpeggio,    kFxPortaUp,         kFxPortaDown,
    kFxTonePorta,     kFxVibrato,        kFxTonePortaVol,   kFxVibratoVol,  kFxTremolo,         kFxPanning8,
    kFxOffset,        kFxVolumeSlide,    kFxPositionJump,   kFxVolume,      kFxPatternBreak,    kFxModCmdEx,
    kFxTempo,         kFxTremor,         kFxNone,           kFxNone,        kFxGlobalVolume,    kFxGlobalVolSlide,
    kFxKeyOff,        kFxSetEnvPosition, kFxPanningSlide,   kFxNone,        kFxRetrig,          kFxXFinePortaUpDown,
    kFxXFinePortaUpDown, kFxNone,        kFxNone,           kFxSpeed,       kFxVolumeSlide,     kFxPortaDown,
    kFxPortaUp,       kFxTremor,         kFxRetrig,         kFxFineVibrato, kFxChannelVolume,   kFxChannelVolSlide,
    kFxPanningSlide,  kFxS3mCmdEx,       kFxTempo,          kFxGlobalVolSlide, kFxPanbrello,    kFxMidi,
    kFxNone,          kFxNone,           kFxNone,           kFxNone,        kFxNone,            kFxXParam,
    kFxSmoothMidi,    kFxDelayCut,       kFxFinetune,       kFxFinetuneSmooth,
};

// Writes at most one command for the volume column. What comes back depends on the decoders below,
// which may read a value as an effect instead; EncodeTrack counts such cells.
void EncodeVolume(ModuleType type, const Cell& cell, std::vector<Mo3Command>& out)
{
    const std::uint8_t v = cell.volume;
    auto add = [&](std::uint8_t command, std::uint8_t param) { out.push_back({command, param}); };
    switch (cell.volumeCommand) {
    case kVolNone: break;
    case kVolVolume: add(0x0F, v); break;
    case kVolPanning:
        // 64 * 4 = 256 doesn't fit a byte, so IT's rightmost position is sent as 0xFF, which
        // DecodePanning turns back into 64. For the other types, values that aren't multiples of 4
        // come back as an effect: 5 is sent as 20, whose low nibble isn't zero.
        if (type == ModuleType::It)
            add(0x0B, v >= 64 ? 0xFF : static_cast<std::uint8_t>(v * 4));
        else
            add(0x0B, static_cast<std::uint8_t>(v * 4));
        break;
    case kVolVibratoSpeed: add(0x1F, v); break;
    case kVolVibratoDepth: add(0x20, v); break;
    case kVolPortaDown: add(0x31, v); break;
    case kVolPortaUp: add(0x32, v); break;
    // DecodeCommand accepts 223 to 232 here, so the values 0 to 9 survive.
    case kVolOffset: add(0x34, static_cast<std::uint8_t>(223 + v)); break;
    case kVolTonePorta:
        // IT sends the speed behind the column value, which DecodeTonePorta looks up again in the
        // same table; value 4 travels as 0x10. The other types send the value in the high nibble.
        if (type == ModuleType::It)
            add(0x06, v < 10 ? kItPortaVolume[v] : 0);
        else
            add(0x06, static_cast<std::uint8_t>(v << 4));
        break;
    default:
        if (type == ModuleType::It) {
            // IT packs kind and amount into one number, ten values to a kind: a slide up by 7 is
            // 20 + 7 = 27. DecodeItVolumeSlide takes it apart with the same steps, so the two must
            // change together.
            const std::uint8_t base = cell.volumeCommand == kVolFineUp     ? 0
                                      : cell.volumeCommand == kVolFineDown ? 10
                                      : cell.volumeCommand == kVolSlideUp  ? 20
                                      : cell.volumeCommand == kVolSlideDown ? 30
                                                                           : 40;
            add(0x30, static_cast<std::uint8_t>(base + v % 10));
        } else if (cell.volumeCommand == kVolSlideUp) {
            // The nibble carries the direction: up by 3 is 0x30, down by 3 is 0x03. An amount of 0
            // has no direction left and reads back as down.
            add(0x14, static_cast<std::uint8_t>(v << 4));
        } else if (cell.volumeCommand == kVolSlideDown) {
            add(0x14, v & 0x0F);
        } else if (cell.volumeCommand == kVolFineUp) {
            add(0x15, static_cast<std::uint8_t>(v << 4));
        } else if (cell.volumeCommand == kVolFineDown) {
            add(0x15, v & 0x0F);
        } else if (cell.volumeCommand == kVolPanSlideRight) {
            add(0x1B, static_cast<std::uint8_t>(v << 4));
        } else if (cell.volumeCommand == kVolPanSlideLeft) {
            add(0x1B, v & 0x0F);
        }
        break;
    }
}

// Several effects have two command numbers, one for IT and one for the other types, which decode
// to the same effect. Most cases write one command; the combined slides of IT need two.
void EncodeEffect(ModuleType type, const Cell& cell, std::vector<Mo3Command>& out)
{
    const std::uint8_t p = cell.param;
    auto add = [&](std::uint8_t command, std::uint8_t param) { out.push_back({command, param}); };
    const bool it = type == ModuleType::It;
    switch (cell.command) {
    // An empty effect without a parameter writes nothing, which lets fully empty rows stay empty
    // for EncodeTrack. kFxDummy comes back as kFxNone.
    case kFxNone:
    case kFxDummy:
        if (p)
            add(0x33, p); // read back as an empty effect that keeps its parameter
        break;
    case kFxArpeggio: add(0x03, p); break;
    case kFxPortaUp: add(it ? 0x24 : 0x04, p); break;
    case kFxPortaDown: add(it ? 0x23 : 0x05, p); break;
    case kFxTonePorta: add(0x06, p); break;
    case kFxVibrato: add(0x07, p); break;
    case kFxTonePortaVol:
        if (it) {
            // The order of the pair matters: 0x06 leaves kFxTonePorta in the cell, and 0x22 then
            // finds it there, makes it kFxTonePortaVol and replaces the parameter with `p`.
            add(0x06, 0x02); // a speed no volume column can hold, so it stays an effect
            add(0x22, p);
        } else {
            add(0x08, p);
        }
        break;
    case kFxVibratoVol:
        if (it) {
            // Works like the pair above: 0x22 turns the kFxVibrato left by this command into
            // kFxVibratoVol.
            add(0x07, 0xFF); // a depth no volume column can hold
            add(0x22, p);
        } else {
            add(0x09, p);
        }
        break;
    case kFxTremolo: add(0x0A, p); break;
    case kFxPanning8: add(0x0B, p); break;
    case kFxOffset: add(0x0C, p); break;
    case kFxVolumeSlide: add(it ? 0x22 : 0x0D, p); break;
    case kFxPositionJump: add(0x0E, p); break;
    case kFxVolume: add(0x0F, p); break;
    case kFxPatternBreak:
        if (it) {
            add(0x10, p);
        } else {
            // Stored as BCD digits; libopenmpt reads high digit * 10 + low digit.
            const std::uint8_t high = static_cast<std::uint8_t>(p / 10 > 15 ? 15 : p / 10);
            // Row 25 becomes 0x25. The cap at 15 keeps the high digit within its nibble, and
            // values up to 165 read back unchanged.
            add(0x10, static_cast<std::uint8_t>((high << 4) | (p - high * 10)));
        }
        break;
    case kFxModCmdEx: add(0x11, p); break;
    // Outside IT, speed and tempo share 0x12, and the decoder tells them apart by size: below 0x20
    // is a speed, the rest a tempo. A speed of 0x20 or a tempo of 0x1F therefore comes back as the
    // other effect.
    case kFxSpeed: add(it ? 0x21 : 0x12, p); break;
    case kFxTempo: add(it ? 0x2C : 0x12, p); break;
    case kFxTremor: add(it ? 0x25 : 0x13, p); break;
    case kFxGlobalVolume: add(0x16, p); break;
    case kFxGlobalVolSlide: add(it ? 0x2D : 0x17, p); break;
    case kFxKeyOff: add(0x18, p); break;
    case kFxSetEnvPosition: add(0x19, p); break;
    case kFxPanningSlide: add(it ? 0x2A : 0x1A, p); break;
    case kFxRetrig: add(it ? 0x26 : 0x1C, p); break;
    case kFxXFinePortaUpDown:
        // The decoder puts the 0x10 or 0x20 bit back, so 0x13 can travel as 0x1D with 3. Other
        // values with that bit set go whole, as 0x35 does, since setting the bit again changes
        // nothing. With neither bit, no command is written.
        if ((p >> 4) == 1 || (p & 0x10))
            add(0x1D, (p >> 4) == 1 ? (p & 0x0F) : p);
        else if ((p >> 4) == 2 || (p & 0x20))
            add(0x1E, (p >> 4) == 2 ? (p & 0x0F) : p);
        break;
    case kFxS3mCmdEx: add(0x2B, p); break;
    case kFxChannelVolume: add(0x28, p); break;
    case kFxChannelVolSlide: add(0x29, p); break;
    case kFxFineVibrato: add(0x27, p); break;
    case kFxPanbrello: add(0x2E, p); break;
    case kFxMidi: add(0x2F, p); break;
    case kFxSmoothMidi: add(0x36, p); break;
    case kFxDelayCut: add(0x37, p); break;
    case kFxXParam: add(0x35, p); break;
    case kFxFinetune: add(0x38, p); break;
    case kFxFinetuneSmooth: add(0x39, p); break;
    // An effect without a command is dropped here; the comparison in EncodeTrack then counts the
    // cell.
    default: break;
    }
}

} // namespace

std::vector<Mo3Command> EncodeCell(ModuleType type, const Cell& cell)
{
    std::vector<Mo3Command> out;
    // The order of the steps is part of the encoding: the volume column goes before the effect, so
    // that a panning, volume, vibrato or tone portamento effect finds the column taken and stays
    // an effect.
    if (cell.note != kNoteNone) {
        std::uint8_t value;
        // Key off and cut are tested before the comparison with kNoteMax, so that it can't turn
        // them into 0xFD. Note 61 is sent as 60 for IT and as 48 for the other types, which start
        // twelve notes higher; their notes below 13 have no number and become 0xFD.
        if (cell.note == kNoteKeyOff)
            value = 0xFF;
        else if (cell.note == kNoteCut)
            value = 0xFE;
        else if (cell.note > kNoteMax)
            value = 0xFD;
        else if (type == ModuleType::It)
            value = static_cast<std::uint8_t>(cell.note - 1);
        else
            value = static_cast<std::uint8_t>(cell.note >= 13 ? cell.note - 13 : 0xFD);
        out.push_back({0x01, value});
    }
    // Instrument 0 means none and is left out, so instrument 1 is sent as 0.
    if (cell.instrument != 0)
        out.push_back({0x02, static_cast<std::uint8_t>(cell.instrument - 1)});
    EncodeVolume(type, cell, out);
    EncodeEffect(type, cell, out);
    return out;
}

namespace {

// The decoders of single commands, each as libopenmpt reads it into the cell so far.

void DecodeNote(bool it, std::uint8_t p, Cell& m)
{
    // Undoes the shift of EncodeCell: 48 becomes 61 outside IT. From 120 on, whatever isn't 0xFF
    // or 0xFE reads as a fade.
    if (p < 120)
        m.note = static_cast<std::uint8_t>(p + (it ? 1 : 13));
    else
        m.note = p == 0xFF ? kNoteKeyOff : p == 0xFE ? kNoteCut : kNoteFade;
}

// Tone portamento goes to an empty volume column when the column can hold its speed.
void DecodeTonePorta(bool it, std::uint8_t p, Cell& m)
{
    // Outside IT the column holds a speed in steps of 16: 0x40 goes into it as 4, while 0x42 stays
    // an effect.
    if (m.volumeCommand == kVolNone && !it && !(p & 0x0F)) {
        m.volumeCommand = kVolTonePorta;
        m.volume = p >> 4;
        return;
    }
    if (m.volumeCommand == kVolNone && it) {
        // IT's column knows just the ten speeds of the table, so the search needs an exact hit:
        // 0x10 becomes 4, and 0x02 falls through to the effect.
        for (std::uint8_t i = 0; i < 10; ++i) {
            if (kItPortaVolume[i] == p) {
                m.volumeCommand = kVolTonePorta;
                m.volume = i;
                return;
            }
        }
    }
    m.command = kFxTonePorta;
    m.param = p;
}

void DecodeVibrato(bool it, std::uint8_t p, Cell& m)
{
    // Below 10, IT reads the command into an empty volume column, so a vibrato effect with such a
    // parameter changes its place there.
    if (m.volumeCommand == kVolNone && p < 10 && it) {
        m.volumeCommand = kVolVibratoDepth;
        m.volume = p;
    } else {
        m.command = kFxVibrato;
        m.param = p;
    }
}

void DecodePanning(bool it, std::uint8_t p, Cell& m)
{
    if (m.volumeCommand == kVolNone) {
        // Needs its own test before the next one, because 0xFF isn't a multiple of 4.
        if (it && p == 0xFF) {
            m.volumeCommand = kVolPanning;
            m.volume = 64;
            return;
        }
        // IT's column takes multiples of 4, the other types multiples of 16. Either way the column
        // counts in quarters: 0x80 becomes 32.
        if ((it && !(p & 0x03)) || (!it && !(p & 0x0F))) {
            m.volumeCommand = kVolPanning;
            m.volume = p / 4;
            return;
        }
    }
    m.command = kFxPanning8;
    m.param = p;
}

void DecodeVolume(std::uint8_t p, Cell& m)
{
    // The column takes 0 to 64. A larger value, or one that finds the column in use, goes to the
    // effect.
    if (m.volumeCommand == kVolNone && p <= 64) {
        m.volumeCommand = kVolVolume;
        m.volume = p;
    } else {
        m.command = kFxVolume;
        m.param = p;
    }
}

// A slide of the volume column: up (or right) in the high nibble, else down (or left).
void DecodeColumnSlide(std::uint8_t p, std::uint8_t up, std::uint8_t down, Cell& m)
{
    // With both nibbles set the high one wins and the low one is dropped. Unlike the decoders
    // above, this one replaces what the column held.
    if (p & 0xF0) {
        m.volumeCommand = up;
        m.volume = p >> 4;
    } else {
        m.volumeCommand = down;
        m.volume = p & 0x0F;
    }
}

// IT's fine and normal volume slides of the volume column, in steps of ten.
void DecodeItVolumeSlide(std::uint8_t p, Cell& m)
{
    // From 40 on just the amount is set; the column command stays as it was.
    m.volume = p % 10;
    if (p < 10)
        m.volumeCommand = kVolFineUp;
    else if (p < 20)
        m.volumeCommand = kVolFineDown;
    else if (p < 30)
        m.volumeCommand = kVolSlideUp;
    else if (p < 40)
        m.volumeCommand = kVolSlideDown;
}

void DecodeCommand(bool it, const Mo3Command& c, Cell& m)
{
    // Commands act on the cell as the earlier ones left it, so the same commands in another order
    // can give another cell. There is one effect slot, and a later effect replaces an earlier one.
    const std::uint8_t p = c.param;
    switch (c.command) {
    case 0x01: DecodeNote(it, p, m); break;
    case 0x02: m.instrument = static_cast<std::uint8_t>(p + 1); break;
    case 0x06: DecodeTonePorta(it, p, m); break;
    case 0x07: DecodeVibrato(it, p, m); break;
    case 0x0B: DecodePanning(it, p, m); break;
    case 0x0F: DecodeVolume(p, m); break;
    case 0x10:
        m.command = kFxPatternBreak;
        m.param = it ? p : static_cast<std::uint8_t>((p >> 4) * 10 + (p & 0x0F));
        break;
    case 0x12:
        m.param = p;
        m.command = p < 0x20 ? kFxSpeed : kFxTempo;
        break;
    case 0x14: DecodeColumnSlide(p, kVolSlideUp, kVolSlideDown, m); break;
    case 0x15: DecodeColumnSlide(p, kVolFineUp, kVolFineDown, m); break;
    case 0x1B: DecodeColumnSlide(p, kVolPanSlideRight, kVolPanSlideLeft, m); break;
    case 0x1D:
        m.command = kFxXFinePortaUpDown;
        m.param = static_cast<std::uint8_t>(0x10 | p);
        break;
    case 0x1E:
        m.command = kFxXFinePortaUpDown;
        m.param = static_cast<std::uint8_t>(0x20 | p);
        break;
    case 0x1F:
    case 0x20:
        m.volumeCommand = c.command == 0x1F ? kVolVibratoSpeed : kVolVibratoDepth;
        m.volume = p;
        break;
    case 0x22:
        // Looks at the effect already in the cell: after a tone portamento or vibrato the slide
        // merges with it, otherwise it stands alone.
        m.command = m.command == kFxTonePorta ? kFxTonePortaVol : m.command == kFxVibrato ? kFxVibratoVol : kFxVolumeSlide;
        m.param = p;
        break;
    case 0x30: DecodeItVolumeSlide(p, m); break;
    case 0x31:
    case 0x32:
        m.volumeCommand = c.command == 0x31 ? kVolPortaDown : kVolPortaUp;
        m.volume = p;
        break;
    case 0x34:
        if (p >= 223 && p <= 232) {
            m.volumeCommand = kVolOffset;
            m.volume = static_cast<std::uint8_t>(p - 223);
        }
        break;
    default:
        // Commands past the end of the table are ignored. An entry of kFxNone still stores the
        // parameter, which is how 0x33 brings back an empty effect with its value.
        if (c.command < std::size(kPlainEffect)) {
            m.command = kPlainEffect[c.command];
            m.param = p;
        }
        break;
    }
}

} // namespace

Cell DecodeCell(ModuleType type, const std::vector<Mo3Command>& commands)
{
    Cell m;
    for (const Mo3Command& c : commands)
        DecodeCommand(type == ModuleType::It, c, m);
    return m;
}

std::vector<std::uint8_t> EncodeTrack(ModuleType type, const Cell* cells, std::size_t stride, std::uint32_t rows,
                                      std::size_t& inexact)
{
    // `cells` points at the channel's first row and `stride` is the step from one row to the next.
    // All rows are encoded first, because the run search below looks ahead.
    std::vector<std::vector<Mo3Command>> encoded(rows);
    std::uint32_t used = 0;
    for (std::uint32_t row = 0; row < rows; ++row) {
        const Cell& cell = cells[row * stride];
        encoded[row] = EncodeCell(type, cell);
        // Decodes each row again and compares it with the source. A difference doesn't alter the
        // output; it adds to `inexact`, which isn't reset here, so a caller can sum over several
        // tracks.
        if (!(DecodeCell(type, encoded[row]) == cell))
            ++inexact;
        // Ends up just behind the last row that has a command, so empty rows at the end take no
        // space. If row 9 is the last one in use, `used` is 10.
        if (!encoded[row].empty())
            used = row + 1;
    }
    std::vector<std::uint8_t> track;
    std::uint32_t row = 0;
    while (row < used) {
        std::uint32_t repeat = 1;
        // The count has to fit the high nibble, so a run stops at 15 rows: 20 equal rows become a
        // run of 15 and one of 5.
        while (repeat < 15 && row + repeat < used && encoded[row + repeat].size() == encoded[row].size()) {
            bool same = true;
            for (std::size_t i = 0; i < encoded[row].size() && same; ++i)
                same = encoded[row][i].command == encoded[row + repeat][i].command &&
                       encoded[row][i].param == encoded[row + repeat][i].param;
            if (!same)
                break;
            ++repeat;
        }
        // Two commands repeated over three rows give 0x32. EncodeCell makes at most five commands
        // (note, instrument, one for the volume, two for the effect), so the low nibble is enough.
        track.push_back(static_cast<std::uint8_t>((repeat << 4) | encoded[row].size()));
        for (const Mo3Command& command : encoded[row]) {
            track.push_back(command.command);
            track.push_back(command.param);
        }
        row += repeat;
    }
    // The repeat count is at least 1, so no run starts with a zero byte, not even one of empty
    // rows (0x10 to 0xF0), and 0 can mark the end. A track without commands is this byte alone.
    track.push_back(0);
    return track;
}

} // namespace mo3
