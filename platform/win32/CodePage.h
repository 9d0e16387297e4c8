// Win32 stand-in for kernel32's MultiByteToWideChar on the one ANSI code page the engine
// knows: Windows-1252 (Western European), the thread's and the process's code page.
//
// Bytes 0x00-0x7F are ASCII, 0xA0-0xFF are Latin-1, 0x80-0x9F carry the typographic
// characters of Windows-1252 (euro sign, quotes, dashes, ...). Five bytes of that range
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) are undefined: with MB_ERR_INVALID_CHARS they fail to
// convert, without it they become the C1 control of the same value, as on Windows.
// Failures return 0; the stand-in keeps no thread last-error code.
#pragma once

#include "win32/Types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_WINDOWS_1252 = 1252;

constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_COMPOSITE = 0x00000002;
constexpr DWORD MB_USEGLYPHCHARS = 0x00000004;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;

// Converts cbMultiByte bytes (-1: up to and including the terminating zero) of the code
// page into UTF-16. With cchWideChar 0 it returns the number of characters needed and
// writes nothing. Returns the number of characters written, or 0 when the code page or
// the flags are not supported, a buffer is missing or too small, or (with
// MB_ERR_INVALID_CHARS) a byte has no character.
int MultiByteToWideChar(UINT codePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, WCHAR* lpWideCharStr,
                        int cchWideChar);
