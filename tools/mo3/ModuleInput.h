// mo3::CModuleInput: bounded reads of a module file that fail with a clear error.
//
// A thin layer over the basement's CByteReader: every read either succeeds or throws
// CModuleError naming what was being read, so a truncated or hostile file can never
// make a reader step past its block.
#pragma once

#include "base/ByteReader.h"
#include "tools/mo3/ModuleError.h"

#include <cstdint>
#include <string>

namespace mo3 {

class CModuleInput {
public:
    CModuleInput(const void* data, std::size_t size) : m_reader(data, size) {}

    std::size_t Size() const { return m_reader.GetSize(); }
    std::size_t Tell() const { return m_reader.Tell(); }
    std::size_t Remaining() const { return m_reader.Remaining(); }
    bool CanRead(std::size_t count) const { return m_reader.CanRead(count); }
    const std::uint8_t* Current() const { return m_reader.Current(); }

    void Seek(std::size_t position, const char* what)
    {
        if (!m_reader.Seek(position))
            Fail("%s lies beyond the end of the file", what);
    }
    void Skip(std::size_t count, const char* what)
    {
        if (!m_reader.Skip(count))
            Fail("the file ends inside %s", what);
    }
    void Read(void* out, std::size_t count, const char* what)
    {
        if (!m_reader.ReadBytes(out, count))
            Fail("the file ends inside %s", what);
    }
    std::uint8_t U8(const char* what)
    {
        std::uint8_t value = 0;
        if (!m_reader.ReadU8(value))
            Fail("the file ends inside %s", what);
        return value;
    }
    std::uint16_t U16(const char* what)
    {
        std::uint16_t value = 0;
        if (!m_reader.ReadU16(value))
            Fail("the file ends inside %s", what);
        return value;
    }
    std::uint32_t U32(const char* what)
    {
        std::uint32_t value = 0;
        if (!m_reader.ReadU32(value))
            Fail("the file ends inside %s", what);
        return value;
    }
    // A fixed-size text field, cut at the first NUL.
    std::string Text(std::size_t length, const char* what)
    {
        std::string text(length, '\0');
        Read(text.data(), length, what);
        text.resize(text.find('\0') == std::string::npos ? length : text.find('\0'));
        return text;
    }

private:
    CByteReader m_reader;
};

// Little-endian fields of a header already read into memory (the caller checks bounds).
inline std::uint16_t GetU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t GetU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace mo3
