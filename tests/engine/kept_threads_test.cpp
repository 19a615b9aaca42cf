#include "kept_threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

TEST(KeptThreads, ATaskEndsBeforeItsJoinAndTheNextRunsOnTheSameThread) {
    std::thread::id first, second;
    int result = 0;
    {
        KeptThread task([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            first = std::this_thread::get_id();
            result = 42;
        });
        task.join();
        EXPECT_FALSE(task.joinable());
    }
    EXPECT_EQ(result, 42);  // written on the task's thread, read here after the join
    EXPECT_NE(first, std::this_thread::get_id());
    const unsigned waiting = KeptThread::Waiting();
    EXPECT_GE(waiting, 1u);
    {
        KeptThread task([&] { second = std::this_thread::get_id(); });
    }  // joined as it goes
    EXPECT_EQ(second, first);
    EXPECT_EQ(KeptThread::Waiting(), waiting);
}

// More tasks than are ever kept, each waiting for all the others: each runs on a thread of its
// own, as std::thread runs it, and the threads beyond the few kept end afterwards.
TEST(KeptThreads, TasksAtOnceEachHaveAThreadAndOnlyAFewAreKept) {
    constexpr unsigned kTasks = KeptThread::kMostKeptThreads + 8;
    std::mutex mutex;
    std::condition_variable changed;
    unsigned started = 0;
    unsigned sawAll = 0;
    std::vector<KeptThread> tasks;
    for (unsigned t = 0; t < kTasks; ++t) {
        tasks.emplace_back([&] {
            std::unique_lock<std::mutex> lock(mutex);
            ++started;
            changed.notify_all();
            if (changed.wait_for(lock, std::chrono::seconds(20), [&] { return started == kTasks; })) ++sawAll;
        });
    }
    for (KeptThread& task : tasks)
        task.join();
    EXPECT_EQ(sawAll, kTasks);
    EXPECT_EQ(KeptThread::Waiting(), KeptThread::kMostKeptThreads);
}
