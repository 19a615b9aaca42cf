// A thousand dropped files: good ones of every bit depth, bitmaps the reader must refuse,
// files that cannot be read and files that are gone by the time their turn comes. Through the
// controller and, on Linux, through rastrel-convert: the count is right, every good file
// converts to the right bytes, every other file is named once as failed, and nothing else is
// written.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "fault_fixtures.h"
#include "file_locks.h"
#include "front_end_controller.h"
#include "rastrel/convert_file.h"
#include "recording_fakes.h"
#ifndef _WIN32
#include "run_program.h"
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 1000;
enum class Kind { Good, Bad, Unreadable, Vanishing };

// Two fifths good, one fifth each of the others, interleaved.
Kind KindOf(int index) {
    switch (index % 5) {
        case 0:
        case 1:
            return Kind::Good;
        case 2:
            return Kind::Bad;
        case 3:
            return Kind::Unreadable;
        default:
            return Kind::Vanishing;
    }
}

struct Batch {
    std::vector<std::string> paths;  // in drop order
    std::vector<std::string> unreadable;
    std::vector<std::string> failed;   // in drop order
    std::vector<std::string> reasons;  // why each of failed fails, as rastrel-convert says it
    FolderContents expected;           // the folder after the batch
    int good = 0;
};

// Writes the batch's files into dir (all but the vanishing ones, when vanishingExists is false).
Batch MakeBatch(const TempDir& dir, bool vanishingExists) {
    const std::vector<GoodBitmap> good = GoodBitmaps();
    const std::vector<BadBitmap> bad = BadBitmaps();
    Batch batch;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "file-%04d.bmp", i);
        const std::string path = dir.File(name);
        batch.paths.push_back(path);
        const Kind kind = KindOf(i);
        if (kind == Kind::Good) {
            const GoodBitmap& bitmap = good[static_cast<std::size_t>(i) % good.size()];
            dir.Write(name, bitmap.file);
            batch.expected[name] = bitmap.file;
            batch.expected[FileName(path.substr(0, path.size() - 3) + "pgm")] = bitmap.p5;
            ++batch.good;
            continue;
        }
        batch.failed.push_back(path);
        const std::vector<std::uint8_t> bytes =
            kind == Kind::Bad ? bad[static_cast<std::size_t>(i) % bad.size()].file : good[0].file;
        if (kind == Kind::Vanishing && !vanishingExists) {
            batch.reasons.push_back("cannot open: " + std::string(std::strerror(ENOENT)));
            continue;
        }
        dir.Write(name, bytes);
        if (kind == Kind::Unreadable) {
            batch.reasons.push_back("cannot open: " + std::string(std::strerror(EACCES)));
        } else if (kind == Kind::Bad) {
            // The reason as the engine words it: what counts here is that each one reaches the user.
            const std::string output = path.substr(0, path.size() - 3) + "pgm";
            batch.reasons.push_back(
                DescribeFailure(ConvertFileTo(path.c_str(), output.c_str(), BinaryPgm, 128)));
        } else {
            batch.reasons.push_back("cannot open: " + std::string(std::strerror(ENOENT)));
        }
        if (kind != Kind::Vanishing) batch.expected[name] = bytes;
        if (kind == Kind::Unreadable) batch.unreadable.push_back(path);
    }
    return batch;
}

// The conversion of the controller's batch: a vanishing file goes right before its turn.
std::set<std::string> vanishing;

int RemoveVanishingThenConvert(const char* path, int format, int threshold) {
    if (vanishing.count(path)) fs::remove(path);
    return ConvertFile(path, format, threshold);
}

TEST(FaultBatch, AThousandMixedFilesThroughTheController) {
    TempDir dir;
    const Batch batch = MakeBatch(dir, true);
    for (int i = 0; i < kFiles; ++i) {
        if (KindOf(i) == Kind::Vanishing) vanishing.insert(batch.paths[static_cast<std::size_t>(i)]);
    }

    Journal journal;
    RecordingView view(journal);
    {
        HandToOrdinaryUser(dir.Path());
        const UnreadableFiles locked(batch.unreadable);
        ASSERT_TRUE(locked.Ok());
        const AsOrdinaryUser user;
        FrontEndController controller(view, RemoveVanishingThenConvert);
        controller.OnFormatChosen(BinaryPgm);
        FakeDrop drop(journal, WholePaths(batch.paths));
        controller.OnFilesDropped(drop);
    }
    vanishing.clear();

    std::vector<std::string> warned;
    for (const std::string& path : batch.failed)
        warned.push_back(ExpectedFailureWarning(path));
    EXPECT_EQ(view.warnings, warned);
    EXPECT_EQ(view.messages, std::vector<std::string>{ExpectedSummary(kFiles, batch.good)});
    EXPECT_EQ(batch.good, 400);
    EXPECT_TRUE(Contents(dir.Path()) == batch.expected)
        << "the folder holds other files or bytes than it should";
}

#ifndef _WIN32
std::vector<std::string> Lines(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(FaultBatch, AThousandMixedFilesThroughRastrelConvert) {
    TempDir dir, tools;
    const Batch batch = MakeBatch(dir, false);  // the vanished ones are missing from the start
    // A copy an ordinary user can run wherever the build folder lies.
    const std::string program = tools.File("rastrel-convert");
    fs::copy_file(RASTREL_CONVERT_PATH, program);
    HandToOrdinaryUser(dir.Path());
    HandToOrdinaryUser(tools.Path());

    std::vector<std::string> command{program, "-f", "P5"};
    command.insert(command.end(), batch.paths.begin(), batch.paths.end());
    ProgramRun run;
    {
        const UnreadableFiles locked(batch.unreadable);
        ASSERT_TRUE(locked.Ok());
        run = RunProgram(AsOrdinaryUserCommand(command), tools.File("errors.txt"));
    }
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);

    std::vector<std::string> expectedLines;
    for (std::size_t i = 0; i < batch.failed.size(); ++i)
        expectedLines.push_back("rastrel-convert: " + batch.failed[i] + ": " + batch.reasons[i]);
    expectedLines.push_back("rastrel-convert: converted 400 of 1000 files");
    EXPECT_EQ(Lines(tools.File("errors.txt")), expectedLines);
    EXPECT_TRUE(Contents(dir.Path()) == batch.expected)
        << "the folder holds other files or bytes than it should";
}
#endif

}  // namespace
