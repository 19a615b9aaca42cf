#include "main_window_view.h"

namespace {

// Paints a control now rather than when the message loop next runs: the batch blocks the loop
// until its last file, so a change left to WM_PAINT would only show after the batch.
// The zero wait dispatches nothing and returns at once; it lets a compositing window system
// (Wine among them) put what was painted on the screen, which it otherwise does only when the
// thread next waits for messages, long after the first file has converted.
void RepaintNow(HWND control) {
    UpdateWindow(control);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
}

void Enable(HWND control, bool enabled) {
    EnableWindow(control, enabled ? TRUE : FALSE);
    RepaintNow(control);
}

}  // namespace

void MainWindowView::SetStatusText(const char* text) {
    // The bar's one part (0), drawing type 0. The bar keeps the text of part 255 (SB_SIMPLEID)
    // apart for a simple mode it is never switched into, so text sent there would not be shown.
    SendMessageA(status_, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    RepaintNow(status_);
}

void MainWindowView::SetThresholdText(const char* text) {
    SetWindowTextA(thresholdValue_, text);
    RepaintNow(thresholdValue_);
}

void MainWindowView::SetSliderPosition(int position) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(slider_, SB_CTL, &info, TRUE);
    RepaintNow(slider_);
}

void MainWindowView::EnableFormatControls(bool enabled) {
    Enable(format_, enabled);
    Enable(formatCaption_, enabled);
}

void MainWindowView::EnableThresholdControls(bool enabled) {
    Enable(thresholdCaption_, enabled);
    Enable(thresholdValue_, enabled);
    Enable(slider_, enabled);
}

void MainWindowView::SetFormatTip(const char* text) {
    // The existing tool gets the new text; the tooltip control copies it.
    TOOLINFOA& tool = tools_[FormatTool];
    tool.lpszText = const_cast<char*>(text);
    SendMessageA(tooltip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
}

void MainWindowView::ShowWarning(const char* text, const char* caption) {
    MessageBoxA(main_, text, caption, MB_OK | MB_ICONWARNING);
}

void MainWindowView::ShowMessage(const char* text, const char* caption) {
    MessageBoxA(main_, text, caption, MB_OK);
}
