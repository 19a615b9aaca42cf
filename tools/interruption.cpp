#include "interruption.h"

#include "progress.h"
#include "rastrel/unfinished_outputs.h"

#ifdef _WIN32
#include <windows.h>

namespace {

constexpr int kSigHup = 1;
constexpr int kSigInt = 2;
constexpr int kSigBreak = 21;

// Called on a thread of its own, while the others go on.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    const int status = ExitStatusOfConsoleEvent(event);
    if (status == 0) return FALSE;
    RemoveUnfinishedOutputsForGood();
    EndProgressLineForStop();
    // At once: an orderly exit would wait for the streams the other threads hold.
    TerminateProcess(GetCurrentProcess(), status);
    return TRUE;
}

}  // namespace

int ExitStatusOfConsoleEvent(unsigned long event) {
    switch (event) {
        case CTRL_C_EVENT:
            return 128 + kSigInt;
        case CTRL_BREAK_EVENT:
            return 128 + kSigBreak;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            return 128 + kSigHup;
        default:
            return 0;
    }
}

void RemoveUnfinishedOutputsWhenStopped() {
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void EndRunNow(int status) {
    RemoveUnfinishedOutputsForGood();
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    __builtin_unreachable();  // the process ends in the call
}

#else
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <system_error>
#include <thread>

void RemoveUnfinishedOutputsWhenStopped() {
    // Their default action kills the program where it stands, unfinished outputs left behind.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    sigset_t stops, before;
    sigemptyset(&stops);
    for (const int stop : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&stops, stop);
    // Blocked here and in every thread started later; only the watcher takes them, with
    // sigwait, so that removing the files needs nothing a signal handler may not do.
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    try {
        std::thread([stops] {
            int signal = 0;
            if (sigwait(&stops, &signal) != 0) return;
            // The files first: ending the line may wait for a terminal that does not read.
            RemoveUnfinishedOutputsForGood();
            EndProgressLineForStop();
            _exit(128 + signal);
        }).detach();
    } catch (const std::system_error&) {
        // Blocked with nobody to take them, they would be lost: a stop has to stop.
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
}

void EndRunNow(int status) {
    RemoveUnfinishedOutputsForGood();
    _exit(status);
}
#endif
