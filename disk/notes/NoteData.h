// CNoteData: a song's note events, loaded from its compressed note-data (".pd") file.
//
// The file is one zlib stream (sync-flushed, level 9) of this payload:
//   order count N, pattern count P, N order entries, then per pattern its row count and
//   records: 0x08 next row, 0x10 end of pattern, 0x20 r set row, or an event mask
//   0..7 + channel + (note if bit 0) (volume if bit 1) (instrument if bit 2).
// Omitted event fields repeat the channel's last value (per channel, all 0xFF at the
// start of the file, never reset between patterns).
#pragma once

#include "engine/app/CellGrid.h"
#include "engine/app/PtrArray.h"
#include "engine/core/ByteBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct NoteCell {
    std::uint8_t note;
    std::uint8_t instrument;
    std::uint8_t volume;
};
static_assert(sizeof(NoteCell) == 3);

class CNoteData {
public:
    CNoteData();

    // Replaces the content with the file's. False when the file cannot be read or is
    // damaged; the object is then empty.
    bool Load(const char* path);
    // The same from the file's bytes.
    bool LoadFromMemory(const std::uint8_t* data, std::size_t size);

    // The cells of a row of the pattern at an order position, one per channel of that
    // pattern; empty when the order, pattern or row does not exist. Valid until the
    // next call.
    const std::vector<NoteCell>& GetRow(int order, int row);

    const CByteBuffer& GetOrderList() const { return m_orders; }
    int GetPatternCount() const { return m_patterns.GetCount(); }
    const CCellGrid<NoteCell>* GetPattern(int index) const { return m_patterns.Get(index); }

    // Files larger than this, or whose payload would be, are damaged.
    static constexpr std::size_t MAX_FILE_SIZE = 16u * 1024u * 1024u;
    static constexpr std::uint32_t MAX_PAYLOAD_SIZE = 64u * 1024u * 1024u;

private:
    void Clear();
    bool Decode(const std::uint8_t* payload, std::size_t size);

    CByteBuffer m_orders;
    CPtrArray<CCellGrid<NoteCell>> m_patterns;
    std::vector<NoteCell> m_row;
};
