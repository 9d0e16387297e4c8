// tkml::CVariant: the typed value of a markup parameter, converted lazily and in place.
#include "engine/markup/Variant.h"

#include "engine/markup/NameMatch.h"
#include "engine/markup/NumberText.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tkml {

namespace {

// Holds one value under a type tag and converts it when a caller asks for another type. The As
// methods call ChangeType, which sends text to ParseText, requests for text to RenderText and the
// rest to ConvertNumber; they then read the stored bits whether or not a conversion took place.
// Numbers share m_qwValue, those of 32 bits or fewer being read from its low half, while text
// lives in m_strText and binary data in m_bytes. Reading a number replaces the text: "12px" read
// by AsInt becomes 12, and AsText then gives "12".
bool IsFloating(std::uint32_t type)
{
    return type == VAR_FLOAT || type == VAR_DOUBLE;
}

// A range test, so it relies on the integer type codes lying together with no other code among
// them.
bool IsInteger(std::uint32_t type)
{
    return type >= VAR_INT8 && type <= VAR_UINT64;
}

// Truncation toward zero; NaN and values outside the signed 64-bit range give the
// x86 "integer indefinite" value, as the conversion instruction does.
std::int64_t TruncateToInt64(double value)
{
    // The limits are 2^63 and -2^63, both exact as doubles. The upper one is excluded because the
    // largest signed 64-bit integer is one less.
    if (std::isnan(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

// Doubles beyond the float range become infinities instead of undefined behaviour.
float NarrowToFloat(double value)
{
    // NaN fails both comparisons and is still NaN after the cast.
    if (value > FLT_MAX)
        return INFINITY;
    if (value < -FLT_MAX)
        return -INFINITY;
    return static_cast<float>(value);
}

} // namespace

CVariant::CVariant(const void* data, std::uint32_t length)
{
    // Binary needs both data and a length. With length 0 the data is read as NUL-terminated text,
    // and null data gives empty text whatever the length.
    if (length > 0 && data) {
        m_dwType = VAR_BINARY;
        m_qwValue = length;
        m_bytes.Append(data, length);
        m_pszText = reinterpret_cast<const char*>(m_bytes.GetData());
    } else {
        SetString(static_cast<const char*>(data));
    }
}

CVariant::CVariant(const CVariant& other)
    : m_dwType(other.m_dwType),
      m_dwReserved1(other.m_dwReserved1),
      m_qwValue(other.m_qwValue),
      m_dwReserved2(other.m_dwReserved2),
      m_bytes(other.m_bytes),
      m_strText(other.m_strText)
{
    // Set up afresh instead of copied, since the pointer in other refers to other's own storage.
    PointAtText();
}

CVariant& CVariant::operator=(const CVariant& other)
{
    if (this == &other)
        return *this;
    m_dwType = other.m_dwType;
    m_dwReserved1 = other.m_dwReserved1;
    m_qwValue = other.m_qwValue;
    m_dwReserved2 = other.m_dwReserved2;
    if (other.m_pszText)
        m_strText.Assign(other.m_pszText, static_cast<int>(other.TextFormLength()));
    else
        m_strText.Assign("");
    PointAtText();
    return *this;
}

std::uint32_t CVariant::TextFormLength() const
{
    if (!m_pszText)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(m_bytes.GetData());
    // Bytes held as binary need not end in a NUL, so the search stops at the end of the stored
    // data: the three bytes "abc" give 3, and "a", NUL, "b" gives 1. Text outside the byte buffer
    // is measured by strlen.
    if (bytes && m_pszText >= bytes && m_pszText < bytes + m_bytes.GetCapacity())
        return static_cast<std::uint32_t>(::strnlen(m_pszText, m_bytes.GetSize() - (m_pszText - bytes)));
    return static_cast<std::uint32_t>(std::strlen(m_pszText));
}

void CVariant::SetRaw(const std::uint32_t words[6])
{
    m_dwType = words[0];
    m_dwReserved1 = words[1];
    // The low word comes first: words 1 and 2 here give 0x0000000200000001. Word 4 carries
    // nothing; it is ignored here and GetRaw writes it as 0.
    m_qwValue = static_cast<std::uint64_t>(words[2]) | (static_cast<std::uint64_t>(words[3]) << 32);
    m_dwReserved2 = words[5];
    m_bytes.Clear();
    m_strText.Assign("");
    m_pszText = nullptr;
}

void CVariant::GetRaw(std::uint32_t words[6]) const
{
    words[0] = m_dwType;
    words[1] = m_dwReserved1;
    words[2] = static_cast<std::uint32_t>(m_qwValue);
    words[3] = static_cast<std::uint32_t>(m_qwValue >> 32);
    words[4] = 0;
    words[5] = m_dwReserved2;
}

void CVariant::SetInt(std::int32_t value)
{
    m_dwType = VAR_INT32;
    // m_strText keeps its old content; the type tag marks it as out of date, and the next AsText
    // renders it again.
    SetLow32(static_cast<std::uint32_t>(value));
}

void CVariant::SetString(const char* text)
{
    m_dwType = VAR_TEXT;
    m_strText.Assign(text ? text : "");
    PointAtText();
}

float CVariant::ReadFloat() const
{
    float value;
    std::uint32_t low = Low32();
    std::memcpy(&value, &low, sizeof value);
    return value;
}

void CVariant::WriteFloat(float value)
{
    std::uint32_t low;
    std::memcpy(&low, &value, sizeof low);
    SetLow32(low);
}

double CVariant::ReadDouble() const
{
    double value;
    std::memcpy(&value, &m_qwValue, sizeof value);
    return value;
}

void CVariant::WriteDouble(double value)
{
    std::memcpy(&m_qwValue, &value, sizeof value);
}

bool CVariant::ChangeType(std::uint32_t type)
{
    // False means that nothing was converted, either because the type already matches or because
    // no conversion exists. The text source is tested before the text target, so the number code
    // below only sees types other than text.
    if (type == m_dwType)
        return false;
    if (type == VAR_NULL) {
        m_dwType = VAR_NULL;
        return true;
    }
    if (m_dwType == VAR_TEXT)
        return ParseText(type);
    if (type == VAR_TEXT) {
        RenderText();
        return true;
    }
    return ConvertNumber(type);
}

bool CVariant::ParseText(std::uint32_t type)
{
    const char* text = m_strText.c_str();
    switch (type) {
    case VAR_BOOL: {
        std::uint64_t flag;
        // Words other than these two count by their leading number: "2" gives true, while "yes"
        // reads as 0 and gives false.
        if (NamesEqual(text, "true"))
            flag = 1;
        else if (NamesEqual(text, "false"))
            flag = 0;
        else
            flag = ParseInt32(text) != 0 ? 1 : 0;
        m_qwValue = (m_qwValue & ~std::uint64_t{0xFF}) | flag;
        break;
    }
    case VAR_INT8:
    case VAR_UINT8:
    case VAR_INT16:
    case VAR_UINT16:
    case VAR_INT32:
    case VAR_UINT32:
        // The narrow types are stored unnarrowed: "300" read as VAR_UINT8 leaves 300 in the low
        // half, and the cut to 8 bits happens in RenderText, which prints 44.
        SetLow32(static_cast<std::uint32_t>(ParseInt32(text)));
        break;
    case VAR_INT64:
    case VAR_UINT64:
        m_qwValue = static_cast<std::uint64_t>(ParseInt64(text));
        break;
    case VAR_FLOAT:
        WriteFloat(NarrowToFloat(ParseDouble(text)));
        break;
    case VAR_DOUBLE:
        WriteDouble(ParseDouble(text));
        break;
    case VAR_BINARY:
        // Only re-tagged: the value and the byte buffer keep what they held.
        break;
    default:
        return false;
    }
    m_dwType = type;
    return true;
}

void CVariant::RenderText()
{
    // The longest 64-bit integers take 20 characters. A "%f" result of more than 31 is cut there
    // by snprintf.
    char buffer[32];
    buffer[0] = '\0';
    const std::uint32_t low = Low32();
    switch (m_dwType) {
    case VAR_NULL:
        std::snprintf(buffer, sizeof buffer, "NULL");
        break;
    case VAR_BOOL:
        std::snprintf(buffer, sizeof buffer, "%s", (low & 0xFF) ? "true" : "false");
        break;
    case VAR_INT8:
        std::snprintf(buffer, sizeof buffer, "%i", static_cast<int>(static_cast<std::int8_t>(low)));
        break;
    case VAR_UINT8:
        std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(static_cast<std::uint8_t>(low)));
        break;
    case VAR_INT16:
        std::snprintf(buffer, sizeof buffer, "%i", static_cast<int>(static_cast<std::int16_t>(low)));
        break;
    case VAR_UINT16:
        std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(static_cast<std::uint16_t>(low)));
        break;
    case VAR_INT32:
        std::snprintf(buffer, sizeof buffer, "%i", static_cast<int>(static_cast<std::int32_t>(low)));
        break;
    case VAR_UINT32:
        std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(low));
        break;
    case VAR_INT64:
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(m_qwValue));
        break;
    case VAR_UINT64:
        std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(m_qwValue));
        break;
    case VAR_FLOAT:
        std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(ReadFloat()));
        break;
    case VAR_DOUBLE:
        std::snprintf(buffer, sizeof buffer, "%f", ReadDouble());
        break;
    case VAR_BINARY:
        // The stored bytes up to the first NUL; the byte count in the value is not
        // trusted, only the bytes actually held.
        m_strText.Assign(reinterpret_cast<const char*>(m_bytes.GetData()), static_cast<int>(m_bytes.GetSize()));
        if (!m_strText.GetText())
            m_strText.Assign("");
        PointAtText();
        return;
    default:
        // A type code this engine does not know (possible only through SetRaw)
        // renders as the empty text.
        break;
    }
    m_strText.Assign(buffer);
    PointAtText();
}

bool CVariant::ConvertNumber(std::uint32_t type)
{
    const std::uint32_t from = m_dwType;
    if (IsFloating(from) && IsInteger(type)) {
        double value = from == VAR_FLOAT ? static_cast<double>(ReadFloat()) : ReadDouble();
        // All 64 bits are stored and the reader takes the part it needs. 3000000000.0 turned into
        // VAR_INT32 therefore reads as -1294967296 and into VAR_UINT32 as 3000000000; NaN reads as
        // 0 in 32 bits, the low half of INT64_MIN.
        m_qwValue = static_cast<std::uint64_t>(TruncateToInt64(value));
    } else if (IsInteger(from) && IsFloating(type)) {
        double value;
        switch (from) {
        case VAR_INT8:
        case VAR_INT16:
        case VAR_INT32:
            // ParseText stores narrow values with their sign carried through 32 bits, so "-5" held
            // as VAR_INT8 gives -5.0 here.
            value = static_cast<double>(static_cast<std::int32_t>(Low32()));
            break;
        case VAR_INT64:
            value = static_cast<double>(static_cast<std::int64_t>(m_qwValue));
            break;
        case VAR_UINT64:
            // Not in the original set of conversions; provided by value because the
            // bits of a 64-bit integer read as a float mean nothing.
            value = static_cast<double>(m_qwValue);
            break;
        default:
            value = static_cast<double>(Low32());
            break;
        }
        if (type == VAR_FLOAT)
            WriteFloat(NarrowToFloat(value));
        else
            WriteDouble(value);
    } else if (from == VAR_FLOAT && type == VAR_DOUBLE) {
        WriteDouble(static_cast<double>(ReadFloat()));
    } else if (from == VAR_DOUBLE && type == VAR_FLOAT) {
        WriteFloat(NarrowToFloat(ReadDouble()));
    } else {
        // Integer to integer ends here as well: the type stays and the caller reads the same bits,
        // so a VAR_INT64 of 2^32 + 1 gives 1 from AsInt.
        return false;
    }
    m_dwType = type;
    return true;
}

const char* CVariant::AsText()
{
    ChangeType(VAR_TEXT);
    // The pointer refers to m_strText, so it must not be kept across a later change of this
    // variant.
    return m_strText.c_str();
}

CString CVariant::AsString()
{
    ChangeType(VAR_TEXT);
    return CString(m_strText.c_str());
}

bool CVariant::AsBool()
{
    ChangeType(VAR_BOOL);
    // An integer is not converted first; only its low byte counts, so 2 reads as true and 256 as
    // false.
    return (m_qwValue & 0xFF) != 0;
}

std::int32_t CVariant::AsInt()
{
    ChangeType(VAR_INT32);
    return static_cast<std::int32_t>(Low32());
}

std::uint32_t CVariant::AsUInt()
{
    ChangeType(VAR_UINT32);
    return Low32();
}

float CVariant::AsFloat()
{
    // The conversion sticks: 2.75 read by AsInt is stored as 2, and a later AsFloat gives 2.0.
    ChangeType(VAR_FLOAT);
    return ReadFloat();
}

} // namespace tkml
