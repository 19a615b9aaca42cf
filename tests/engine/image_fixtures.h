// Small in-memory pictures for the writer and conversion tests.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "rastrel/image.h"

// A width or height of zero or less leaves pixels as RgbImage creates it. Otherwise the vector
// must hold no more than width times height pixels, since all of it is copied.
inline RgbImage MakeImage(int width, int height, const std::vector<RgbPixel>& pixels) {
    RgbImage image;
    image.width = width;
    image.height = height;
    if (width > 0 && height > 0) {
        image.pixels = AllocatePixels(width, height);
        std::memcpy(image.pixels.get(), pixels.data(), sizeof(RgbPixel) * pixels.size());
    }
    return image;
}

inline RgbImage Filled(int width, int height, RgbPixel pixel) {
    return MakeImage(width, height, std::vector<RgbPixel>(static_cast<std::size_t>(width * height), pixel));
}
