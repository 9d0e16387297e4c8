// The crashed process's side of a crash report: a fresh process of the program shows it.
//
// A process that has crashed may hold any lock (the heap's, stdio's, the window
// stand-in's, Xlib's, a function-local static's guard), so it opens no window of its
// own. It starts a fresh copy of its program in the crash-report mode
// (CrashReportMode.h) with posix_spawn, hands it the request through a pipe and waits
// for the answer, which is the child's exit status. The crashed side makes system calls
// and works on memory it owns: no allocation, no lock, no stdio.
//
// A watchdog (SIGALRM) bounds every step of the crash path: when one does not end in
// time the report goes to standard error and the process ends with -1. Once the path has
// begun, SIGTERM, SIGINT, SIGHUP and SIGQUIT end the process again (the program's own
// handlers would wait for a thread that is not coming back); the child ends with its
// parent.
#pragma once

#include <cstddef>

struct CrashInfo;

namespace crash {

// What a reporter is asked to show.
enum class Request : char {
    Dialog = 'D',  // the crash dialog for a message
    Message = 'M', // a message box: caption, text and MB_ style
};

// The child's exit status when it could not show what it was asked.
constexpr int REPORT_FAILED = 100;
// Bytes of text a request carries at most (longer texts are cut).
constexpr std::size_t REQUEST_LIMIT = 16 * 1024;
// How long the reporter has to open its display and say it is there, and how long a
// person has to answer it (after which the crashed process ends all the same).
constexpr unsigned SHOW_SECONDS = 10;
constexpr unsigned ANSWER_SECONDS = 15 * 60;
// How long a step of the crash path inside the crashed process may take.
constexpr unsigned STEP_SECONDS = 10;

// Makes this program the reporter of its own crashes: its entry runs the crash-report
// mode when asked (RunCrashReportIfAsked does both).
void EnableReporter(const char* programName);
bool HasReporter();

// The start of a crash path, on the thread that runs it: the watchdog is armed for
// STEP_SECONDS, quit signals take their default action, a broken pipe is no signal. The
// fault (when there is one) is named in a report to standard error.
void BeginCrashPath(const CrashInfo* info);
// True once a crash path has begun in this process.
bool InCrashPath();
// Re-arms the watchdog: the process ends with the report when `seconds` pass first.
void ArmWatchdog(unsigned seconds);
// The message the watchdog and ReportToStandardError report (copied, cut at
// REQUEST_LIMIT bytes).
void SetReportMessage(const char* message);

// Asks a fresh process of the program to show the request and waits for its answer:
// the dialog's or message box's result, or -1 when none came (no reporter, it could not
// be started, it failed, or it did not answer in time).
int AskReporter(Request request, const char* text, const char* caption = "", unsigned type = 0);

// "<program>: Unhandled Exception (<why>)", the fault and the message, to standard error.
void ReportToStandardError(const char* why);
// A text to standard error, without stdio.
void SayToStandardError(const char* text);

} // namespace crash
