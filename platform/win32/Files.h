// Win32 stand-in for Windows file names: either separator, case-insensitive names.
//
// The system writes Windows paths ("tracks\song.xm") and relies on file names being
// case-insensitive. These calls accept '\' and '/' alike and, when the exact name does
// not exist, resolve each path component case-insensitively against the directory
// listing (the first match in listing order wins when several names differ only in
// case). A component that matches nothing is kept as written, so a file can be created.
#pragma once

#include "win32/Types.h"

#include <cstdio>
#include <string>

// The Linux path that a Windows-style path names (see above).
std::string Win32ResolvePath(const char* path);
// The runtime's fopen on a Windows-style path; null when it cannot be opened.
FILE* Win32Fopen(const char* path, const char* mode);
