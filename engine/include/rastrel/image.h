// The engine's shared types: the output variant, one pixel, and the decoded picture.
#pragma once

#include <cstdint>

#include "rastrel/pixel_buffer.h"

// The PNM variant, numbered as the digit of its magic number ("P1" ... "P6").
enum PnmFormat : int {
    AsciiPbm = 1,
    AsciiPgm = 2,
    AsciiPpm = 3,
    BinaryPbm = 4,
    BinaryPgm = 5,
    BinaryPpm = 6,
};

// One pixel; every channel is 0 to 255.
struct RgbPixel {
    std::int32_t red;
    std::int32_t green;
    std::int32_t blue;
    bool operator==(const RgbPixel&) const = default;
};

// A decoded picture: width x height pixels, row-major, top row first. The empty image (no pixel
// buffer, width and height 0) says that a file was not decoded.
struct RgbImage {
    PixelBuffer pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
