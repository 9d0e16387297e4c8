// CByteReader: bounded little-endian reads over a block of outside bytes.
//
// Every read either succeeds completely or reads nothing and returns false, so a
// reader of untrusted data cannot step past the end of its block.
#pragma once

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
    bool AtEnd() const { return m_nPos >= m_nSize; }
    // The unread bytes (valid for Remaining() bytes).
    const std::uint8_t* Current() const { return m_pData + m_nPos; }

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
        value = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool ReadU32(std::uint32_t& value)
    {
        std::uint8_t b[4];
        if (!ReadBytes(b, 4))
            return false;
        value = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
        return true;
    }

    static std::uint16_t PeekU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

private:
    const std::uint8_t* m_pData;
    std::size_t m_nSize;
    std::size_t m_nPos = 0;
};
