// CString: the engine's narrow string, with a reusable wide copy and printf formatting.
#pragma once

#include <cstdarg>
#include <cstddef>

class CString {
public:
    static constexpr int WIDE_CHARS = 512;

    CString() = default;
    CString(const char* text);
    CString(const CString& other);
    CString(CString&& other) noexcept;
    ~CString();

    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;
    CString& operator=(const char* text);

    // Replaces the text with at most `length` characters of `text` (-1: up to its zero).
    void Assign(const char* text, int length = -1);
    void Append(const char* text);
    void Append(const CString& other) { Append(other.m_pszText); }

    // Null for a string never assigned.
    const char* GetText() const { return m_pszText; }
    // The text, or "" when there is none: for callers that need a valid C string.
    const char* c_str() const { return m_pszText ? m_pszText : ""; }
    int GetLength() const;
    bool IsEmpty() const { return GetLength() == 0; }

    int Compare(const CString& other) const;
    int CompareNoCase(const CString& other) const;
    bool Equals(const char* text) const { return Compare(CString(text)) == 0; }
    bool Equals(const CString& other) const { return Compare(other) == 0; }

    // Byte index of the first occurrence of `text`, or -1.
    int Find(const char* text) const;
    // Removes [start, end); end -1 removes one character.
    void Erase(int start, int end);
    // Inserts before the character at `index`; an index past the end appends.
    void InsertChar(int index, char character);
    // Replaces every occurrence of `find`, left to right; inserted text is not rescanned.
    void ReplaceAll(const char* find, const char* replacement);
    CString ToLower() const;
    // A wide copy of at most 511 characters, valid until the text changes.
    const wchar_t* GetWide();

    // vsnprintf into a buffer of `bufferSize` bytes; longer results are cut.
    static CString Format(int bufferSize, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static CString FormatV(int bufferSize, const char* format, va_list args);

private:
    void DropWide();

    char* m_pszText = nullptr;
    wchar_t* m_pwszWide = nullptr;
};
