// Reading numbers from markup text the way the C runtime's atoi and atof read them.
#include "engine/markup/NumberText.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace tkml {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits after an optional sign, accumulated modulo 2^64.
std::uint64_t ParseWrapped(const char* text)
{
    if (!text)
        return 0;
    while (IsSpace(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    std::uint64_t value = 0;
    while (IsDigit(*text))
        value = value * 10u + static_cast<std::uint64_t>(*text++ - '0');
    return negative ? 0u - value : value;
}

locale_t CLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

std::int32_t ParseInt32(const char* text)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ParseWrapped(text)));
}

std::int64_t ParseInt64(const char* text)
{
    return static_cast<std::int64_t>(ParseWrapped(text));
}

double ParseDouble(const char* text)
{
    if (!text)
        return 0.0;
    while (IsSpace(*text))
        ++text;
    // Find the extent of [sign] digits [. digits] [e [sign] digits] first, so that
    // strtod sees nothing it would read beyond that form.
    const char* p = text;
    if (*p == '+' || *p == '-')
        ++p;
    int digits = 0;
    while (IsDigit(*p)) {
        ++p;
        ++digits;
    }
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) {
            ++p;
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* exponent = p + 1;
        if (*exponent == '+' || *exponent == '-')
            ++exponent;
        if (IsDigit(*exponent)) {
            p = exponent;
            while (IsDigit(*p))
                ++p;
        }
    }
    std::string number(text, p);
    locale_t locale = CLocale();
    if (locale)
        return strtod_l(number.c_str(), nullptr, locale);
    return std::strtod(number.c_str(), nullptr);
}

} // namespace tkml
