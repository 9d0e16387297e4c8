// CITModule: the order list and pattern cells of an IT ("IMPM") file.
//
// Choices for damaged files: an order list or offset table cut short keeps what is
// there (missing offsets read as 0, an empty pattern); a pattern whose offset or header
// lies outside the file is an empty 64-row pattern; packed data cut short keeps the
// cells it holds; only the first 255 patterns are read (note data holds no more); a
// pattern never grows past 256 rows.
#include "disk/notes/ITModule.h"

#include "disk/notes/ModuleLimits.h"
#include "base/ByteReader.h"
#include "base/ItPatternCells.h"
#include "engine/app/WholeFile.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kEmptyPatternRows = 64;

void DecodePattern(CByteReader& in, int& width, ItPatternMemory& memory, CCellGrid<ITCell>& grid)
{
    CItPatternCells cells(in, ItChannelNumbering::Wrap64, memory);
    int row = 0;
    ItPackedCell packed;
    for (;;) {
        const CItPatternCells::Item item = cells.Next(packed);
        if (item == CItPatternCells::Item::End || (item == CItPatternCells::Item::Cell && packed.cut))
            return;
        if (item == CItPatternCells::Item::RowEnd) {
            ++row;
            continue;
        }
        ITCell cell{};
        cell.note = packed.note;
        cell.instrument = packed.instrument;
        cell.volume = packed.volume;
        cell.command = packed.command;
        cell.value = packed.param;
        if (packed.HasNote())
            cell.flags |= ITCell::HAS_NOTE;
        if (packed.HasInstrument())
            cell.flags |= ITCell::HAS_INSTRUMENT;
        if (packed.HasVolume())
            cell.flags |= ITCell::HAS_VOLUME;
        if (packed.HasCommand())
            cell.flags |= ITCell::HAS_COMMAND;
        // A note without a volume plays at full volume.
        if (packed.HasNote() && !packed.HasVolume())
            cell.volume = 0x3F;
        const int c = packed.channel;
        if (c >= width) {
            width = c + 1;
            grid.Resize(width, grid.GetHeight());
        }
        if (row < notedata::kMaxRows)
            grid.Set(c, row, cell);
    }
}

} // namespace

bool CITModule::HasSignature(const std::uint8_t* data, std::size_t size)
{
    return size >= 4 && std::memcmp(data, "IMPM", 4) == 0;
}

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
    if (!in.ReadBytes(m_abHeader, HEADER_SIZE) || !HasSignature(m_abHeader, HEADER_SIZE))
        return false;

    m_orders.Clear();
    std::size_t orderBytes = static_cast<std::size_t>(GetOrderCount());
    if (orderBytes > in.Remaining())
        orderBytes = in.Remaining();
    m_orders.Append(in.Current(), static_cast<std::uint32_t>(orderBytes));
    in.Skip(orderBytes);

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
    // The channel memory runs on from one pattern to the next.
    ItPatternMemory memory{};
    for (int i = 0; i < patterns; ++i) {
        auto* grid = new CCellGrid<ITCell>;
        m_patterns.Set(i, grid);
        std::uint16_t packedLength = 0;
        std::uint16_t rows = 0;
        CByteReader pattern(data, size);
        if (offsets[static_cast<std::size_t>(i)] == 0 || !pattern.Seek(offsets[static_cast<std::size_t>(i)]) ||
            !pattern.ReadU16(packedLength) || !pattern.ReadU16(rows) || !pattern.Skip(4)) {
            grid->Resize(width, kEmptyPatternRows);
            continue;
        }
        m_rows[static_cast<std::size_t>(i)] = rows;
        grid->Resize(width, rows < notedata::kMaxRows ? rows : notedata::kMaxRows);
        std::size_t available = packedLength < pattern.Remaining() ? packedLength : pattern.Remaining();
        CByteReader packed(pattern.Current(), available);
        DecodePattern(packed, width, memory, *grid);
    }
    return true;
}
