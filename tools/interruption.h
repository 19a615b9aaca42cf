// What the program does when it is told to stop mid-run.
#pragma once

// From now on, SIGINT, SIGTERM and SIGHUP (on Windows Ctrl+C, Ctrl+Break and the console being
// closed) remove every unfinished output and end the program with 128 + the signal's number
// (130 for Ctrl+C; Ctrl+Break is SIGBREAK, 21, and a closed console SIGHUP, 1). Outputs already
// in place stay. Call before any other thread starts: natively the signals are then taken by
// one thread of their own, never in the middle of another's work.
void RemoveUnfinishedOutputsWhenStopped();

#ifdef _WIN32
// The exit status of a stop by a console event: 128 + the number of the signal the C runtime
// names it by (Ctrl+C SIGINT 2, Ctrl+Break SIGBREAK 21, a closed console, a logoff or a shutdown
// SIGHUP 1); 0 for an event that is no stop.
int ExitStatusOfConsoleEvent(unsigned long event);
#endif
