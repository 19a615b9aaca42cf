// The plan of one drop's outputs, before anything converts: which files an earlier file of the
// drop has taken the output of.
#include "drop_plan.h"

#include <gtest/gtest.h>

#include <vector>

#include "rastrel/image.h"

namespace {

// A cut path names no file of its own, so it takes no output: the whole-named file after it
// with that same output is still converted. Cut paths among themselves take none either.
TEST(DropPlan, ACutPathTakesNoOutput) {
    const struct {
        const char* name;
        std::vector<DroppedPath> files;
        std::vector<bool> taken;
    } cases[] = {
        {"cut, then whole", {{"C:\\in\\a.bmp", true}, {"C:\\in\\a.dib", false}}, {false, false}},
        {"cut twice, then whole",
         {{"a.bmp", true}, {"a.bmp", true}, {"a.bmp", false}},
         {false, false, false}},
        {"whole, then cut, then whole",
         {{"a.bmp", false}, {"a.dib", true}, {"a.dib", false}},
         {false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OutputsTakenEarlier(c.files, AsciiPgm), c.taken);
    }
}

}  // namespace
