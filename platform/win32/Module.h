// Win32 stand-in for kernel32's module calls: the program's own instance handle and path.
#pragma once

#include "win32/Types.h"

// The program's instance handle (a fixed, non-null value) for a null name; null for
// any other module, since the program loads none.
HMODULE GetModuleHandleA(LPCSTR name);
// The program's path (from /proc/self/exe) for a null or the program's own module;
// the length written without the terminator, truncated to size - 1; 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
