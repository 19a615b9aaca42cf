// rastrel-convert.exe started as cmd.exe starts it: a wide command line, patterns left to the
// program. Names that code page 932 cannot hold exactly are refused with their reason and
// never stand in for the file that the system's nearest spelling names; patterns become the
// files they match.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "file_bytes.h"
#include "run_program.h"
#include "win32_test_support.h"

namespace {

struct CompanionRun {
    DWORD status = 0xFFFFFFFF;
    std::vector<std::string> errors;  // its output and error output, line by line, in code page 932
};

// Runs rastrel-convert.exe in folder with the wide arguments, its output in a file.
CompanionRun RunCompanion(const TempDir& folder, const std::wstring& arguments) {
    ProgramFiles files;
    files.errors = folder.WideFile(L"errors.txt");
    files.outputToErrors = true;
    files.folder = folder.WideFile(L"");
    const ProgramRun program = RunProgramLine(L"\"" + Wide(RASTREL_CONVERT_PATH) + L"\" " + arguments, files);
    EXPECT_TRUE(program.exited) << "rastrel-convert.exe did not start: " << GetLastError();
    CompanionRun run;
    run.status = static_cast<DWORD>(program.status);
    std::ifstream in(std::filesystem::path(files.errors), std::ios::binary);
    for (std::string text; std::getline(in, text);) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        run.errors.push_back(text);
    }
    in.close();
    DeleteFileW(files.errors.c_str());
    return run;
}

// A 2 x 1 gray bitmap of the level.
std::vector<std::uint8_t> Bitmap(std::int32_t level) {
    return Build24BitBmp({{{level, level, level}, {level, level, level}}});
}

// The folder's files and their bytes, by wide name.
std::map<std::wstring, std::vector<std::uint8_t>> Contents(const TempDir& folder) {
    std::map<std::wstring, std::vector<std::uint8_t>> contents;
    for (const std::wstring& name : folder.WideNames())
        contents[name] = ReadBytes(folder.WideFile(name));
    return contents;
}

TEST(CompanionNames, NamesTheCodePageCannotHoldAreRefusedAndTheDecoyIsLeftAlone) {
    TempDir folder;
    WriteBytes(folder.WideFile(L"café.bmp"), Bitmap(10));
    WriteBytes(folder.WideFile(L"한국.bmp"), Bitmap(20));
    WriteBytes(folder.WideFile(L"cafe.bmp"), Bitmap(30));  // what café.bmp would best fit to
    const auto before = Contents(folder);

    const CompanionRun run = RunCompanion(folder, L"-f P5 café.bmp 한국.bmp");

    EXPECT_EQ(run.status, 1u);
    const std::vector<std::string> expected = {
        "rastrel-convert: caf?.bmp: name cannot be written in the system code page",
        "rastrel-convert: ??.bmp: name cannot be written in the system code page",
        "rastrel-convert: converted 0 of 2 files",
    };
    EXPECT_EQ(run.errors, expected);
    EXPECT_TRUE(Contents(folder) == before) << "a file was written or changed";
}

TEST(CompanionNames, PatternsBecomeTheFilesTheyMatch) {
    TempDir folder;
    WriteBytes(folder.WideFile(L"a.bmp"), Bitmap(10));
    WriteBytes(folder.WideFile(L"café.bmp"), Bitmap(20));
    WriteBytes(folder.WideFile(L"cafe.bmp"), Bitmap(30));

    const CompanionRun run = RunCompanion(folder, L"-f P5 *.bmp");

    EXPECT_EQ(run.status, 1u);
    // The matches in the order a user sees them listed; café.bmp among them, refused.
    const std::vector<std::string> expected = {
        "rastrel-convert: caf?.bmp: name cannot be written in the system code page",
        "rastrel-convert: converted 2 of 3 files",
    };
    EXPECT_EQ(run.errors, expected);
    EXPECT_EQ(ReadBytes(folder.WideFile(L"a.pgm")),
              std::vector<std::uint8_t>({'P', '5', '\n', '2', ' ', '1', '\n', '2', '5', '5', '\n', 10, 10}));
    EXPECT_EQ(ReadBytes(folder.WideFile(L"cafe.pgm")).back(), 30);
    // Outside the check: the check's text is a narrow string, which é cannot be in.
    const bool accentedConverted = Exists(folder.WideFile(L"café.pgm"));
    EXPECT_FALSE(accentedConverted);
}

// Case folds as the file system folds it, beyond ASCII: the output of Д.bmp is the input
// д.pgm of the same run, which stays as it was.
TEST(CompanionNames, AnOutputInOtherCaseOfAnotherInputIsThatInput) {
    TempDir folder;
    WriteBytes(folder.WideFile(L"Д.bmp"), Bitmap(10));
    WriteBytes(folder.WideFile(L"д.pgm"), {'P', '5'});
    const auto before = Contents(folder);

    const CompanionRun run = RunCompanion(folder, L"Д.bmp д.pgm");

    EXPECT_EQ(run.status, 1u);
    ASSERT_FALSE(run.errors.empty());
    EXPECT_EQ(run.errors.front(),
              "rastrel-convert: Д.bmp: the output would replace д.pgm, another file of this run");
    EXPECT_EQ(run.errors.back(), "rastrel-convert: converted 0 of 2 files");
    EXPECT_TRUE(Contents(folder) == before) << "a file was written or changed";
}

// The system matches patterns against the 8.3 short names too, where longname.bmpx is
// LONGNA~1.BMP: only long names count. A pattern without a match fails with its own reason, and
// a name with control characters (which Windows refuses as a file name) is escaped in its line.
TEST(CompanionNames, WildcardsMatchLongNamesOnlyAndAnUnmatchedPatternFails) {
    TempDir folder;
    WriteBytes(folder.WideFile(L"a.bmp"), Bitmap(10));
    WriteBytes(folder.WideFile(L"longname.bmpx"), Bitmap(20));

    const CompanionRun run = RunCompanion(folder, L"-f P5 *.bmp nothing*.png \"bad\x1b[2J.bmp\"");

    EXPECT_EQ(run.status, 1u);
    const std::vector<std::string> expected = {
        "rastrel-convert: nothing*.png: no file matches",
        "rastrel-convert: bad\\x1b[2J.bmp: cannot open: Invalid argument",
        "rastrel-convert: converted 1 of 3 files",
    };
    EXPECT_EQ(run.errors, expected);
    EXPECT_TRUE(Exists(folder.WideFile(L"a.pgm")));
    EXPECT_EQ(folder.WideNames().size(), 3u);  // the two bitmaps and a.pgm
}

TEST(CompanionNames, SlashQuestionMarkShowsTheHelp) {
    TempDir folder;
    const CompanionRun run = RunCompanion(folder, L"/?");
    EXPECT_EQ(run.status, 0u);
    ASSERT_FALSE(run.errors.empty());
    EXPECT_EQ(run.errors[0].rfind("usage: rastrel-convert ", 0), 0u) << run.errors[0];
}

}  // namespace
