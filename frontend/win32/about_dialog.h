// The about box "IDD_ABOUT": the program's name, version and maker on a red background.
#pragma once

#include <windows.h>

// Opens the about box modal to the main window and returns when it has ended.
void OpenAboutBox(HWND mainWindow);

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The about box's background: one brush for every opening, made at the first and deleted when
// the program ends.
HBRUSH AboutBackgroundBrush();
