// tkml::CVariant: the typed value of a markup parameter, converted lazily and in place.
//
// Values parsed from text stay text until an accessor asks for another type; the
// conversion then rewrites the variant, so later reads of that type cost nothing.
// Rendering a typed value as text only caches the text: the type stays.
#pragma once

#include "engine/core/ByteBuffer.h"
#include "engine/core/String.h"

#include <cstdint>

namespace tkml {

enum VariantType : std::uint32_t {
    VAR_NULL = 0,
    VAR_BOOL = 1,
    VAR_INT8 = 2,
    VAR_UINT8 = 3,
    VAR_INT16 = 4,
    VAR_UINT16 = 5,
    VAR_INT32 = 6,
    VAR_UINT32 = 7,
    VAR_INT64 = 8,
    VAR_UINT64 = 9,
    VAR_FLOAT = 10,
    VAR_DOUBLE = 11,
    VAR_TEXT = 12,
    VAR_BINARY = 13,
    VAR_TYPE_COUNT = 14,
};

class CVariant {
public:
    CVariant() = default;
    // length > 0: a binary value holding a copy of the bytes; otherwise a text value
    // holding a copy of the NUL-terminated text at `data` (null gives the empty text).
    CVariant(const void* data, std::uint32_t length);
    CVariant(const CVariant& other);
    // Copies type, reserved words, value and the text form; not the byte buffer.
    CVariant& operator=(const CVariant& other);
    ~CVariant() = default;

    // Raw words as a compiled typed record holds them: type, reserved, value low,
    // value high, text word (ignored), reserved.
    void SetRaw(const std::uint32_t words[6]);
    // The same six words; the text word is written as 0.
    void GetRaw(std::uint32_t words[6]) const;

    void SetInt(std::int32_t value);
    void SetString(const char* text);

    // True when the value was converted or re-tagged; false when it already had the
    // type or the conversion is not provided (then nothing changes).
    bool ChangeType(std::uint32_t type);

    // Each accessor converts to its own type first, then reads the storage in its own
    // width whether or not the conversion happened.
    const char* AsText();
    CString AsString();
    bool AsBool();
    std::int32_t AsInt();
    std::uint32_t AsUInt();
    float AsFloat();

    std::uint32_t GetType() const { return m_dwType; }
    std::uint64_t GetValueBits() const { return m_qwValue; }
    const CByteBuffer& GetBytes() const { return m_bytes; }

private:
    bool ParseText(std::uint32_t type);
    void RenderText();
    bool ConvertNumber(std::uint32_t type);
    std::uint32_t Low32() const { return static_cast<std::uint32_t>(m_qwValue); }
    void SetLow32(std::uint32_t low) { m_qwValue = (m_qwValue & 0xFFFFFFFF00000000ull) | low; }
    float ReadFloat() const;
    void WriteFloat(float value);
    double ReadDouble() const;
    void WriteDouble(double value);
    // Makes the text storage the current text form.
    void PointAtText() { m_pszText = m_strText.c_str(); }

    std::uint32_t m_dwType = VAR_NULL;
    std::uint32_t m_dwReserved1 = 0;
    alignas(8) std::uint64_t m_qwValue = 0;
    // The current text form: the text storage, or the bytes of a binary value (which
    // carry no terminator of their own; see TextFormLength).
    const char* m_pszText = nullptr;
    std::uint32_t m_dwReserved2 = 0;
    CByteBuffer m_bytes;
    CString m_strText;

    // Length of the current text form, never reaching past the byte buffer.
    std::uint32_t TextFormLength() const;
};

} // namespace tkml
