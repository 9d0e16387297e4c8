// The time display's text: time played or time left, then the song's length.
#pragma once

#include "engine/core/String.h"
#include "win32/Types.h"

// "m:ss/m:ss". Played: the frame time less the start time. Remaining: the length less
// that, with a leading "-" until the song's length has passed; after that the time
// counts up again without the sign.
CString FormatTimeText(float fLength, DWORD dwFrameTime, DWORD dwSongStart, bool bRemaining);
