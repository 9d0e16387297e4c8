// CITModule: the order list and pattern cells of an IT ("IMPM") file.
#pragma once

#include "engine/app/CellGrid.h"
#include "engine/app/PtrArray.h"
#include "engine/core/ByteBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One IT pattern cell; presence flags 0 means empty.
struct ITCell {
    enum : std::uint8_t {
        HAS_NOTE = 0x01,
        HAS_INSTRUMENT = 0x02,
        HAS_VOLUME = 0x04,
        HAS_COMMAND = 0x08,
    };
    std::uint8_t note;
    std::uint8_t instrument;
    std::uint8_t volume;
    std::uint8_t command;
    std::uint8_t value;
    std::uint8_t flags;
};
static_assert(sizeof(ITCell) == 6);

class CITModule {
public:
    static constexpr std::size_t HEADER_SIZE = 192;

    // True when the bytes begin with the IT signature ("IMPM").
    static bool HasSignature(const std::uint8_t* data, std::size_t size);

    // True when the file is an IT module and its patterns were read.
    bool Load(const char* path);
    bool LoadFromMemory(const std::uint8_t* data, std::size_t size);

    int GetOrderCount() const { return U16(32); }
    int GetInstrumentCount() const { return U16(34); }
    int GetSampleCount() const { return U16(36); }
    int GetPatternCount() const { return U16(38); }
    const CByteBuffer& GetOrderList() const { return m_orders; }
    // The pattern, or null when it was not read.
    const CCellGrid<ITCell>* GetPattern(int index) const { return m_patterns.Get(index); }
    int GetStoredPatternCount() const { return m_patterns.GetCount(); }
    // The pattern's row count as stored (64 for an empty pattern), or 0 when not read.
    int GetPatternRows(int index) const
    {
        return index >= 0 && static_cast<std::size_t>(index) < m_rows.size() ? m_rows[static_cast<std::size_t>(index)] : 0;
    }

private:
    int U16(std::size_t offset) const { return m_abHeader[offset] | (m_abHeader[offset + 1] << 8); }

    std::uint8_t m_abHeader[HEADER_SIZE] = {};
    CPtrArray<CCellGrid<ITCell>> m_patterns;
    CByteBuffer m_orders;
    std::vector<std::uint16_t> m_rows;
};
