// Win32 stand-in: MultiByteToWideChar on Windows-1252.
#include "win32/CodePage.h"

#include <cstring>

namespace {

// Windows-1252's bytes 0x80-0x9F; 0 marks the five bytes it leaves undefined.
constexpr WCHAR kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

// The character of one byte; false for an undefined byte.
bool Convert(unsigned char byte, WCHAR& character)
{
    if (byte < 0x80 || byte >= 0xA0) {
        character = byte;
        return true;
    }
    character = kHighControls[byte - 0x80];
    if (character != 0)
        return true;
    // Undefined in the code page: the C1 control of the same value stands in for it.
    character = byte;
    return false;
}

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, WCHAR* lpWideCharStr,
                        int cchWideChar)
{
    if (codePage != CP_ACP && codePage != CP_THREAD_ACP && codePage != CP_WINDOWS_1252)
        return 0;
    // Composition flags change nothing in a code page without combining characters, but
    // precomposed and composite together is a contradiction Windows refuses.
    constexpr DWORD known = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
    if ((dwFlags & ~known) != 0 || (dwFlags & (MB_PRECOMPOSED | MB_COMPOSITE)) == (MB_PRECOMPOSED | MB_COMPOSITE))
        return 0;
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 || (cchWideChar > 0 && !lpWideCharStr))
        return 0;
    const std::size_t length =
        cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<std::size_t>(cbMultiByte);
    if (length > 0x7FFFFFFFu)
        return 0;
    const bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    // Every byte is one character, so the size needed is the byte count; the whole input
    // is checked before anything is written.
    for (std::size_t i = 0; i < length; ++i) {
        WCHAR character;
        if (!Convert(bytes[i], character) && strict)
            return 0;
    }
    if (cchWideChar == 0)
        return static_cast<int>(length);
    if (static_cast<std::size_t>(cchWideChar) < length)
        return 0;
    for (std::size_t i = 0; i < length; ++i)
        Convert(bytes[i], lpWideCharStr[i]);
    return static_cast<int>(length);
}
