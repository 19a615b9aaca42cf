// The main window's controls, and the controller's view operations carried out on them.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <array>

#include "converter_settings.h"
#include "main_view.h"
#include "main_window_layout.h"

class MainWindowView final : public MainView {
public:
    explicit MainWindowView(HWND mainWindow) : main_(mainWindow) {}
    MainWindowView(const MainWindowView&) = delete;
    MainWindowView& operator=(const MainWindowView&) = delete;

    // Builds the tooltips, the status bar and the child controls for the given settings, while
    // the main window handles WM_CREATE. Results are not checked: the window goes on without a
    // control that could not be made.
    void CreateControls(HINSTANCE instance, const ConverterSettings& settings);

    // The format code of the selected item, from its item data; 0 when nothing is selected.
    int SelectedFormat() const;

    // Each operation has been painted when it returns, without waiting for the message loop
    // to serve WM_PAINT.
    void SetStatusText(const char* text) override;
    void SetThresholdText(const char* text) override;
    void SetSliderPosition(int position) override;
    void EnableFormatControls(bool enabled) override;
    void EnableThresholdControls(bool enabled) override;
    void SetFormatTip(const char* text) override;
    void ShowWarning(const char* text, const char* caption) override;
    void ShowMessage(const char* text, const char* caption) override;

    // Closes the warning or summary box that is open, as its OK would; nothing when none is.
    void DismissBox();

private:
    enum Tool { MainWindowTool, FormatTool, SliderTool, ThresholdCaptionTool, ThresholdValueTool, ToolCount };

    HWND CreateChild(HINSTANCE instance, const char* className, const char* text, DWORD style,
                     const ControlPlace& place, int id);
    void AddTool(Tool tool, HWND window, const char* text);

    void ShowBox(const char* text, const char* caption, UINT type);

    HWND main_;
    bool boxOpen_ = false;  // while ShowBox waits for its box
    HWND tooltip_ = nullptr;
    HWND status_ = nullptr;
    HWND format_ = nullptr;
    HWND slider_ = nullptr;
    HWND formatCaption_ = nullptr;
    HWND thresholdCaption_ = nullptr;
    HWND thresholdValue_ = nullptr;
    // Kept for the window's life: SetFormatTip names its tool through the format selector's record.
    std::array<TOOLINFOA, ToolCount> tools_{};
};
