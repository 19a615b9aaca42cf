// A FILE named twice on the command line (a.bmp a.bmp, or ./a.bmp and a.bmp) is one file to
// convert: converting it twice would write its output twice, and refusing the second would
// fail a run in which everything converted. A link beside the file it leads to is no repeat:
// named otherwise, it has an output of its own, which the user asked for.
#pragma once

#include <string>
#include <vector>

#include "command_arguments.h"

// files in their order, each left out that repeats an earlier one: the same input under a name
// that gives the same output. Inputs are compared by the files their names resolve to (full names,
// compared by FileNameLess), outputs (OutputNameFor, in format and outputFolder) by their
// resolved names too; a name the system code page cannot hold is compared by its bytes.
std::vector<CommandArgument> WithoutRepeatedFiles(const std::vector<CommandArgument>& files, int format,
                                                  const std::string& outputFolder);
