// The six PNM writers and the rules they share.
#pragma once

#include <cstdint>
#include <string>

#include "image.h"

// The gray value of a pixel: (60 red + 117 green + 23 blue) / 200, truncated; 0 to 255.
inline int GrayLevel(const RgbPixel& pixel) {
    // Unsigned, since no channel is negative: the division by 200 is then a multiplication and
    // a shift, without the correction a signed quotient needs.
    const std::uint32_t sum = 60u * static_cast<std::uint32_t>(pixel.red) +
                              117u * static_cast<std::uint32_t>(pixel.green) +
                              23u * static_cast<std::uint32_t>(pixel.blue);
    return static_cast<int>(sum / 200u);
}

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
