// The threshold of the two black-and-white variants (P1, P4): a pixel whose gray level is at or
// below it is black. Its range is the gray levels' own; the window's slider, the companion's -t
// and its help all take these, so none can say another range or start.
#pragma once

inline constexpr int kMinimumThreshold = 0;
inline constexpr int kMaximumThreshold = 255;
inline constexpr int kDefaultThreshold = 128;

static_assert(kMinimumThreshold <= kDefaultThreshold && kDefaultThreshold <= kMaximumThreshold);
