// Rastrel's main window: the class "form01", the window and its procedure. There is one main
// window per process; its controller and view live from WM_CREATE to WM_DESTROY.
#pragma once

#include <windows.h>

extern const char kMainWindowClass[];  // "form01"
extern const char kMainWindowTitle[];  // "Rastrel コンバータ"

// The class atom, 0 when the class cannot be registered.
ATOM RegisterMainWindowClass(HINSTANCE instance);

// Creates, shows and paints the main window, makes it a drop target and puts it in the
// topmost band. 1 when the window exists, 0 otherwise.
int CreateMainWindow(HINSTANCE instance, int showCommand);

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Serves the thread's messages until WM_QUIT (or an error) and returns the quit code.
int RunMessageLoop();
