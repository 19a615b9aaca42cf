#include "input_hold.h"

bool IsHeldDuringBatch(HWND mainWindow, const MSG& message) {
    if (message.hwnd == nullptr || (message.hwnd != mainWindow && !IsChild(mainWindow, message.hwnd)))
        return false;
    switch (message.message) {
        case WM_SYSKEYDOWN:
            return message.wParam != VK_F4;  // Alt+F4 asks the window to close
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONUP:
            // The caption moves the window and the close button closes it; the menu bar, the
            // system menu's icon and a double click on the caption do nothing.
            return message.wParam != HTCAPTION && message.wParam != HTCLOSE;
        case WM_NCMOUSEMOVE:
            return false;  // the close button lights up under the pointer
    }
    return (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) ||
           (message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST) ||
           (message.message >= WM_NCMOUSEMOVE && message.message <= WM_NCXBUTTONDBLCLK);
}
