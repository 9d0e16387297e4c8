// Win32 stand-in for kernel32's debugger output, debugger test and process exit.
//
// There is no debugger output channel on Linux: OutputDebugStringA writes to standard
// error when a debugger (tracer) is attached or WIN32_DEBUG_OUTPUT=1 is set, and
// always to the capture hook when one is installed (tests read diagnostics there).
#pragma once

#include "win32/Types.h"

void OutputDebugStringA(LPCSTR text);
// 1 when a tracer (gdb, strace) is attached to the process. Async-signal-safe.
BOOL IsDebuggerPresent();
// Ends the process at once with the exit code; static destructors do not run. Standard
// output and error are flushed first when no other thread holds them.
[[noreturn]] void ExitProcess(UINT exitCode);

using Win32DebugHook = void (*)(const char* text, void* context);
// Installs (or with null removes) a function that receives every OutputDebugStringA text.
void Win32SetDebugHook(Win32DebugHook hook, void* context);
