// The memory of a whole decoded picture.
#pragma once

#include <cstdint>
#include <memory>

struct RgbPixel;

// The most pixels a picture may have: what the 32-bit program could hold as 12-byte RgbPixel
// values (2^32 - 1 bytes), kept on every build, streamed or not, so that all of them accept the
// same files.
constexpr std::uint64_t kMaxPicturePixels = 0xFFFFFFFFu / 12;

// Returns a pixel buffer to where it came from (see AllocatePixels).
struct PixelBufferRelease {
    void operator()(RgbPixel* pixels) const;
};
using PixelBuffer = std::unique_ptr<RgbPixel[], PixelBufferRelease>;

// A zero-filled (all black) buffer of width x height pixels, or none when the size is below 1 in
// either direction, when it would hold more than kMaxPicturePixels, or when the memory is not
// there. The memory is taken from the system lazily: pages a short file never fills are
// never touched.
PixelBuffer AllocatePixels(std::int32_t width, std::int32_t height);
