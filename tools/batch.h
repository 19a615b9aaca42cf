// Converting many files on several threads while the program reads as if it did one after the
// other: the same outputs, the same lines in the same order, whatever the number of jobs.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// What one file's conversion has to say: whether it converted, and its whole lines (without
// line ends), printed together and in the files' order.
struct FileReport {
    bool converted = false;
    std::vector<std::string> lines;
};

struct OrderedRun {
    // Converts file index; called on a worker thread, for several indices at once.
    std::function<FileReport(std::size_t index)> convert;
    // Called on the calling thread, in index order, once every earlier report was delivered:
    // first waiting(index) while index may still be converting, then deliver(index, report).
    std::function<void(std::size_t index)> waiting;
    std::function<void(std::size_t index, const FileReport& report)> deliver;
    // Starts a worker thread running work; throws std::system_error when the system has no
    // thread to give (address space, a process limit). Unset: std::jthread's own.
    std::function<std::jthread(std::function<void()> work)> startThread = {};
};

// Runs convert for 0 to count - 1 on at most jobs worker threads (none for one job: the calling
// thread converts), which take the indices in increasing order, so that the earliest files are
// done first and their reports go out while later files convert. Returns when all are delivered.
// A thread that cannot be started is no failure: the run goes on with the threads it has, and
// with none, on the calling thread; the reports are the same.
void RunInOrder(std::size_t count, unsigned jobs, const OrderedRun& run);
