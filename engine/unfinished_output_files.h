// How the engine makes, completes and drops an unfinished output, each one recorded for
// RemoveUnfinishedOutputsForGood (rastrel/unfinished_outputs.h).
#pragma once

#include <cstdio>
#include <string>

#include "rastrel/unfinished_outputs.h"
#include "system_file.h"

// CreateFileBeside, with the new file's name recorded.
std::FILE* CreateUnfinishedOutput(const std::string& final, const NameFacts& replaced, std::string& name,
                                  int& error);

// Puts the closed unfinished output temporary in place of final (MoveIntoPlace) and forgets it;
// on a failure the file is removed. 0, or errno's value.
int PutUnfinishedOutputInPlace(const std::string& temporary, const std::string& final);

// Removes the unfinished output temporary and forgets it.
void DiscardUnfinishedOutput(const std::string& temporary);
