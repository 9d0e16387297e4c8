// CString: the engine's narrow string, with a reusable wide copy and printf formatting.
#include "engine/core/String.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>

namespace {

// Stores text as an owned, zero-terminated heap array, or null when there is none, and measures it
// afresh instead of keeping a length. Changes build a new array or edit in place, and then drop
// the wide copy, which GetWide makes again on demand. Code that changes m_pszText must therefore
// call DropWide, or GetWide would return stale text. Null and "" compare as equal, though GetText
// tells them apart.
char* Duplicate(const char* text, std::size_t length)
{
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

unsigned char LowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

} // namespace

CString::CString(const char* text)
{
    Assign(text);
}

CString::CString(const CString& other)
{
    Assign(other.m_pszText);
}

// Both pointers move together, so the wide copy still matches its text and the source becomes a
// string without text.
CString::CString(CString&& other) noexcept
    : m_pszText(std::exchange(other.m_pszText, nullptr)), m_pwszWide(std::exchange(other.m_pwszWide, nullptr))
{
}

CString::~CString()
{
    delete[] m_pszText;
    delete[] m_pwszWide;
}

CString& CString::operator=(const CString& other)
{
    if (this != &other)
        Assign(other.m_pszText);
    return *this;
}

CString& CString::operator=(CString&& other) noexcept
{
    if (this != &other) {
        delete[] m_pszText;
        delete[] m_pwszWide;
        m_pszText = std::exchange(other.m_pszText, nullptr);
        m_pwszWide = std::exchange(other.m_pwszWide, nullptr);
    }
    return *this;
}

CString& CString::operator=(const char* text)
{
    Assign(text);
    return *this;
}

void CString::DropWide()
{
    delete[] m_pwszWide;
    m_pwszWide = nullptr;
}

void CString::Assign(const char* text, int length)
{
    char* copy = nullptr;
    if (text) {
        // A length is only an upper limit, so the text may end sooner: "hello" with 3 gives "hel".
        // Null text leaves the string null.
        std::size_t n = length < 0 ? std::strlen(text) : ::strnlen(text, static_cast<std::size_t>(length));
        copy = Duplicate(text, n);
    }
    // The source may be our own text: free the old buffer only after copying.
    delete[] m_pszText;
    m_pszText = copy;
    DropWide();
}

void CString::Append(const char* text)
{
    if (!text)
        return;
    std::size_t old = m_pszText ? std::strlen(m_pszText) : 0;
    std::size_t add = std::strlen(text);
    // The joined text is complete before the old array is freed, so a string can be appended to
    // itself. Appending "" to a null string makes it an empty one.
    char* joined = new char[old + add + 1];
    if (old)
        std::memcpy(joined, m_pszText, old);
    std::memcpy(joined + old, text, add);
    joined[old + add] = '\0';
    delete[] m_pszText;
    m_pszText = joined;
    DropWide();
}

int CString::GetLength() const
{
    return m_pszText ? static_cast<int>(std::strlen(m_pszText)) : 0;
}

int CString::Compare(const CString& other) const
{
    bool mineEmpty = GetLength() == 0;
    bool otherEmpty = other.GetLength() == 0;
    // Handled before strcmp, which must not be given the null pointer of an unassigned string.
    if (mineEmpty && otherEmpty)
        return 0;
    if (mineEmpty || otherEmpty)
        return -1;
    return Sign(std::strcmp(m_pszText, other.m_pszText));
}

int CString::CompareNoCase(const CString& other) const
{
    bool mineEmpty = GetLength() == 0;
    bool otherEmpty = other.GetLength() == 0;
    if (mineEmpty && otherEmpty)
        return 0;
    if (mineEmpty || otherEmpty)
        return -1;
    const unsigned char* a = reinterpret_cast<const unsigned char*>(m_pszText);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(other.m_pszText);
    // Testing *a is enough: if b ends first, its zero differs from a nonzero *a and stops the
    // loop. Only A to Z are folded; bytes above 127 compare by value. "abc" against "ABD" stops at
    // c and d and gives -1.
    while (*a && LowerAscii(*a) == LowerAscii(*b)) {
        ++a;
        ++b;
    }
    return Sign(static_cast<int>(LowerAscii(*a)) - static_cast<int>(LowerAscii(*b)));
}

int CString::Find(const char* text) const
{
    if (!m_pszText || !text)
        return -1;
    // An empty search text is found at index 0.
    const char* hit = std::strstr(m_pszText, text);
    return hit ? static_cast<int>(hit - m_pszText) : -1;
}

void CString::Erase(int start, int end)
{
    int length = GetLength();
    if (length == 0 || start < 0 || start >= length)
        return;
    // Must come before the next test, which would otherwise reject -1 as an empty range.
    if (end == -1)
        end = start + 1;
    if (end <= start)
        return;
    if (end > length)
        end = length;
    // The extra byte carries the terminator along: erasing 1 to 3 from "hello" moves "lo" and its
    // zero, leaving "hlo". The ranges may overlap, hence memmove.
    std::memmove(m_pszText + start, m_pszText + end, static_cast<std::size_t>(length - end) + 1);
    DropWide();
}

void CString::InsertChar(int index, char character)
{
    int length = GetLength();
    if (index < 0)
        index = 0;
    if (index > length)
        index = length;
    // One byte for the new character and one for the terminator. A null string has length 0, so
    // neither copy below reads from it.
    char* grown = new char[static_cast<std::size_t>(length) + 2];
    if (index)
        std::memcpy(grown, m_pszText, static_cast<std::size_t>(index));
    grown[index] = character;
    if (length > index)
        std::memcpy(grown + index + 1, m_pszText + index, static_cast<std::size_t>(length - index));
    grown[length + 1] = '\0';
    delete[] m_pszText;
    m_pszText = grown;
    DropWide();
}

void CString::ReplaceAll(const char* find, const char* replacement)
{
    // An empty search text would match everywhere without moving scan forward, and the loop would
    // never end.
    if (!m_pszText || !find || !*find)
        return;
    if (!replacement)
        replacement = "";
    std::size_t findLength = std::strlen(find);
    std::string result;
    const char* scan = m_pszText;
    // Start of the text not yet copied to result. It is copied when a match is found, and the rest
    // after the loop. Matches do not overlap: replacing "aa" by "b" in "aaa" gives "ba".
    const char* pending = scan;
    while (*scan) {
        if (std::strncmp(scan, find, findLength) == 0) {
            result.append(pending, scan);
            result.append(replacement);
            scan += findLength;
            pending = scan;
        } else {
            ++scan;
        }
    }
    result.append(pending);
    // Done last, since find and replacement may point into the old text. It runs even without a
    // match, so earlier GetText and GetWide pointers become invalid.
    Assign(result.c_str());
}

CString CString::ToLower() const
{
    CString lower(m_pszText);
    if (lower.m_pszText) {
        // Editing in place needs no DropWide here, because the new copy has no wide text yet.
        for (char* p = lower.m_pszText; *p; ++p)
            *p = static_cast<char>(LowerAscii(static_cast<unsigned char>(*p)));
    }
    return lower;
}

const wchar_t* CString::GetWide()
{
    static const wchar_t empty[1] = {L'\0'};
    if (!m_pszText)
        return empty;
    if (!m_pwszWide) {
        m_pwszWide = new wchar_t[WIDE_CHARS];
        // Narrow text is single-byte: each byte becomes one wide character, so the copy
        // does not depend on the process locale.
        int i = 0;
        // Stops at index 511 at the latest, which leaves room for the zero. The unsigned cast
        // keeps byte 0xE9 as 0x00E9 instead of extending its sign.
        for (; i < WIDE_CHARS - 1 && m_pszText[i]; ++i)
            m_pwszWide[i] = static_cast<wchar_t>(static_cast<unsigned char>(m_pszText[i]));
        m_pwszWide[i] = L'\0';
    }
    return m_pwszWide;
}

CString CString::Format(int bufferSize, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CString result = FormatV(bufferSize, format, args);
    va_end(args);
    return result;
}

CString CString::FormatV(int bufferSize, const char* format, va_list args)
{
    if (bufferSize <= 0 || !format)
        return CString();
    // The size includes the terminator, so 8 leaves room for 7 characters.
    std::string buffer(static_cast<std::size_t>(bufferSize), '\0');
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return CString(buffer.c_str());
}
