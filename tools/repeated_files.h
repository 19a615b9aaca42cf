// A FILE named twice on the command line (a.bmp a.bmp, or ./a.bmp and a.bmp) is one file to
// convert: converting it twice would write its output twice, and refusing the second would
// fail a run in which everything converted.
#pragma once

#include <vector>

#include "command_arguments.h"

// files in their order, each file after its first naming left out. Two names are one file when
// they resolve to one name (FullName, compared by FileNameLess); a name the system code page cannot
// hold is compared by its bytes.
std::vector<CommandArgument> WithoutRepeatedFiles(const std::vector<CommandArgument>& files);
