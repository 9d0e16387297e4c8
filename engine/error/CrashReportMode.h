// The crash-report mode: a fresh process of the program shows what a crashed one asks.
//
// A program that calls RunCrashReportIfAsked first thing in main is the reporter of its
// own crashes (CrashReporter.h). Started as one, with
//   PROGRAM --crash-report D|M REQUEST_FD STATUS_FD
// it reads the request from REQUEST_FD to its end, opens its display, writes one byte
// to STATUS_FD to say it is there, shows the crash dialog (D: the message; the error
// log's ShowCrashDialog, template and all) or a message box (M: style, caption, text)
// on its own user-interface thread, and ends with the answer as its exit status
// (crash::REPORT_FAILED when it could not show it). It ends with its parent, and a
// failure of its own takes the system's default handling: the parent reports then.
#pragma once

// Returns at once, having made this program its own crash reporter, unless the command
// line asks for the crash-report mode; then shows the report and ends the process.
void RunCrashReportIfAsked(int argc, char** argv);
