// Acceptance over a public BMP test suite: for every file the expected outcome, and for the
// files that convert the SHA-256 of the P6, P2 and P4 outputs, as expected.tsv gives them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bmpsuite.h"
#include "rastrel/convert_file.h"
#include "rastrel/image.h"
#include "rastrel/output_path.h"
#include "sha256.h"
#include "temp_dir.h"

namespace {

TEST(BmpSuite, EveryFileGivesItsExpectedOutcome) {
    const std::string suite = RASTREL_BMPSUITE;
    const std::vector<BmpSuiteRow> rows = LoadBmpSuite(suite);
    // The ASSERT ends the test when the table does not load in full, so a short row list cannot
    // pass by checking fewer files.
    ASSERT_EQ(rows.size(), 88u);
    int converted = 0;
    for (const BmpSuiteRow& row : rows) {
        SCOPED_TRACE(row["path"]);
        TempDir dir;
        const std::string input = dir.File("in.bmp");
        // Outputs are written beside their input, so each bitmap is converted from a copy in a
        // folder of its own. The three formats end in ppm, pgm and pbm, so one result never hides
        // another.
        std::filesystem::copy_file(suite + "/" + row["path"], input);
        const std::vector<std::uint8_t> original = ReadBytes(input);
        const struct {
            int format;
            const std::string& hash;
        } outputs[] = {
            {BinaryPpm, row["p6_sha256"]}, {AsciiPgm, row["p2_sha256"]}, {BinaryPbm, row["p4_sha256"]}};
        for (const auto& output : outputs) {
            SCOPED_TRACE(output.format);
            const std::string name = OutputPathFor(input.c_str(), output.format);
            const int result = ConvertFile(input.c_str(), output.format, 128);
            if (row["outcome"] == "convert") {
                EXPECT_EQ(result, 1);
                EXPECT_EQ(Sha256Hex(ReadBytes(name)), output.hash);
            } else {
                // A refused bitmap must leave nothing under the output name in any of the three
                // formats.
                EXPECT_EQ(result, 0);
                EXPECT_FALSE(Exists(name));
            }
        }
        EXPECT_EQ(ReadBytes(input), original);
        converted += row["outcome"] == "convert";
    }
    // Counts rows marked convert in the table, not successful calls, so a misspelt outcome that
    // falls into the refusal branch shows up here.
    EXPECT_EQ(converted, 32);
}

// Checks the hash helper itself, on which the comparisons above rest.
TEST(Sha256, MatchesPublishedDigests) {
    EXPECT_EQ(Sha256Hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex({'a', 'b', 'c'}), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
