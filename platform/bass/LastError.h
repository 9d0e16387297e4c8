// BASS stand-in: why the last failing call on this thread failed, in words.
#pragma once

#include <string>

// The reason of the last failure of a BASS call on the calling thread ("" after a
// success): for tools and tests, which want more than BASS's zero result.
const char* BassLastErrorText();

namespace bass {

// Records the reason of a failure; returns `result` so that a call can end with it.
template <class T>
T Fail(T result, std::string reason);
void SetLastError(std::string reason);
void ClearLastError();

template <class T>
T Fail(T result, std::string reason)
{
    SetLastError(std::move(reason));
    return result;
}

} // namespace bass
