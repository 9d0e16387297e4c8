// CByteReader: bounded little-endian reads over a block of outside bytes.
//
// Two ways to read, over the same position:
// - checked reads (ReadU8, ReadU16, ReadBytes, ...) return false and read nothing when
//   the block is too short, for readers that decide at every step;
// - sticky reads (U8, U16, U32, I32, F32, Bytes) return 0 (or fill zeros) when the block
//   is too short and mark the reader failed; every later read fails too. A reader of a
//   header reads all its fields and checks Failed() once.
// Neither kind ever touches a byte outside the block.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

class CByteReader {
public:
    CByteReader(const void* data, std::size_t size) : m_pData(static_cast<const std::uint8_t*>(data)), m_nSize(data ? size : 0) {}

    std::size_t GetSize() const { return m_nSize; }
    std::size_t Tell() const { return m_nPos; }
    std::size_t Remaining() const { return m_nSize - m_nPos; }
    bool CanRead(std::size_t count) const { return count <= Remaining(); }
    // True when `count` bytes exist at `offset` of the block (overflow-safe).
    bool Has(std::size_t offset, std::size_t count) const { return offset <= m_nSize && count <= m_nSize - offset; }
    bool AtEnd() const { return m_nPos >= m_nSize; }
    // The unread bytes (valid for Remaining() bytes).
    const std::uint8_t* Current() const { return m_pData + m_nPos; }
    // The block's bytes from `offset`; only valid where Has(offset, n) holds.
    const std::uint8_t* At(std::size_t offset) const { return m_pData + offset; }

    // Moves to an absolute position; false (and no move) beyond the end.
    bool Seek(std::size_t position)
    {
        if (position > m_nSize)
            return false;
        m_nPos = position;
        return true;
    }
    bool Skip(std::size_t count)
    {
        if (!CanRead(count))
            return false;
        m_nPos += count;
        return true;
    }
    bool ReadBytes(void* out, std::size_t count)
    {
        if (!CanRead(count))
            return false;
        if (count)
            std::memcpy(out, m_pData + m_nPos, count);
        m_nPos += count;
        return true;
    }
    // Reads up to `count` bytes; returns how many were read.
    std::size_t ReadUpTo(void* out, std::size_t count)
    {
        std::size_t n = count < Remaining() ? count : Remaining();
        ReadBytes(out, n);
        return n;
    }
    bool ReadU8(std::uint8_t& value) { return ReadBytes(&value, 1); }
    bool ReadU16(std::uint16_t& value)
    {
        std::uint8_t b[2];
        if (!ReadBytes(b, 2))
            return false;
        value = PeekU16(b);
        return true;
    }
    bool ReadU32(std::uint32_t& value)
    {
        std::uint8_t b[4];
        if (!ReadBytes(b, 4))
            return false;
        value = PeekU32(b);
        return true;
    }

    // Sticky reads: once one fails, Failed() stays true and every later read gives 0.
    bool Failed() const { return m_bFailed; }
    std::uint8_t U8()
    {
        std::uint8_t b[1] = {0};
        Sticky(b, 1);
        return b[0];
    }
    std::uint16_t U16()
    {
        std::uint8_t b[2] = {0, 0};
        Sticky(b, 2);
        return PeekU16(b);
    }
    std::uint32_t U32()
    {
        std::uint8_t b[4] = {0, 0, 0, 0};
        Sticky(b, 4);
        return PeekU32(b);
    }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    float F32() { return std::bit_cast<float>(U32()); }
    // Fills `out` with the next `count` bytes, or with zeros (and fails) when fewer remain.
    void Bytes(void* out, std::size_t count) { Sticky(out, count); }
    // Moves by `count` bytes, or fails (and stays) when fewer remain.
    void Advance(std::size_t count)
    {
        if (m_bFailed || !Skip(count))
            m_bFailed = true;
    }
    // Moves to an absolute position, or fails when it lies beyond the end.
    void MoveTo(std::size_t position)
    {
        if (m_bFailed || !Seek(position))
            m_bFailed = true;
    }

    static std::uint16_t PeekU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
    static std::uint32_t PeekU32(const std::uint8_t* p)
    {
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }

private:
    void Sticky(void* out, std::size_t count)
    {
        if (m_bFailed || !ReadBytes(out, count)) {
            m_bFailed = true;
            if (count)
                std::memset(out, 0, count);
        }
    }

    const std::uint8_t* m_pData;
    std::size_t m_nSize;
    std::size_t m_nPos = 0;
    bool m_bFailed = false;
};
