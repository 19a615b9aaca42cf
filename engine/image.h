// The engine's shared types: the output variant, one pixel, and the decoded picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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

// Returns a pixel buffer to where it came from (see AllocatePixels).
struct PixelBufferRelease {
    std::size_t bytes = 0;
    void operator()(RgbPixel* pixels) const;
};
using PixelBuffer = std::unique_ptr<RgbPixel[], PixelBufferRelease>;

// A decoded picture: width x height pixels, row-major, top row first. The empty image (no pixel
// buffer, width and height 0) says that a file was not decoded.
struct RgbImage {
    PixelBuffer pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A zero-filled (all black) buffer of width x height pixels, or none when the size is below 1 in
// either direction, when the buffer would exceed 2^32 - 1 bytes (the limit the 32-bit program
// lives under, kept on every build so that both accept the same files), or when the memory is
// not there. The memory is taken from the system lazily: pages a short file never fills are
// never touched.
PixelBuffer AllocatePixels(std::int32_t width, std::int32_t height);
