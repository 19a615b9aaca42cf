#include "kept_threads.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "reused_blocks.h"

struct KeptThread::Task {
    std::function<void()> run;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

namespace {

// A kept thread, waiting for its next task on a signal of its own, so that a task handed over
// wakes one thread rather than every one that waits.
struct WaitingThread {
    std::condition_variable handed;
    std::shared_ptr<KeptThread::Task> next;
};

struct Kept {
    std::mutex mutex;
    std::vector<WaitingThread*> waiting;
};

// Never destroyed: kept threads still wait on it while the program's statics are torn down.
Kept& TheKept() {
    static Kept* kept = new Kept;
    return *kept;
}

void Serve(WaitingThread& self, std::shared_ptr<KeptThread::Task> task) {
    Kept& kept = TheKept();
    for (;;) {
        task->run();
        task->run = nullptr;  // what it holds goes with the task, on this thread
        // The blocks the task shelved go too, as they would have gone with a thread of its own:
        // a helper's text, kept by a waiting thread, would be memory no conversion uses.
        EmptyThisThreadsShelf();
        // Back among the waiting before the task is said to be done, so that a caller that starts
        // one task after another finds this thread waiting for the next.
        bool keep = false;
        {
            const std::lock_guard<std::mutex> lock(kept.mutex);
            keep = kept.waiting.size() < KeptThread::kMostKeptThreads;
            if (keep) kept.waiting.push_back(&self);
        }
        {
            const std::lock_guard<std::mutex> lock(task->mutex);
            task->done = true;
            task->ended.notify_all();
        }
        task.reset();
        if (!keep) return;
        std::unique_lock<std::mutex> lock(kept.mutex);
        self.handed.wait(lock, [&] { return self.next != nullptr; });
        task = std::move(self.next);
    }
}

}  // namespace

KeptThread::KeptThread(std::function<void()> task) {
    auto handed = std::make_shared<Task>();
    handed->run = std::move(task);
    Kept& kept = TheKept();
    {
        const std::lock_guard<std::mutex> lock(kept.mutex);
        if (!kept.waiting.empty()) {
            WaitingThread* idle = kept.waiting.back();
            kept.waiting.pop_back();
            idle->next = handed;
            idle->handed.notify_one();
            task_ = std::move(handed);
            return;
        }
    }
    auto waiting = std::make_unique<WaitingThread>();
    std::thread([self = waiting.get(), handed] {
        const std::unique_ptr<WaitingThread> own(self);
        Serve(*self, handed);
    }).detach();
    waiting.release();  // the thread's own now
    task_ = std::move(handed);
}

unsigned KeptThread::Waiting() {
    Kept& kept = TheKept();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    return static_cast<unsigned>(kept.waiting.size());
}

KeptThread& KeptThread::operator=(KeptThread&& other) noexcept {
    if (this != &other) {
        if (joinable()) join();
        task_ = std::move(other.task_);
    }
    return *this;
}

KeptThread::~KeptThread() {
    if (joinable()) join();
}

void KeptThread::join() {
    {
        std::unique_lock<std::mutex> lock(task_->mutex);
        task_->ended.wait(lock, [this] { return task_->done; });
    }
    task_.reset();
}
