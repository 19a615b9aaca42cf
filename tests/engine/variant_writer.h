// The whole-picture writer of a variant, picked by its format code as the tests loop over them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "rastrel/image.h"
#include "rastrel/pnm_writers.h"

// Calls the writer of format (1 to 6) on path and image; threshold counts for P1 and P4 only.
inline int WriteVariant(int format, const char* path, const RgbImage& image, std::int32_t threshold = 128) {
    switch (format) {
        case AsciiPbm:
            return WriteAsciiPbm(path, image, threshold);
        case AsciiPgm:
            return WriteAsciiPgm(path, image);
        case AsciiPpm:
            return WriteAsciiPpm(path, image);
        case BinaryPbm:
            return WriteBinaryPbm(path, image, threshold);
        case BinaryPgm:
            return WriteBinaryPgm(path, image);
        case BinaryPpm:
            return WriteBinaryPpm(path, image);
        default:
            ADD_FAILURE() << "no writer for format " << format;
            return -1;
    }
}
