// What the controller needs of the main window. Each operation has taken effect on the screen
// when it returns; the two boxes return when the user has dismissed them.
#pragma once

class MainView {
public:
    virtual ~MainView() = default;
    virtual void SetStatusText(const char* text) = 0;
    virtual void SetThresholdText(const char* text) = 0;
    virtual void SetSliderPosition(int position) = 0;
    virtual void EnableFormatControls(bool enabled) = 0;     // format selector and its caption
    virtual void EnableThresholdControls(bool enabled) = 0;  // slider, value label and caption
    virtual void SetFormatTip(const char* text) = 0;
    virtual void ShowWarning(const char* text, const char* caption) = 0;
    virtual void ShowMessage(const char* text, const char* caption) = 0;
};
