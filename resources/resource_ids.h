// Control, command and resource numbers shared by the resource script and the window code.
// The menu "IDM_MAIN" and the dialog "IDD_ABOUT" are named by strings and deliberately have no
// #define here: the resource compiler would turn a defined name into a numbered resource, and
// the window class and DialogBoxParamA would no longer find them by name.
// Only #define lines: the resource compiler reads this file too. Each group's heading names its
// band of numbers, and every number of the group lies in it (tests/win32/resource_ids_check.py).
#pragma once

// About box controls (100-149).
#define IDC_ABOUT_ICON 100
#define IDC_ABOUT_TEXT 101
#define IDC_ABOUT_OK 102

// Main window children (150-199).
#define IDC_STATUS 150
#define IDC_FORMAT 151
#define IDC_THRESHOLD 153
#define IDC_THRESHOLD_VALUE 154

// The icon the about box's frame names (200-299), which the resources deliberately do not
// hold; the about box puts the program icon IDI_MAIN into the frame instead.
#define IDI_ABOUT_FRAME 200

// Menu commands (300-399).
#define IDM_EXIT 300
#define IDM_ABOUT 301

// The program's icon, in the sizes of a window and a desktop (400-499).
#define IDI_MAIN 400

// Its small icon, for the caption and the taskbar (500-599).
#define IDI_SMALL 500
