// CXMModule: the order list and pattern cells of an XM ("Extended Module: ") file.
//
// Choices for damaged files: a header shorter than the fields we read leaves them 0;
// header bytes beyond the record and pattern-header bytes beyond its 9 are skipped; a
// channel count of 0 decodes no cells, one above 128 rejects the file (note data keeps
// 128 channels); only the first 255 patterns are read (note data holds no more); a
// pattern never grows past 256 rows; a file cut short ends pattern reading there, the
// cut pattern keeping the cells its remaining bytes hold.
#include "disk/notes/XMModule.h"

#include "disk/notes/ModuleLimits.h"
#include "base/ByteReader.h"
#include "base/XmPatternCells.h"
#include "engine/app/WholeFile.h"

#include <cstring>
#include <vector>

namespace {

constexpr char kXMId[] = "Extended Module: ";

// Decodes packed pattern data into the pattern's grid.
void DecodePattern(const std::uint8_t* packed, std::size_t size, int channels, CCellGrid<XMCell>& grid)
{
    if (channels <= 0)
        return;
    CByteReader in(packed, size);
    for (long k = 0; !in.AtEnd(); ++k) {
        const XmPackedCell packedCell = ReadXmCell(in);
        if (in.Failed())
            return; // the cell asks for bytes beyond the packed data
        XMCell cell{};
        cell.note = packedCell.note;
        cell.instrument = packedCell.instrument;
        // A note without a volume plays at full volume.
        cell.volume = (packedCell.fields & XmPackedCell::VOLUME) ? packedCell.volume
                      : (packedCell.fields & XmPackedCell::NOTE) ? 0x3F
                                                                 : 0;
        cell.effect = packedCell.effect;
        cell.param = packedCell.param;
        long row = k / channels;
        if (row >= notedata::kMaxRows)
            return;
        grid.Set(static_cast<int>(k % channels), static_cast<int>(row), cell);
    }
}

} // namespace

bool CXMModule::HasSignature(const std::uint8_t* data, std::size_t size)
{
    return size >= 17 && std::memcmp(data, kXMId, 17) == 0;
}

bool CXMModule::Load(const char* path)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, notedata::kMaxModuleFileSize))
        return false;
    return LoadFromMemory(bytes.data(), bytes.size());
}

bool CXMModule::LoadFromMemory(const std::uint8_t* data, std::size_t size)
{
    CByteReader in(data, size);
    if (!in.ReadBytes(m_abIdBlock, ID_BLOCK_SIZE) || !HasSignature(m_abIdBlock, ID_BLOCK_SIZE))
        return false;
    if (!in.ReadU32(m_dwHeaderSize))
        return false;
    std::size_t headerBytes = m_dwHeaderSize >= 4 ? m_dwHeaderSize - 4 : 0;
    std::size_t kept = headerBytes < HEADER_REST_SIZE ? headerBytes : HEADER_REST_SIZE;
    in.ReadUpTo(m_abHeaderRest, kept);
    in.Skip(headerBytes - kept < in.Remaining() ? headerBytes - kept : in.Remaining());

    const int channels = GetChannelCount();
    if (channels > notedata::kMaxChannels)
        return false;
    int patterns = GetPatternCount();
    if (patterns > notedata::kMaxPatterns)
        patterns = notedata::kMaxPatterns;
    m_patterns.SetCount(patterns);

    for (int p = 0; p < patterns; ++p) {
        std::uint32_t headerLength = 0;
        if (!in.ReadU32(headerLength))
            break; // the file ends before this pattern: it stays absent
        auto* pattern = new CXMPattern;
        m_patterns.Set(p, pattern);
        pattern->dwHeaderLength = headerLength;
        std::size_t extra = headerLength >= 4 ? headerLength - 4 : 0;
        std::uint8_t header[5] = {};
        std::size_t got = in.ReadUpTo(header, extra < 5 ? extra : 5);
        in.Skip(extra - got < in.Remaining() ? extra - got : in.Remaining());
        pattern->bPackingType = header[0];
        pattern->wRows = CByteReader::PeekU16(header + 1);
        pattern->wPackedSize = CByteReader::PeekU16(header + 3);

        int rows = pattern->wRows < notedata::kMaxRows ? pattern->wRows : notedata::kMaxRows;
        pattern->cells.Resize(channels, rows);
        std::size_t available = pattern->wPackedSize < in.Remaining() ? pattern->wPackedSize : in.Remaining();
        DecodePattern(in.Current(), available, channels, pattern->cells);
        in.Skip(available);
        if (available < pattern->wPackedSize)
            break; // the file ends inside this pattern
    }
    return true;
}
