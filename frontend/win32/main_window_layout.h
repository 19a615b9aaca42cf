// Where the main window's parts sit: its outer size and each control's rectangle in the client
// area, in pixels. The one place that says so: the window is made from this table and its test
// checks the controls it finds against it.
#pragma once

struct ControlPlace {
    int x;
    int y;
    int width;
    int height;
};

// Caption, menu bar and border included; the window keeps this size.
inline constexpr int kMainWindowWidth = 270;
inline constexpr int kMainWindowHeight = 270;

// The top row: the format's caption and selector, then the threshold's caption and value.
inline constexpr ControlPlace kFormatCaptionPlace{3, 6, 96, 20};
// The height reaches to the bottom of the open list; closed, the selector is as high as it likes.
inline constexpr ControlPlace kFormatSelectorPlace{100, 3, 42, 100};
inline constexpr ControlPlace kThresholdCaptionPlace{144, 6, 80, 20};
inline constexpr ControlPlace kThresholdValuePlace{224, 6, 30, 20};
// Below them the slider, and the drop hint in the middle of the window. The status bar places
// itself along the bottom.
inline constexpr ControlPlace kSliderPlace{3, 32, 256, 12};
inline constexpr ControlPlace kDropHintPlace{80, 110, 120, 20};
