/*
 * Times how long a window takes to answer messages, in a running watch or at an announced end of
 * session. Starting the watch creates one Watch and its thread, which sends until the stop flag is
 * set; stopping joins the thread, copies its times and frees the Watch. g_watch has no lock, so
 * start and stop belong on one thread.
 */
#include "answer_watch.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace probe {
namespace {

constexpr UINT kIntervalMs = 100;
constexpr UINT kLongestAnswerMs = 5000;

double NowMs() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// The time one sent message takes to be answered; negative when it was not answered in time.
double TimedSend(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs, DWORD_PTR& result) {
    const double start = NowMs();
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, timeoutMs, &result)) return -1.0;
    return NowMs() - start;
}

struct Watch {
    std::thread thread;
    std::atomic<bool> stop{false};
    AnswerTimes times;  // written by the thread only, read after it is joined
};
Watch* g_watch = nullptr;

void Run(HWND window, Watch& watch) {
    double next = NowMs();
    while (!watch.stop.load()) {
        DWORD_PTR ignored = 0;
        const double ms = TimedSend(window, WM_NULL, 0, 0, kLongestAnswerMs, ignored);
        ++watch.times.sent;
        if (ms < 0) ++watch.times.unanswered;
        watch.times.worstMs = std::max(watch.times.worstMs, ms < 0 ? double{kLongestAnswerMs} : ms);
        // Counted from when this message was due, not from now, so the answer's time does not
        // stretch the interval: after an answer of 30 ms the wait is 70 ms.
        next += kIntervalMs;
        const double wait = next - NowMs();
        if (wait > 0)
            Sleep(static_cast<DWORD>(wait));
        else
            next = NowMs();  // a late answer: the next message goes now, not in a burst
    }
}

}  // namespace

bool StartAnswerWatch(HWND window) {
    if (g_watch != nullptr) return false;
    g_watch = new Watch;
    g_watch->thread = std::thread(Run, window, std::ref(*g_watch));
    return true;
}

AnswerTimes StopAnswerWatch() {
    if (g_watch == nullptr) return {};
    g_watch->stop = true;
    // May take about 5 s, since the thread looks at stop only between messages. The times have no
    // lock, so they must not be read before this.
    g_watch->thread.join();
    const AnswerTimes times = g_watch->times;
    delete g_watch;
    g_watch = nullptr;
    return times;
}

SessionEnd EndSession(HWND window) {
    constexpr UINT kMinuteMs = 60000;
    SessionEnd end;
    DWORD_PTR agreed = 0;
    // No answer and a refusal look the same to the caller: agreed false, ms 0.
    if (TimedSend(window, WM_QUERYENDSESSION, 0, 0, kMinuteMs, agreed) < 0) return end;
    end.agreed = agreed != 0;
    if (!end.agreed) return end;
    DWORD_PTR ignored = 0;
    end.ms = TimedSend(window, WM_ENDSESSION, TRUE, 0, kMinuteMs, ignored);
    end.ended = end.ms >= 0;
    return end;
}

}  // namespace probe
