// CXMModule: the order list and pattern cells of an XM ("Extended Module: ") file.
#pragma once

#include "engine/app/CellGrid.h"
#include "engine/app/PtrArray.h"

#include <cstddef>
#include <cstdint>

// One XM pattern cell; all zero means empty.
struct XMCell {
    std::uint8_t note;
    std::uint8_t instrument;
    std::uint8_t volume;
    std::uint8_t effect;
    std::uint8_t param;
};
static_assert(sizeof(XMCell) == 5);

struct CXMPattern {
    // The pattern header as stored: header length, packing type, rows, packed size.
    std::uint32_t dwHeaderLength = 0;
    std::uint8_t bPackingType = 0;
    std::uint16_t wRows = 0;
    std::uint16_t wPackedSize = 0;
    CCellGrid<XMCell> cells;
};

class CXMModule {
public:
    static constexpr std::size_t ID_BLOCK_SIZE = 60;
    static constexpr std::size_t HEADER_REST_SIZE = 272;

    // True when the bytes begin with the XM signature ("Extended Module: ").
    static bool HasSignature(const std::uint8_t* data, std::size_t size);

    // True when the file is an XM module and its patterns were read.
    bool Load(const char* path);
    bool LoadFromMemory(const std::uint8_t* data, std::size_t size);

    int GetSongLength() const { return U16(0); }
    int GetChannelCount() const { return U16(4); }
    int GetPatternCount() const { return U16(6); }
    // The order table (256 entries; the first GetSongLength() are the song).
    const std::uint8_t* GetOrderTable() const { return m_abHeaderRest + 16; }
    // The pattern, or null when it was not stored (a truncated file).
    const CXMPattern* GetPattern(int index) const { return m_patterns.Get(index); }

private:
    int U16(std::size_t offset) const { return m_abHeaderRest[offset] | (m_abHeaderRest[offset + 1] << 8); }

    std::uint8_t m_abIdBlock[ID_BLOCK_SIZE] = {};
    std::uint32_t m_dwHeaderSize = 0;
    std::uint8_t m_abHeaderRest[HEADER_REST_SIZE] = {};
    CPtrArray<CXMPattern> m_patterns;
};
