// The plan of a run: where each output goes, and which files are refused before converting.
#include "conversion_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "output_names.h"
#include "temp_dir.h"

namespace {

// Checks the planning that comes before any conversion: ConvertOptions go into PlanConversions,
// which gives one PlannedFile for each named file, in the same order, with its output or a
// refusal. OutputNameFor is checked alone first, then the refusals through the text
// DescribeFailure makes of them, and last that ConvertPlannedFile respects a refusal. OptionsFor
// marks its names as exact, so a test that needs an inexact one adds it by hand. Only the last two
// tests create files; the others plan with bare names.
ConvertOptions OptionsFor(const std::vector<std::string>& files, int format = 2,
                          const std::string& folder = "") {
    ConvertOptions options;
    options.format = format;
    options.outputFolder = folder;
    for (const std::string& file : files)
        options.files.push_back({file, true});
    return options;
}

#ifdef _WIN32
// Goes between folder and name only when the folder does not end in a separator already: out/
// keeps its own slash and gives out/photo.pgm.
const std::string kSeparator = "\\";
#else
const std::string kSeparator = "/";
#endif

TEST(ConversionPlan, OutputsGoBesideTheInputsOrIntoTheFolder) {
    struct NameCase {
        std::string input;
        int format;
        std::string folder;
        std::string output;
    };
    const NameCase kCases[] = {
        {"photo.bmp", 2, "", "photo.pgm"},
        {"sub/photo.bmp", 6, "", "sub/photo.ppm"},
        {"scan1", 4, "", "scpbm"},  // the engine's rule: the last three bytes are replaced
        {"sub/photo.bmp", 5, "out", "out" + kSeparator + "photo.pgm"},
        {"sub/photo.bmp", 5, "out/", "out/photo.pgm"},
        {"photo.bmp", 1, "/tmp", "/tmp" + kSeparator + "photo.pbm"},
        {"ab", 2, "", ""},
        {"sub/ab", 2, "out", ""},  // the file's own name is too short, whatever the folder
#ifdef _WIN32
        {"C:\\pictures\\photo.bmp", 2, "out", "out\\photo.pgm"},
        {"C:photo.bmp", 2, "out", "out\\photo.pgm"},
        // 0x95 0x5C is one character of code page 932 whose second byte looks like '\'.
        {"\x95\x5C.bmp", 2, "out", "out\\\x95\x5C.pgm"},
#endif
    };
    for (const NameCase& c : kCases) {
        SCOPED_TRACE(c.input + " in " + c.folder);
        EXPECT_EQ(OutputNameFor(c.input, c.format, c.folder), c.output);
    }
    // In the encoding its bytes are in, into the folder too: 写真1 in UTF-8, 写真 in code page 932.
    EXPECT_EQ(OutputNameFor("sub/\xE5\x86\x99\xE7\x9C\x9F"
                            "1",
                            2, "out/", NameEncoding::Utf8),
              "out/\xE5\x86\x99pgm");
    EXPECT_EQ(OutputNameFor("\x8E\xCA\x90\x5E", 5, "out/", NameEncoding::CodePage932), "out/pgm");
    EXPECT_EQ(OutputNameFor("\x8E\xCA\x90\x5E", 5, "out/", NameEncoding::Utf8), "out/\x8Epgm");
}

// With format 2, scan1 and scan2 both become scpgm, and the first in the list keeps it. The three
// spellings of a.bmp lead to one a.pgm, and both later ones name a.bmp, which holds the output,
// not the refused file before them.
TEST(ConversionPlan, RefusedBeforeConverting) {
    ConvertOptions options =
        OptionsFor({"scan1", "scan2", "ab", "a.bmp", "./a.bmp", "sub/../a.bmp", "c.bmp"});
    // Marked inexact, which OptionsFor cannot do. A refused file keeps its place in the plan, so
    // indexes still match the options.
    options.files.push_back({"?.bmp", false});
    const std::vector<PlannedFile> plan = PlanConversions(options);
    const std::vector<std::string> kRefusals = {
        "",
        "the output would be written twice: also the output of scan1",
        "the name is too short to take the suffix",
        "",
        "the output would be written twice: also the output of a.bmp",
        "the output would be written twice: also the output of a.bmp",
        "",
        "name cannot be written in the system code page",
    };
    // The loop indexes kRefusals by the plan's size, so unequal lengths must stop the test here.
    ASSERT_EQ(plan.size(), kRefusals.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        SCOPED_TRACE(plan[i].input);
        EXPECT_EQ(DescribeFailure(plan[i].refusal), kRefusals[i]);
    }
}

// x.bmp would write x.pgm, which is also an input. ./y.pgm comes after y.bmp, so the plan has to
// know every input before it judges the first one.
TEST(ConversionPlan, AnOutputThatIsAnotherInputOfTheRunIsRefused) {
    const std::vector<PlannedFile> plan = PlanConversions(OptionsFor({"x.pgm", "x.bmp", "y.bmp", "./y.pgm"}));
    const std::vector<std::string> kRefusals = {
        "",  // its output is itself: the engine refuses that, with its own reason
        "the output would replace x.pgm, another file of this run",
        "the output would replace ./y.pgm, another file of this run",
        "",
    };
    ASSERT_EQ(plan.size(), kRefusals.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        SCOPED_TRACE(plan[i].input);
        EXPECT_EQ(DescribeFailure(plan[i].refusal), kRefusals[i]);
    }
}

TEST(ConversionPlan, CaseOfNamesCountsAsTheSystemCountsIt) {
    const std::vector<PlannedFile> plan = PlanConversions(OptionsFor({"a.bmp", "A.BMP"}));
#ifdef _WIN32
    // A.BMP becomes A.pgm, which differs from a.pgm in case alone; here that is the same file.
    EXPECT_EQ(DescribeFailure(plan[1].refusal),
              "the output would be written twice: also the output of a.bmp");
    // A trail byte that looks like a letter is no letter: two characters, two outputs.
    const std::vector<PlannedFile> twoCharacters =
        PlanConversions(OptionsFor({"\x83\x41.bmp", "\x83\x61.bmp"}));
    // Folding byte by byte would turn 0x61 into 0x41 and wrongly refuse the second file.
    EXPECT_EQ(DescribeFailure(twoCharacters[1].refusal), "");
    // Case beyond ASCII folds as the file system folds it: Д.pgm is the input д.pgm.
    const std::vector<PlannedFile> cyrillic = PlanConversions(OptionsFor({"\x84\x45.bmp", "\x84\x75.pgm"}));
    EXPECT_EQ(DescribeFailure(cyrillic[0].refusal),
              "the output would replace \x84\x75.pgm, another file of this run");
#else
    EXPECT_EQ(DescribeFailure(plan[1].refusal), "");
#endif
}

// Names that differ but stand for one existing file (hard links) are that file.
TEST(ConversionPlan, OneFileUnderTwoNamesIsOneFile) {
    TempDir dir;
    const std::string c = dir.Write("c.bmp", {'B', 'M'});
    // a.pgm is now c.bmp under another name, so the output of a.bmp would overwrite an input
    // although no path matches.
    std::filesystem::create_hard_link(c, dir.File("a.pgm"));
    dir.Write("x.pgm", {'P'});
    std::filesystem::create_hard_link(dir.File("x.pgm"), dir.File("y.pgm"));
    // Neither a.bmp, x.bmp nor y.bmp exists on disk: planning goes by the names and by the files
    // the outputs would hit.
    const std::vector<PlannedFile> plan =
        PlanConversions(OptionsFor({dir.File("a.bmp"), c, dir.File("x.bmp"), dir.File("y.bmp")}));
    ASSERT_EQ(plan.size(), 4u);
    EXPECT_EQ(DescribeFailure(plan[0].refusal),
              "the output would replace " + c + ", another file of this run");
    EXPECT_EQ(DescribeFailure(plan[1].refusal), "");
    EXPECT_EQ(DescribeFailure(plan[2].refusal), "");
    EXPECT_EQ(DescribeFailure(plan[3].refusal),
              "the output would be written twice: also the output of " + dir.File("x.bmp"));
}

TEST(ConversionPlan, ARefusedFileIsNeverConverted) {
    TempDir dir;
    const std::string input = dir.Write("scan2", {'B', 'M'});
    PlannedFile file{input, dir.File("scpgm"), {}};
    file.refusal.failure = ConversionFailure::OutputWrittenTwice;
    file.refusal.otherFile = "scan1";
    const FileReport report = ConvertPlannedFile(file, OptionsFor({}));
    EXPECT_FALSE(report.converted);
    EXPECT_EQ(report.lines,
              std::vector<std::string>{"rastrel-convert: " + input + ": the output " + dir.File("scpgm") +
                                       " would be written twice: also the output of scan1"});
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"scan2"});
}

}  // namespace
