// What the disk writes to standard output: the render-state stacks' trace lines ("Set: ..."
// and "Push") and the mesh build's progress lines, both off unless asked for.
//
// The system was a windowed program whose standard output nobody saw. Here it reaches a
// terminal, or the session's log when the disk is started from a desktop menu, and once
// the scene draws the traces alone are thousands of lines a second. The lines keep their
// wording; they are only written when asked for, by the program's options (--trace-states,
// --trace-import) or by the environment: DISK_TRACE_STATES and DISK_TRACE_IMPORT set to
// anything but "" or "0".
#pragma once

struct DiskDiagnostics {
    bool bTraceStates = false;
    bool bTraceImport = false;
};

// The program's options, kept until the start-up applies them.
void RequestDiagnostics(const DiskDiagnostics& asked);
// What the start-up applies: the options requested, or the environment.
DiskDiagnostics GetDiagnostics();
// Sets the engine's switches accordingly; the start-up calls it before the device and
// the scene are made.
void ApplyDiagnostics();
