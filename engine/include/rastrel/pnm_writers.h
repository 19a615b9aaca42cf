// The six PNM writers of a whole picture. Their output names follow output_path.h, their gray levels
// gray_levels.h.
#pragma once

#include <cstdint>

#include "rastrel/gray_levels.h"
#include "rastrel/image.h"
#include "rastrel/output_path.h"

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
