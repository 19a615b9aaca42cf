// The unfinished outputs of the whole process, known under one lock, so that a program told to
// stop (a signal, Ctrl+C) can remove every one of them before it ends, and none is created after
// that. Outputs already in place stay.
#pragma once

// Removes every unfinished output and keeps the lock for good: every thread that would create
// an output from now on waits until the process ends. For a program that is about to end; safe from any
// thread but one that creates an output.
void RemoveUnfinishedOutputsForGood();
