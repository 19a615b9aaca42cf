// Where the output of a bitmap goes: beside it, under its name with a PNM suffix.
#pragma once

#include <string>

// The output file's name: path with its last three bytes replaced by "pbm", "pgm" or "ppm"
// (format 1 and 4, 2 and 5, 3 and 6; any other format as 2). Empty when the file's own name (the
// part after the last folder separator, see FileNameStart) is shorter than three bytes: its
// output would land in another folder, or have no name at all.
std::string OutputPathFor(const char* path, int format);
