// Threads that outlive their task and wait for the next one. Starting a thread and ending it
// cost about a tenth of a millisecond here (its stack mapped, touched and given back), as much
// as converting a 640 x 480 picture to binary PBM: a folder of such pictures paid it for every
// file's output writer, a big picture for each of its helpers.
#pragma once

#include <functional>
#include <memory>

// A task on a thread of its own, as std::thread runs it, on a thread kept from an earlier task
// where one waits, else on a new one, kept afterwards. At most kMostKeptThreads wait at a time.
class KeptThread {
public:
    static constexpr unsigned kMostKeptThreads = 32;

    KeptThread() = default;
    // Starts task; throws std::system_error when no thread could be had and std::bad_alloc
    // when memory could not, as std::thread does.
    explicit KeptThread(std::function<void()> task);
    KeptThread(KeptThread&&) noexcept = default;
    KeptThread& operator=(KeptThread&& other) noexcept;
    KeptThread(const KeptThread&) = delete;
    KeptThread& operator=(const KeptThread&) = delete;
    // Waits for the task, as a join, rather than ending the program as std::thread does.
    ~KeptThread();

    bool joinable() const { return task_ != nullptr; }
    // Waits until the task has returned; its thread is then among the waiting, where there was
    // room for it.
    void join();

    // The threads that wait for a task.
    static unsigned Waiting();

    struct Task;

private:
    std::shared_ptr<Task> task_;
};
