// What the program does when it is told to stop mid-run, or cannot go on.
#pragma once

// From now on, SIGINT, SIGTERM, SIGHUP and SIGQUIT (on Windows Ctrl+C, Ctrl+Break and the
// console being closed) remove every unfinished output, end the progress line and end the
// program with 128 + the signal's number (130 for Ctrl+C; Ctrl+Break is SIGBREAK, 21, and a
// closed console SIGHUP, 1). Outputs already in place stay. SIGPIPE and SIGXFSZ are ignored: a
// write into a pipe nobody reads or past the limit on a file's size fails as any write does
// (EPIPE, EFBIG), that file's output with it. Call before any other thread starts: natively the
// signals are then taken by one thread of their own, never in the middle of another's work; when
// the system gives no thread for it (a limit on processes), the run goes on and those signals
// keep their default actions.
void RemoveUnfinishedOutputsWhenStopped();

#ifdef _WIN32
// The exit status of a stop by a console event: 128 + the number of the signal the C runtime
// names it by (Ctrl+C SIGINT 2, Ctrl+Break SIGBREAK 21, a closed console, a logoff or a shutdown
// SIGHUP 1); 0 for an event that is no stop.
int ExitStatusOfConsoleEvent(unsigned long event);
#endif

// Ends the program at once with status, as a stop does: every unfinished output removed, the
// outputs already in place kept. For a run that cannot go on.
[[noreturn]] void EndRunNow(int status);
