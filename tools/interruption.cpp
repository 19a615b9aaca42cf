#include "interruption.h"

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

#else
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

void RemoveUnfinishedOutputsWhenStopped() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    // Blocked here and in every thread started later; only the watcher takes them, with
    // sigwait, so that removing the files needs nothing a signal handler may not do.
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::thread([stops] {
        int signal = 0;
        if (sigwait(&stops, &signal) != 0) return;
        RemoveUnfinishedOutputsForGood();
        _exit(128 + signal);
    }).detach();
}
#endif
