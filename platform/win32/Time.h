// Win32 stand-in for winmm's millisecond clock.
#pragma once

#include "win32/Types.h"

// Milliseconds of a monotonic clock, wrapping at 2^32 like the system time it stands for.
DWORD timeGetTime();
