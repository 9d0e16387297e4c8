// The time display's text.
#include "disk/skin/TimeText.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

CString FormatTimeText(float fLength, DWORD dwFrameTime, DWORD dwSongStart, bool bRemaining)
{
    const double totalMinutes = std::floor(fLength / 60.0f);
    const double totalSeconds = std::floor(std::fmod(fLength, 60.0f));
    double minutes;
    double seconds;
    const char* prefix = "";
    if (!bRemaining) {
        const DWORD elapsed = dwFrameTime - dwSongStart;
        minutes = elapsed / 60000u;
        seconds = (elapsed / 1000u) % 60u;
    } else {
        // The clock's difference as 32-bit signed (the clock wraps after 49 days), the
        // rest wide enough that no song length overflows it.
        const auto played = static_cast<std::int32_t>(dwFrameTime - dwSongStart);
        const long long remaining = static_cast<long long>(fLength * 1000.0f) - played;
        minutes = static_cast<double>(std::llabs(remaining / 60000));
        seconds = static_cast<double>(std::llabs((remaining / 1000) % 60));
        if (remaining > 0)
            prefix = "-";
    }
    return CString::Format(64, "%s%.f:%02.f/%.f:%02.f", prefix, minutes, seconds, totalMinutes, totalSeconds);
}
