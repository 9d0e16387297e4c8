// CNoteData: a song's note events, loaded from its compressed note-data (".pd") file.
//
// Damage is detected wherever it would otherwise need guessing: a record cut short, a
// channel of 128 or more, or more patterns than an order can name make Load fail, so
// that the player rebuilds the file from its module.
#include "disk/notes/NoteData.h"

#include "disk/notes/ModuleLimits.h"
#include "base/ByteReader.h"
#include "engine/app/Compressor.h"
#include "engine/app/WholeFile.h"
#include "engine/error/Error.h"

#include <cstring>

CNoteData::CNoteData() : m_patterns(CPtrArray<CCellGrid<NoteCell>>::COMPACT_AFTER_CHANGE | CPtrArray<CCellGrid<NoteCell>>::KEEP_ORDER_ON_REMOVE) {}

void CNoteData::Clear()
{
    m_orders.Clear();
    m_patterns.RemoveAll();
}

bool CNoteData::Load(const char* path)
{
    Clear();
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, MAX_FILE_SIZE))
        return false;
    return LoadFromMemory(bytes.data(), bytes.size());
}

bool CNoteData::LoadFromMemory(const std::uint8_t* data, std::size_t size)
{
    Clear();
    CByteBuffer payload;
    try {
        CCompressor compressor;
        compressor.Init(9);
        compressor.SetOutputLimit(MAX_PAYLOAD_SIZE);
        payload = compressor.Process(data, static_cast<std::uint32_t>(size), true);
    } catch (const qex::CErrorData&) {
        return false; // no usable cache
    }
    if (!Decode(payload.GetData(), payload.GetSize())) {
        Clear();
        return false;
    }
    return true;
}

bool CNoteData::Decode(const std::uint8_t* payload, std::size_t size)
{
    CByteReader in(payload, size);
    std::uint8_t orderCount = 0;
    std::uint8_t patternCount = 0; // written, never needed
    if (!in.ReadU8(orderCount) || !in.ReadU8(patternCount) || !in.CanRead(orderCount))
        return false;
    m_orders.Append(in.Current(), orderCount);
    in.Skip(orderCount);

    std::uint8_t lastNote[notedata::kMaxChannels];
    std::uint8_t lastVolume[notedata::kMaxChannels];
    std::uint8_t lastInstrument[notedata::kMaxChannels];
    std::memset(lastNote, 0xFF, sizeof lastNote);
    std::memset(lastVolume, 0xFF, sizeof lastVolume);
    std::memset(lastInstrument, 0xFF, sizeof lastInstrument);

    std::uint8_t height = 0;
    if (!in.ReadU8(height))
        return true; // no pattern at all
    auto* pattern = new CCellGrid<NoteCell>(1, height);
    int row = 0;
    std::uint8_t f = 0;
    bool ok = true;
    while (ok && in.ReadU8(f)) {
        if (f & 0x10) {
            if (m_patterns.GetCount() >= notedata::kMaxPatterns + 1) {
                ok = false;
                break;
            }
            m_patterns.Add(pattern);
            pattern = nullptr;
            row = 0;
            if (in.ReadU8(height))
                pattern = new CCellGrid<NoteCell>(1, height);
            else
                break;
        } else if (f & 0x20) {
            std::uint8_t to = 0;
            ok = in.ReadU8(to);
            row = to;
        } else if (f & 0x08) {
            ++row;
        } else {
            std::uint8_t c = 0;
            if (!in.ReadU8(c) || c >= notedata::kMaxChannels) {
                ok = false;
                break;
            }
            if ((f & 0x01) && !in.ReadU8(lastNote[c]))
                ok = false;
            if (ok && (f & 0x02) && !in.ReadU8(lastVolume[c]))
                ok = false;
            if (ok && (f & 0x04) && !in.ReadU8(lastInstrument[c]))
                ok = false;
            // Rows past 255 cannot be named by a set-row record, and only runs of
            // next-row records reach them: such a file is damaged.
            if (ok && row >= notedata::kMaxRows)
                ok = false;
            if (ok)
                pattern->Set(c, row, NoteCell{lastNote[c], lastInstrument[c], lastVolume[c]});
        }
    }
    // A pattern started but not ended when the data ends is discarded.
    delete pattern;
    return ok;
}

const std::vector<NoteCell>& CNoteData::GetRow(int order, int row)
{
    m_row.clear();
    if (order < 0 || static_cast<std::uint32_t>(order) >= m_orders.GetSize())
        return m_row;
    const CCellGrid<NoteCell>* pattern = m_patterns.Get(m_orders.GetData()[order]);
    if (!pattern)
        return m_row;
    const NoteCell* cells = pattern->GetRow(row);
    if (cells)
        m_row.assign(cells, cells + pattern->GetWidth());
    return m_row;
}
