// The front end's whole state and the fixed rules of the threshold slider.
#pragma once

#include <cstdint>

#include "rastrel/image.h"
#include "rastrel/threshold.h"

struct ConverterSettings {
    PnmFormat format = AsciiPgm;
    std::int32_t threshold = kDefaultThreshold;
};

// The slider's geometry; its position is ConverterSettings::threshold itself.
struct ThresholdSlider {
    static constexpr std::int32_t minimum = kMinimumThreshold;
    static constexpr std::int32_t maximum = kMaximumThreshold;
    static constexpr std::int32_t page = 10;
};

// The platform's codes for horizontal scroll requests; every value above 8 acts as EndScroll.
enum ScrollCode : unsigned {
    LineLeft = 0,
    LineRight = 1,
    PageLeft = 2,
    PageRight = 3,
    ThumbPosition = 4,
    ThumbTrack = 5,
    Left = 6,
    Right = 7,
    EndScroll = 8,
};
