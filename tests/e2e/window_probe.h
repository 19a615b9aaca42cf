// Reads Rastrel's windows from another process, as the end-to-end test sees them. Every report
// is a few "key<TAB>value" lines on standard output; texts are printed as the hex of the bytes
// that the A calls gave (code page 932), so the test compares bytes and not a console's guess.
#pragma once

#include <windows.h>

namespace probe {

// The visible main window of class "form01", or NULL.
HWND FindMainWindow();

// Whether the window's thread takes messages (its message loop, or a box's, runs), waiting for
// it a few seconds at most.
bool Answers(HWND window);

// A visible dialog box (class "#32770": message boxes and the about box) owned by the main
// window, or NULL.
HWND FindOwnedBox(HWND mainWindow);

// Caption, rectangles, styles, enabled state and every child with its text. Child texts are
// asked for with WM_GETTEXT (the status bar's only way out), which waits for the program's
// thread: call this only while the program pumps messages (idle, or a box is open). A thread
// that does not answer within the timeout shows as text=timeout.
void ReportWindow(HWND window);

// What can be read without a message to the program, so it answers at once even while a
// batch keeps the program's thread busy: enabled states, the window texts that the system
// keeps (not the status bar's), and whether a box is open.
void ReportState(HWND mainWindow);

// Item count and selection of the format selector, range and position of the slider. These
// are messages to the program too.
void ReportSettings(HWND mainWindow);

// Presses a button of a box as a click would (BM_CLICK) and waits for the box to close.
// Returns whether it closed.
bool ClickAndWaitClosed(HWND box, int buttonId);

}  // namespace probe
