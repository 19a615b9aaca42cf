#include "about_dialog.h"

#include "resource_ids.h"
#include "unique_handles.h"

void OpenAboutBox(HWND mainWindow) {
    const auto instance =
        reinterpret_cast<HINSTANCE>(static_cast<LONG_PTR>(GetWindowLongA(mainWindow, GWL_HINSTANCE)));
    DialogBoxParamA(instance, "IDD_ABOUT", mainWindow, AboutDialogProc, 0);
}

HBRUSH AboutBackgroundBrush() {
    static const UniqueBrush brush(CreateSolidBrush(RGB(255, 0, 0)));
    return brush.get();
}

namespace {

// The icon frame names an icon number the resources do not hold; it shows the program's own
// icon, at the size that fills the frame best.
void ShowProgramIcon(HWND dialog) {
    const auto instance =
        reinterpret_cast<HINSTANCE>(static_cast<LONG_PTR>(GetWindowLongA(dialog, GWL_HINSTANCE)));
    // LR_SHARED: the system owns the icon and frees it; the frame only shows it.
    HANDLE icon = LoadImageA(instance, MAKEINTRESOURCEA(IDI_MAIN), IMAGE_ICON, 48, 48, LR_SHARED);
    SendDlgItemMessageA(dialog, IDC_ABOUT_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

}  // namespace

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            ShowProgramIcon(dialog);
            return FALSE;  // no keyboard focus is set
        case WM_CTLCOLORDLG:
            // Only this box is red: the system's dialog class, which the message boxes share,
            // keeps its own brush.
            return reinterpret_cast<INT_PTR>(AboutBackgroundBrush());
        case WM_COMMAND:
            // Escape and the close button send IDCANCEL, which leaves the box open.
            if (LOWORD(wParam) == IDC_ABOUT_OK) {
                EndDialog(dialog, 1);
                return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}
