// An output that cannot be written, in every way the system can refuse it: each conversion
// fails (0), leaves the input byte for byte as it was, leaves nothing that looks like an output
// behind and does not touch what already stood under the output's name.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "fault_fixtures.h"
#include "rastrel/convert_file.h"
#include "unwritable.h"

namespace {

namespace fs = std::filesystem;

// The three names the six formats write to, for an input in.bmp.
const char* const kOutputNames[] = {"in.pbm", "in.pgm", "in.ppm"};

struct OutputFault {
    const char* what;
    // Puts the fault in place for the input's folder; what it returns holds it there.
    std::function<std::vector<std::unique_ptr<Unwritable>>(const TempDir&)> arrange;
    // Run the conversions with permission bits in force (root ignores them otherwise).
    bool asOrdinaryUser = false;
};

std::vector<std::unique_ptr<Unwritable>> ReadOnlyOutputs(const TempDir& dir) {
    std::vector<std::unique_ptr<Unwritable>> held;
    for (const char* name : kOutputNames) {
        dir.Write(name, Bytes(std::string("an earlier ") + name));
        held.push_back(std::make_unique<Unwritable>(dir.File(name)));
        EXPECT_TRUE(held.back()->Ok()) << name;
    }
    return held;
}

std::vector<std::unique_ptr<Unwritable>> FolderOutputs(const TempDir& dir) {
    for (const char* name : kOutputNames)
        EXPECT_TRUE(fs::create_directory(dir.File(name))) << name;
    return {};
}

std::vector<std::unique_ptr<Unwritable>> LockedFolder(const TempDir& dir) {
    std::vector<std::unique_ptr<Unwritable>> held;
    held.push_back(std::make_unique<Unwritable>(dir.Path().string()));
    EXPECT_TRUE(held.back()->Ok());
    return held;
}

const OutputFault kOutputFaults[] = {
    {"the output's name is a read-only file", ReadOnlyOutputs},
    {"the output's name is a folder", FolderOutputs},
    {"the folder cannot be written", LockedFolder},
#ifndef _WIN32
    {"the output's name is a FIFO, which is never opened",
     [](const TempDir& dir) {
         for (const char* name : kOutputNames)
             EXPECT_EQ(mkfifo(dir.File(name).c_str(), 0600), 0) << name;
         return std::vector<std::unique_ptr<Unwritable>>();
     }},
    {"the folder has no write permission",
     [](const TempDir& dir) {
         fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
         return std::vector<std::unique_ptr<Unwritable>>();
     },
     true},
#endif
};

TEST(FaultOutput, EveryRefusedOutputFailsAndLeavesTheFolderAsItWas) {
    const std::vector<std::uint8_t> bitmap = GoodBitmaps().front().file;
    for (const OutputFault& fault : kOutputFaults) {
        // Formats 1 to 3 write the three names, and so do 4 to 6: two rounds, each with the
        // fault put in place afresh.
        for (const int firstFormat : {AsciiPbm, BinaryPbm}) {
            SCOPED_TRACE(std::string(fault.what) + ", formats from " + std::to_string(firstFormat));
            TempDir dir;
            const std::string input = dir.Write("in.bmp", bitmap);
            FolderContents before;
            {
                const auto held = fault.arrange(dir);
                before = Contents(dir.Path());
                for (int format = firstFormat; format < firstFormat + 3; ++format) {
                    std::string path = input;
                    std::optional<AsOrdinaryUser> user;
                    if (fault.asOrdinaryUser) user.emplace();
                    EXPECT_EQ(ConvertFile(path.c_str(), format, 128), 0) << "format " << format;
                    EXPECT_EQ(path, input);
                }
            }
            fs::permissions(dir.Path(), fs::perms::owner_all, fs::perm_options::add);
            FolderContents after = Contents(dir.Path());
            EXPECT_TRUE(after["in.bmp"] == bitmap) << "the input changed";
            EXPECT_TRUE(after == before) << "the folder changed";
        }
    }
}

#ifndef _WIN32
// The disk fills up in the middle of the file, after part of it was written (the file size
// limit makes every write beyond 64 KiB fail, as a full disk would). Runs in a child process,
// which alone carries the limit; its exit code is the conversion's result.
int ConvertUnderFileSizeLimit(const std::string& input, int format, rlim_t limit) {
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails with EFBIG instead
        const rlimit fileSize{limit, limit};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        _exit(ConvertFile(input.c_str(), format, 128));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FaultOutput, ADiskThatFillsUpMidwayLeavesNoPartialOutput) {
    TempDir dir;
    BmpRecipe recipe;
    recipe.width = 200;
    recipe.height = 200;  // 40,000 pixels: some 160 KB as ASCII PPM, 40 KB as binary PGM
    for (int y = 0; y < recipe.height; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < 3 * recipe.width; ++x)
            row.push_back(static_cast<std::uint8_t>(x * 7 + y));
        recipe.rows.push_back(row);
    }
    const std::vector<std::uint8_t> bitmap = BuildBmp(recipe);
    const std::string input = dir.Write("in.bmp", bitmap);
    const std::string earlier = dir.Write("in.ppm", Bytes("an earlier output"));

    for (int format : {AsciiPbm, AsciiPgm, AsciiPpm, BinaryPpm}) {  // every one of them over 64 KiB
        SCOPED_TRACE(format);
        EXPECT_EQ(ConvertUnderFileSizeLimit(input, format, 64 * 1024), 0);
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.bmp", "in.ppm"}));
        EXPECT_EQ(ReadBytes(earlier), Bytes("an earlier output"));
    }
    // The limit alone is no failure: an output that fits under it is written whole.
    EXPECT_EQ(ConvertUnderFileSizeLimit(input, BinaryPgm, 64 * 1024), 1);
    EXPECT_EQ(ReadBytes(dir.File("in.pgm")).size(), 15u + 40000u);
    EXPECT_EQ(ReadBytes(input), bitmap);
}
#endif

}  // namespace
