// The gray levels of a run of pixels, several at a time where the machine allows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image.h"

// out[i] = GrayLevel(pixels[i]) for i below count.
void PutGrayLevels(const RgbPixel* pixels, std::size_t count, std::uint8_t* out);
