// Rastrel.exe: registers the main window's class, opens the window and serves its messages
// until it is closed. The command line is not read.
#include <windows.h>

#include "main_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    if (RegisterMainWindowClass(instance) == 0) return 0;
    if (CreateMainWindow(instance, showCommand) == 0) return 0;
    return RunMessageLoop();
}
