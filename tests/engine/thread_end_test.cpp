#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "system_file.h"

namespace {

struct Mark : ThreadEndRelease {
    Mark(std::vector<int>* list, int n) : released(list), number(n) { release = Release; }
    static void Release(ThreadEndRelease* mark) {
        const Mark& m = *static_cast<Mark*>(mark);
        m.released->push_back(m.number);
    }
    std::vector<int>* released;
    int number;
};

}  // namespace

// What a thread's shelf of blocks goes with: every value handed over on a thread is released
// when that thread ends, and not before, newest first; another thread's values stay.
TEST(ThreadEnd, EveryValueHandedOverIsReleasedWhenItsThreadEnds) {
    std::vector<int> released, otherReleased;
    Mark first{&released, 1}, second{&released, 2}, other{&otherReleased, 3};
    bool noneBeforeTheEnd = false;
    std::thread thread([&] {
        ASSERT_TRUE(ReleaseWhenThreadEnds(first));
        ASSERT_TRUE(ReleaseWhenThreadEnds(second));
        noneBeforeTheEnd = released.empty();
    });
    std::thread another([&] {
        ASSERT_TRUE(ReleaseWhenThreadEnds(other));
        thread.join();  // the first thread ends while this one lives on
        EXPECT_TRUE(otherReleased.empty());
    });
    another.join();
    EXPECT_TRUE(noneBeforeTheEnd);
    EXPECT_EQ(released, (std::vector<int>{2, 1}));
    EXPECT_EQ(otherReleased, std::vector<int>{3});
}
