// The unfinished outputs of the whole process, known under one lock, so that a program told to
// stop (a signal, Ctrl+C) can remove every one of them before it ends, and none is created after
// that. Outputs already in place stay.
#pragma once

#include <cstdio>
#include <string>

#include "system_file.h"

// CreateFileBeside, with the new file's name recorded.
std::FILE* CreateUnfinishedOutput(const std::string& final, const NameFacts& replaced, std::string& name,
                                  int& error);

// Puts the closed unfinished output temporary in place of final (MoveIntoPlace) and forgets it;
// on a failure the file is removed. 0, or errno's value.
int PutUnfinishedOutputInPlace(const std::string& temporary, const std::string& final);

// Removes the unfinished output temporary and forgets it.
void DiscardUnfinishedOutput(const std::string& temporary);

// Removes every unfinished output and keeps the lock for good: every thread that would create
// an output from now on waits until the process ends. For a program that
// is about to end; safe from any thread but one that creates an output.
void RemoveUnfinishedOutputsForGood();
