// The ordered parallel run: every file converted once, the reports delivered in the files'
// order although later files finish first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "batch.h"

namespace {

TEST(OrderedRun, ReportsComeInOrderWhateverFinishesFirst) {
    const std::pair<std::size_t, unsigned> kCases[] = {{0, 4},  {1, 4},  {2, 1}, {50, 1},
                                                       {50, 2}, {50, 4}, {7, 16}};
    for (const auto& [count, jobs] : kCases) {
        SCOPED_TRACE(std::to_string(count) + " files, " + std::to_string(jobs) + " jobs");
        std::vector<std::atomic<int>> conversions(count);
        std::atomic<bool> secondStarted{false};
        bool sideBySide = false;  // the second file started while the first was converting
        std::mutex threadsMutex;
        std::set<std::thread::id> threads;
        std::vector<std::string> events;  // only the calling thread touches it
        const std::thread::id caller = std::this_thread::get_id();

        OrderedRun run;
        run.convert = [&](std::size_t index) {
            if (index == 1) secondStarted = true;
            if (index == 0 && jobs > 1 && count > 1) {
                // Several jobs: another thread takes the second file while this one holds the first.
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!secondStarted && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                sideBySide = secondStarted;
            }
            // Earlier files take longer, so later ones overtake them.
            std::this_thread::sleep_for(std::chrono::microseconds(200 * (index % 5)));
            ++conversions[index];
            {
                const std::lock_guard<std::mutex> lock(threadsMutex);
                threads.insert(std::this_thread::get_id());
            }
            return FileReport{index % 3 == 0, {"line of " + std::to_string(index)}};
        };
        run.waiting = [&](std::size_t index) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            events.push_back("waiting " + std::to_string(index));
        };
        run.deliver = [&](std::size_t index, const FileReport& report) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_EQ(report.converted, index % 3 == 0);
            events.push_back(report.lines.at(0));
        };
        RunInOrder(count, jobs, run);

        std::vector<std::string> expected;
        for (std::size_t i = 0; i < count; ++i) {
            expected.push_back("waiting " + std::to_string(i));
            expected.push_back("line of " + std::to_string(i));
        }
        EXPECT_EQ(events, expected);
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(conversions[i], 1) << i;
        if (jobs > 1 && count > 1) {
            EXPECT_TRUE(sideBySide) << "the files did not convert side by side";
            EXPECT_GT(threads.size(), 1u);
            EXPECT_EQ(threads.count(caller), 0u);
        }
    }
}

// A system that gives fewer threads than asked (none at all, or two of eight): the run goes on
// with what it has, every file converted once and reported in order.
TEST(OrderedRun, ThreadsThatCannotStartLeaveTheRunToTheOthers) {
    for (const unsigned granted : {0u, 1u, 2u}) {
        SCOPED_TRACE(std::to_string(granted) + " threads granted of 8");
        constexpr std::size_t kCount = 40;
        std::vector<std::atomic<int>> conversions(kCount);
        std::mutex threadsMutex;
        std::set<std::thread::id> threads;
        std::vector<std::size_t> delivered;
        unsigned asked = 0;

        OrderedRun run;
        run.convert = [&](std::size_t index) {
            ++conversions[index];
            const std::lock_guard<std::mutex> lock(threadsMutex);
            threads.insert(std::this_thread::get_id());
            return FileReport{true, {}};
        };
        run.waiting = [](std::size_t) {};
        run.deliver = [&](std::size_t index, const FileReport&) { delivered.push_back(index); };
        run.startThread = [&](std::function<void()> work) {
            if (asked++ >= granted)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            return std::jthread(std::move(work));
        };
        RunInOrder(kCount, 8, run);

        std::vector<std::size_t> expected(kCount);
        for (std::size_t i = 0; i < kCount; ++i)
            expected[i] = i;
        EXPECT_EQ(delivered, expected);
        for (std::size_t i = 0; i < kCount; ++i)
            EXPECT_EQ(conversions[i], 1) << i;
        EXPECT_EQ(asked, granted + 1);  // it stops asking at the first refusal
        const std::size_t expectedThreads = granted == 0 ? 1 : granted;
        EXPECT_LE(threads.size(), expectedThreads);
        if (granted == 0) {
            EXPECT_EQ(threads.count(std::this_thread::get_id()), 1u);
        }
    }
}

}  // namespace
