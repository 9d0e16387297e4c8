// CITModule: the order list and pattern cells of an IT ("IMPM") file.
//
// Choices for damaged files: an order list or offset table cut short keeps what is
// there (missing offsets read as 0, an empty pattern); a pattern whose offset or header
// lies outside the file is an empty 64-row pattern; packed data cut short keeps the
// cells it holds; only the first 255 patterns are read (note data holds no more); a
// pattern never grows past 256 rows.
#include "disk/ITModule.h"

#include "disk/ModuleLimits.h"
#include "base/ByteReader.h"
#include "engine/app/WholeFile.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kEmptyPatternRows = 64;
// Matches the & 63 in DecodePattern, which keeps every channel index inside the memory array.
constexpr int kChannels = 64;

// What the packed format remembers per channel, across all patterns of a file.
struct ChannelMemory {
    // Kept because a channel byte without its high bit brings no mask of its own and uses this one
    // again.
    std::uint8_t mask = 0;
    std::uint8_t note = 0;
    std::uint8_t instrument = 0;
    std::uint8_t volume = 0;
    std::uint8_t command = 0;
    std::uint8_t value = 0;
};

// Unpacks one pattern until its bytes run out, not until a row count is reached. A zero byte ends
// a row; any other byte starts one channel's cell. The width and memory belong to the caller and
// carry over to the next pattern.
void DecodePattern(CByteReader& in, int& width, ChannelMemory (&memory)[kChannels], CCellGrid<ITCell>& grid)
{
    int row = 0;
    std::uint8_t b = 0;
    while (in.ReadU8(b)) {
        if (b == 0) {
            ++row;
            continue;
        }
        // Channels are stored from 1: 0x01 and 0x81 both give channel 0, and 0x81 also announces a
        // new mask byte.
        int c = (b - 1) & 63;
        ChannelMemory& last = memory[c];
        if ((b & 0x80) && !in.ReadU8(last.mask))
            return;
        const std::uint8_t m = last.mask;
        ITCell cell{};
        // The low four mask bits read fresh values, in this fixed order, and remember them for the
        // channel.
        if (m & 0x01) {
            if (!in.ReadU8(cell.note))
                return;
            cell.flags |= ITCell::HAS_NOTE;
            last.note = cell.note;
        }
        if (m & 0x02) {
            if (!in.ReadU8(cell.instrument))
                return;
            cell.flags |= ITCell::HAS_INSTRUMENT;
            last.instrument = cell.instrument;
        }
        if (m & 0x04) {
            if (!in.ReadU8(cell.volume))
                return;
            cell.flags |= ITCell::HAS_VOLUME;
            last.volume = cell.volume;
        }
        if (m & 0x08) {
            if (!in.ReadU8(cell.command) || !in.ReadU8(cell.value))
                return;
            cell.flags |= ITCell::HAS_COMMAND;
            last.command = cell.command;
            last.value = cell.value;
        }
        // The high four bits take remembered values and read nothing: mask 0x21 reads a note and
        // repeats the last instrument.
        if (m & 0x10) {
            cell.note = last.note;
            cell.flags |= ITCell::HAS_NOTE;
        }
        if (m & 0x20) {
            cell.instrument = last.instrument;
            cell.flags |= ITCell::HAS_INSTRUMENT;
        }
        if (m & 0x40) {
            cell.volume = last.volume;
            cell.flags |= ITCell::HAS_VOLUME;
        }
        if (m & 0x80) {
            cell.command = last.command;
            cell.value = last.value;
            cell.flags |= ITCell::HAS_COMMAND;
        }
        // A note without a volume gets this default; HAS_VOLUME stays clear, so it can be told
        // from a stored one.
        if ((m & (0x01 | 0x10)) && !(m & (0x04 | 0x40)))
            cell.volume = 0x3F;
        // The grid widens as channels turn up: a cell on channel 5 makes it 6 wide.
        if (c >= width) {
            width = c + 1;
            grid.Resize(width, grid.GetHeight());
        }
        // Cells past the limit are still decoded, since later cells may repeat their values.
        if (row < notedata::kMaxRows)
            grid.Set(c, row, cell);
    }
}

} // namespace

bool CITModule::Load(const char* path)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, notedata::kMaxModuleFileSize))
        return false;
    return LoadFromMemory(bytes.data(), bytes.size());
}

bool CITModule::LoadFromMemory(const std::uint8_t* data, std::size_t size)
{
    CByteReader in(data, size);
    // A wrong signature leaves the orders and patterns as they were, though m_abHeader is already
    // overwritten.
    if (!in.ReadBytes(m_abHeader, HEADER_SIZE) || std::memcmp(m_abHeader, "IMPM", 4) != 0)
        return false;

    m_orders.Clear();
    std::size_t orderBytes = static_cast<std::size_t>(GetOrderCount());
    if (orderBytes > in.Remaining())
        orderBytes = in.Remaining();
    m_orders.Append(in.Current(), static_cast<std::uint32_t>(orderBytes));
    in.Skip(orderBytes);

    // Instrument and sample offsets, four bytes each, lie between the orders and the pattern
    // offsets: 10 instruments and 20 samples skip 120 bytes.
    std::size_t tables = static_cast<std::size_t>(GetInstrumentCount() + GetSampleCount()) * 4;
    in.Skip(tables < in.Remaining() ? tables : in.Remaining());

    int patterns = GetPatternCount();
    if (patterns > notedata::kMaxPatterns)
        patterns = notedata::kMaxPatterns;
    std::vector<std::uint32_t> offsets(static_cast<std::size_t>(patterns), 0);
    for (std::uint32_t& offset : offsets) {
        if (!in.ReadU32(offset))
            break;
    }

    m_patterns.SetCount(patterns);
    m_rows.assign(static_cast<std::size_t>(patterns), kEmptyPatternRows);
    int width = 1;
    // Declared outside the loop, so the patterns must be decoded in file order.
    ChannelMemory memory[kChannels];
    for (int i = 0; i < patterns; ++i) {
        auto* grid = new CCellGrid<ITCell>;
        // Set before the header is checked, so every index has a grid even when its pattern is
        // missing.
        m_patterns.Set(i, grid);
        std::uint16_t packedLength = 0;
        std::uint16_t rows = 0;
        // Offsets count from the start of the file, hence a new reader over all of it.
        CByteReader pattern(data, size);
        if (offsets[static_cast<std::size_t>(i)] == 0 || !pattern.Seek(offsets[static_cast<std::size_t>(i)]) ||
            !pattern.ReadU16(packedLength) || !pattern.ReadU16(rows) || !pattern.Skip(4)) {
            grid->Resize(width, kEmptyPatternRows);
            continue;
        }
        // Keeps the count as stored, while the grid's height is capped at kMaxRows.
        m_rows[static_cast<std::size_t>(i)] = rows;
        grid->Resize(width, rows < notedata::kMaxRows ? rows : notedata::kMaxRows);
        // Confines decoding to this pattern's own bytes, so it cannot run on into whatever
        // follows.
        std::size_t available = packedLength < pattern.Remaining() ? packedLength : pattern.Remaining();
        CByteReader packed(pattern.Current(), available);
        DecodePattern(packed, width, memory, *grid);
    }
    return true;
}
