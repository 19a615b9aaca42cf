// The unfinished outputs of the whole process, known under one lock, so that a program told to
// stop (a signal, Ctrl+C) can remove every one of them before it ends, and none is created after
// that. Outputs already in place stay.
#pragma once

// Removes every unfinished output, and from then on refuses to create one: an output begun after
// this fails at once (ECANCELED), and one already begun either takes its name or, removed,
// fails. For a program that is about to end; safe from any thread, and more than once.
void RemoveUnfinishedOutputsForGood();
