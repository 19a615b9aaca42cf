/*
 * Runs numbered conversions and delivers their reports in index order on the calling thread. With
 * several jobs, workers draw indices from a shared counter and put each report into the slot of
 * its index, while the calling thread waits for the slots in turn. A mutex guards the slots, and
 * the condition variable announces each one filled.
 */
#include "batch.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

namespace {

void RunOnThisThread(std::size_t count, const OrderedRun& run) {
    for (std::size_t index = 0; index < count; ++index) {
        run.waiting(index);
        run.deliver(index, run.convert(index));
    }
}

}  // namespace

void RunInOrder(std::size_t count, unsigned jobs, const OrderedRun& run) {
    if (jobs <= 1 || count <= 1) return RunOnThisThread(count, run);

    std::atomic<std::size_t> nextIndex{0};
    std::mutex doneMutex;
    std::condition_variable reportDone;
    std::vector<std::optional<FileReport>> done(count);  // guarded by doneMutex
    auto work = [&] {
        // Each worker draws one index past the end before it stops, so the counter may finish
        // above count.
        for (std::size_t index; (index = nextIndex++) < count;) {
            FileReport report = run.convert(index);
            {
                const std::lock_guard<std::mutex> lock(doneMutex);
                done[index] = std::move(report);
            }
            reportDone.notify_all();
        }
    };
    // Declared after everything the workers use, so that it is destroyed first: the jthreads join
    // before the counter, mutex and slots go.
    std::vector<std::jthread> workers;
    const std::size_t threads = jobs < count ? jobs : count;
    try {
        workers.reserve(threads);
        for (std::size_t i = 0; i < threads; ++i)
            workers.push_back(run.startThread ? run.startThread(work) : std::jthread(work));
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    // No worker started, so nothing has been taken: this thread converts them all.
    if (workers.empty()) return RunOnThisThread(count, run);

    for (std::size_t index = 0; index < count; ++index) {
        run.waiting(index);
        FileReport report;
        {
            std::unique_lock<std::mutex> lock(doneMutex);
            reportDone.wait(lock, [&] { return done[index].has_value(); });
            report = std::move(*done[index]);
            done[index].reset();
        }
        run.deliver(index, report);
    }
}
