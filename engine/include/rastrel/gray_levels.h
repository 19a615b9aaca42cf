// The gray level of a pixel, the one rule every gray and black-and-white output follows:
// (60 red + 117 green + 23 blue) / 200, truncated; 0 to 255. One pixel at a time here, and a run
// of pixels several at a time where the machine allows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rastrel/image.h"

// The weights of the channels and the divisor of their weighted sum.
inline constexpr std::int32_t kGrayRedWeight = 60;
inline constexpr std::int32_t kGrayGreenWeight = 117;
inline constexpr std::int32_t kGrayBlueWeight = 23;
inline constexpr std::int32_t kGrayDivisor = 200;
// White stays 255 and every level fits 0 to 255 only while the weights add up to the divisor.
static_assert(kGrayRedWeight + kGrayGreenWeight + kGrayBlueWeight == kGrayDivisor,
              "the gray weights must add up to their divisor");

// 60 red + 117 green + 23 blue: 0 to 255 x 200.
inline std::int32_t GrayWeightedSum(const RgbPixel& pixel) {
    return kGrayRedWeight * pixel.red + kGrayGreenWeight * pixel.green + kGrayBlueWeight * pixel.blue;
}

// The gray value of a pixel: GrayWeightedSum / 200, truncated; 0 to 255.
inline int GrayLevel(const RgbPixel& pixel) {
    // Unsigned, since no channel is negative: the division by 200 is then a multiplication and
    // a shift, without the correction a signed quotient needs.
    return static_cast<int>(static_cast<std::uint32_t>(GrayWeightedSum(pixel)) /
                            static_cast<std::uint32_t>(kGrayDivisor));
}

// out[i] = GrayLevel(pixels[i]) for i below count.
void PutGrayLevels(const RgbPixel* pixels, std::size_t count, std::uint8_t* out);
