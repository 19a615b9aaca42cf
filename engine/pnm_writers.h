// The six PNM writers and the output name they share; the gray level they use is gray_levels.h's.
#pragma once

#include <cstdint>
#include <string>

#include "gray_levels.h"
#include "image.h"

// The output file's name: path with its last three bytes replaced by "pbm", "pgm" or "ppm"
// (format 1 and 4, 2 and 5, 3 and 6; any other format as 2). Empty when the file's own name (the
// part after the last folder separator, see FileNameStart) is shorter than three bytes: its
// output would land in another folder, or have no name at all.
std::string OutputPathFor(const char* path, int format);

// Each writer creates OutputPathFor(path, its format), replacing a file of that name, and writes
// the image. Returns 1 when the whole file was written and closed, 0 when it could not be
// created or written; an output that was created but not completed is removed again.
// A PBM sample is 1 (black) when the pixel's GrayLevel is at or below threshold, 0 otherwise.
int WriteAsciiPbm(const char* path, const RgbImage& image, std::int32_t threshold);
int WriteAsciiPgm(const char* path, const RgbImage& image);
int WriteAsciiPpm(const char* path, const RgbImage& image);
int WriteBinaryPbm(const char* path, const RgbImage& image, std::int32_t threshold);
int WriteBinaryPgm(const char* path, const RgbImage& image);
int WriteBinaryPpm(const char* path, const RgbImage& image);
