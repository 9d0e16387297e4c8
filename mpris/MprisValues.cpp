// The player's state in MPRIS 2 terms.
#include "mpris/MprisValues.h"

#include "disk/player/Playlist.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mpris {

namespace {

// The characters Windows-1252 puts at 0x80 to 0x9F (0: unassigned).
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one to three bytes, enough because BusText passes only bytes from 0xA0 up and kCp1252High
// entries, all below 0x10000. 0x20AC, for example, becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The length of a well-formed UTF-8 sequence of two to four bytes at `p`, or 0.
std::size_t Utf8Sequence(const unsigned char* p, std::size_t left)
{
    const unsigned char b = p[0];
    std::size_t n = 0;
    char32_t c = 0;
    // C0 and C1 could only begin overlong two-byte forms, so the range starts at C2 and the
    // overlong check below needs only the longer lengths.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end of a cut-off sequence.
    if (n > left)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    // No overlong forms, surrogates or values past U+10FFFF.
    const bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
    if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return 0;
    return n;
}

} // namespace

const char* PlaybackStatus(const DiskPlayerState& state)
{
    // Tested first, so a state with both flags set reports "Stopped".
    if (state.bStopped)
        return "Stopped";
    return state.bPaused ? "Paused" : "Playing";
}

std::string TrackId(int iSong)
{
    if (iSong < 0 || iSong >= PLAYLIST_COUNT)
        return kNoTrack;
    return "/org/thornwick/velmor/track/" + std::to_string(iSong);
}

std::int64_t Microseconds(double seconds)
{
    // Beyond some 290 000 years a song length is no length.
    if (!std::isfinite(seconds) || seconds <= 0.0 || seconds > 9.0e12)
        return 0;
    // The 9.0e12 limit keeps the product within 9.0e18, below the 64-bit maximum of about 9.22e18.
    return static_cast<std::int64_t>(std::llround(seconds * 1.0e6));
}

// With 61500 ms played and sinceMs 250, a playing song is at 61750000; a length of 60 seconds
// holds that at 60000000. A length that Microseconds turns into 0 puts the position at 0 too.
std::int64_t PositionAt(const DiskPlayerState& state, std::int64_t sinceMs)
{
    if (state.bStopped)
        return 0;
    std::int64_t ms = state.dwElapsedMs;
    if (!state.bPaused)
        ms += std::max<std::int64_t>(sinceMs, 0);
    const std::int64_t length = Microseconds(state.fLength);
    return std::clamp<std::int64_t>(ms * 1000, 0, std::max<std::int64_t>(length, 0));
}

// Decides byte by byte, so one text may mix both encodings. In "caf" followed by a final E9, that
// byte looks like a three-byte lead, but too few bytes are left, so it is read as Windows-1252 and
// written as C3 A9. Null gives an empty string.
std::string BusText(const char* text)
{
    std::string out;
    if (!text)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const std::size_t size = std::strlen(text);
    for (std::size_t i = 0; i < size;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            if (b >= 0x20 && b != 0x7F)
                out += static_cast<char>(b);
            ++i;
        } else if (const std::size_t n = Utf8Sequence(p + i, size - i)) {
            out.append(text + i, n);
            i += n;
        } else {
            // From 0xA0 up, Windows-1252 bytes equal their Unicode code points; below that the
            // table decides, and unassigned bytes are dropped. Only one byte is consumed, so the
            // next one gets a fresh try as UTF-8.
            if (b >= 0xA0)
                AppendUtf8(out, b);
            else if (kCp1252High[b - 0x80])
                AppendUtf8(out, kCp1252High[b - 0x80]);
            ++i;
        }
    }
    return out;
}

} // namespace mpris
