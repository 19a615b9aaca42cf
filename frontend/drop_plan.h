// The outputs of one drop, planned before anything of it is converted.
#pragma once

#include <vector>

#include "dropped_files.h"

// For each dropped file, in order: true when its output would be the same file as the output of
// an earlier file of the drop (a.bmp and a.dib both give a.pgm; by name as the file system
// compares names, or by identity where the output exists). Converting it would replace what the
// earlier file's conversion had just written, which would then count as converted with its
// output gone. A cut path writes nothing and takes no output.
std::vector<bool> OutputsTakenEarlier(const std::vector<DroppedPath>& files, int format);
