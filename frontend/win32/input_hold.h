// The input the main window does not take while a batch converts. The controls, the menu (and
// so the about box) and the slider take nothing, as when the window's thread was busy with the
// batch itself; what a user needs of a busy window still works: it can be moved by its caption
// and closed by its close button or Alt+F4, which stops the batch after its current file.
#pragma once

#include <windows.h>

// Whether message, taken from the queue during a batch, is input for mainWindow or one of its
// controls that is to be dropped rather than dispatched.
bool IsHeldDuringBatch(HWND mainWindow, const MSG& message);
