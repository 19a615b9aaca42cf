// A second Windows process beside Rastrel, in the same Wine prefix, that watches and answers
// the program as the end-to-end test asks it to. Commands, one a line:
//   wait-main SECONDS   wait for the visible main window and for its message loop to run
//   main                the main window and its children, with their texts (see window_probe.h)
//   state               enabled states and open box, without waiting for the program's thread
//   settings            format selector count and selection, slider range and position
//   box                 the open box owned by the main window, with its children
//   wait-box SECONDS    wait for such a box, then report it as box does
//   click ID            press button ID of the open box and wait for the box to close
//   watch-start         start timing the main window's answers to WM_NULL, sent every 100 ms
//   watch-stop          stop that, and report how many were sent and the slowest answer
//   end-session         announce the end of the session to the main window (answer_watch.h)
//   quit
// Every answer ends with the line "end". "observer serve" reads commands from standard input
// and keeps running, so each answer takes milliseconds; "observer COMMAND [ARG]" runs one.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "answer_watch.h"
#include "window_probe.h"

namespace {

// Polls for a window until it exists or the time is up.
template <typename Find>
HWND WaitFor(Find find, int seconds) {
    const DWORD until = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
    HWND found = find();
    while (!found && GetTickCount() < until) {
        Sleep(10);
        found = find();
    }
    return found;
}

void ReportBox(HWND box) {
    std::printf("found\t%d\n", box ? 1 : 0);
    if (box) probe::ReportWindow(box);
}

// Runs one command; false for "quit".
bool Run(const char* command, int argument) {
    if (std::strcmp(command, "quit") == 0) return false;
    HWND main = std::strcmp(command, "wait-main") == 0 ? WaitFor(probe::FindMainWindow, argument)
                                                       : probe::FindMainWindow();
    if (!main) {
        std::printf("main\t0\n");
        return true;
    }
    std::printf("main\t1\n");
    // Shown is not finished: the window becomes a drop target and topmost after it is shown.
    if (std::strcmp(command, "wait-main") == 0) std::printf("answers\t%d\n", probe::Answers(main) ? 1 : 0);
    if (std::strcmp(command, "main") == 0) {
        probe::ReportWindow(main);
    } else if (std::strcmp(command, "state") == 0) {
        probe::ReportState(main);
    } else if (std::strcmp(command, "settings") == 0) {
        probe::ReportSettings(main);
    } else if (std::strcmp(command, "box") == 0) {
        ReportBox(probe::FindOwnedBox(main));
    } else if (std::strcmp(command, "wait-box") == 0) {
        ReportBox(WaitFor([main] { return probe::FindOwnedBox(main); }, argument));
    } else if (std::strcmp(command, "click") == 0) {
        HWND box = probe::FindOwnedBox(main);
        std::printf("closed\t%d\n", box && probe::ClickAndWaitClosed(box, argument) ? 1 : 0);
    } else if (std::strcmp(command, "watch-start") == 0) {
        std::printf("started\t%d\n", probe::StartAnswerWatch(main) ? 1 : 0);
    } else if (std::strcmp(command, "watch-stop") == 0) {
        const probe::AnswerTimes times = probe::StopAnswerWatch();
        std::printf("sent\t%d\nunanswered\t%d\nworst-ms\t%.1f\n", times.sent, times.unanswered,
                    times.worstMs);
    } else if (std::strcmp(command, "end-session") == 0) {
        const probe::SessionEnd end = probe::EndSession(main);
        std::printf("agreed\t%d\nended\t%d\nms\t%.1f\n", end.agreed ? 1 : 0, end.ended ? 1 : 0, end.ms);
    } else if (std::strcmp(command, "wait-main") != 0) {
        std::printf("error\tunknown command %s\n", command);
    }
    return true;
}

bool RunLine(const char* line) {
    char command[32] = "";
    int argument = 0;
    if (std::sscanf(line, "%31s %d", command, &argument) < 1) return true;
    const bool goOn = Run(command, argument);
    std::printf("end\n");
    std::fflush(stdout);
    return goOn;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "serve") != 0) {
        char line[64];
        std::snprintf(line, sizeof line, "%s %s", argv[1], argc > 2 ? argv[2] : "0");
        RunLine(line);
        return 0;
    }
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        if (!RunLine(line)) break;
    }
    return 0;
}
