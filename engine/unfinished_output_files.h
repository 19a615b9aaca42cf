// How the engine makes, completes and drops an unfinished output, each one recorded for
// RemoveUnfinishedOutputsForGood (rastrel/unfinished_outputs.h).
#pragma once

#include <cstdio>
#include <string>

#include "rastrel/unfinished_outputs.h"
#include "system_file.h"

// Creates a new, empty file in the folder of final, under one of the names UnfinishedNames gives
// (the first that is free, a shorter one when the system finds it too long), for an output that
// is to take the name final, and opens it for writing in binary mode; the plain file it is to
// replace (replaced, at final) lends it its permissions (CreateNewFile), and the file's name is
// recorded. Returns null with errno's value in error when it cannot: ECANCELED once
// RemoveUnfinishedOutputsForGood has begun.
std::FILE* CreateUnfinishedOutput(const std::string& final, const NameFacts& replaced, std::string& name,
                                  int& error);

// Puts the closed unfinished output temporary in place of final (MoveIntoPlace) and forgets it;
// on a failure the file is removed. 0, or errno's value.
int PutUnfinishedOutputInPlace(const std::string& temporary, const std::string& final);

// Removes the unfinished output temporary and forgets it.
void DiscardUnfinishedOutput(const std::string& temporary);
