// Win32 stand-in for kernel32's GetFullPathNameA on Windows-style paths.
#pragma once

#include "win32/Types.h"

// Makes `path` (either separator) absolute against the current directory and removes
// "." and ".." components; the result uses '/' (a Linux path, which Win32ResolvePath
// and Win32Fopen accept). Returns the length written without the terminator, or the
// size needed with it when `size` is too small, or 0 for an empty or null path.
// `filePart`, when given, receives the start of the last component in the buffer.
DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart);
