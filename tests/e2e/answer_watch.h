// Times the program's answers from another process, as Windows judges a window hung: WM_NULL
// sent every 100 ms, each answer waited for up to 5 s, the slowest one kept.
#pragma once

#include <windows.h>

namespace probe {

struct AnswerTimes {
    int sent = 0;
    int unanswered = 0;    // not answered within the 5 s (or the window went)
    double worstMs = 0.0;  // the slowest answer; 5000 or more when one went unanswered
};

// Starts sending to window from a thread of its own; false when one already runs.
bool StartAnswerWatch(HWND window);

// Stops the watch started last and gives its times.
AnswerTimes StopAnswerWatch();

// The end of a Windows session as the system announces it: WM_QUERYENDSESSION, then, if the
// window agrees, WM_ENDSESSION, each sent and waited for up to a minute. agreed is the answer to
// the query; ended says that WM_ENDSESSION was answered; ms is how long that answer took.
struct SessionEnd {
    bool agreed = false;
    bool ended = false;
    double ms = 0.0;
};
SessionEnd EndSession(HWND window);

}  // namespace probe
