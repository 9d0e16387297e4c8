// Processor faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL) as the crash handler's structured exceptions.
//
// No dialog can run inside a signal handler (the faulting thread may hold any lock,
// the heap's included, and nothing but async-signal-safe calls is allowed there). The
// handler only hands the fault to a crash thread made at installation, which sleeps
// on a semaphore until then, and waits: that thread runs CrashFilter on the faulting
// thread's behalf and, when the filter reports, shows the dialog and ends the process.
// When the filter passes the fault on (a debugger is attached, or the one-shot flag is
// spent) the faulting thread restores the default action and raises the signal again.
// A fault sent from outside (kill -SEGV) takes the same way.
#pragma once

// Installs the handlers and starts the crash thread, once per process.
void InstallFaultSignals();
