// Control, command and resource numbers shared by the resource script and the window code.
// The menu "IDM_MAIN" and the dialog "IDD_ABOUT" are named by strings and deliberately have no
// #define here: the resource compiler would turn a defined name into a numbered resource, and
// the window class and DialogBoxParamA would no longer find them by name.
// Only #define lines: the resource compiler reads this file too.
#pragma once

// Main window children (100s band: controls).
#define IDC_STATUS 150
#define IDC_FORMAT 151
#define IDC_THRESHOLD 153
#define IDC_THRESHOLD_VALUE 154

// About box controls.
#define IDC_ABOUT_ICON 100
#define IDC_ABOUT_TEXT 101
#define IDC_ABOUT_OK 102

// Menu commands (300s band).
#define IDM_EXIT 300
#define IDM_ABOUT 301

// Icons (400s and 500s bands). The about box's frame names IDI_ABOUT_FRAME, which the resources
// deliberately do not hold; the about box puts the program icon IDI_MAIN into it instead.
#define IDI_ABOUT_FRAME 200
#define IDI_MAIN 400
#define IDI_SMALL 500
