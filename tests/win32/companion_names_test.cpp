// rastrel-convert.exe started as cmd.exe starts it: a wide command line, patterns left to the
// program. Every name Windows can hold is converted under its own name, never in place of the
// file that the system code page's nearest spelling names; names that code page holds get the
// output name the window gives them. Its messages are UTF-8 in a file and wide on a console.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "file_bytes.h"
#include "rastrel/output_path.h"
#include "run_program.h"
#include "win32_test_support.h"

namespace {

struct CompanionRun {
    DWORD status = 0xFFFFFFFF;
    std::vector<std::string> errors;  // its output and error output, line by line, as bytes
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

// Wide text in UTF-8, as the program writes its lines to a file (the system's own conversion,
// not the program's).
std::string Utf8(const std::wstring& text) {
    std::string bytes(text.size() * 3, '\0');
    bytes.resize(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                                     static_cast<int>(bytes.size()), nullptr, nullptr));
    return bytes;
}

std::vector<std::string> Utf8Lines(const std::vector<std::wstring>& lines) {
    std::vector<std::string> bytes;
    for (const std::wstring& line : lines)
        bytes.push_back(Utf8(line));
    return bytes;
}

// A 2 x 1 gray bitmap of the level.
std::vector<std::uint8_t> Bitmap(std::int32_t level) {
    return Build24BitBmp({{{level, level, level}, {level, level, level}}});
}

// The P5 file of Bitmap(level).
std::vector<std::uint8_t> GrayOf(std::uint8_t level) {
    return {'P', '5', '\n', '2', ' ', '1', '\n', '2', '5', '5', '\n', level, level};
}

// The folder's files and their bytes, by wide name.
std::map<std::wstring, std::vector<std::uint8_t>> Contents(const TempDir& folder) {
    std::map<std::wstring, std::vector<std::uint8_t>> contents;
    for (const std::wstring& name : folder.WideNames())
        contents[name] = ReadBytes(folder.WideFile(name));
    return contents;
}

// The window's output name for a name of code page 932, made wide.
std::wstring WindowsOutputName(const std::wstring& name) {
    std::string bytes(name.size() * 2, '\0');
    bytes.resize(WideCharToMultiByte(932, 0, name.data(), static_cast<int>(name.size()), bytes.data(),
                                     static_cast<int>(bytes.size()), nullptr, nullptr));
    return Wide(OutputPathFor(bytes.c_str(), 5));
}

// Each name converted under its own name, into the output named beside it, and none in place of
// cafe.bmp, which café.bmp would best fit to. Names that code page 932 holds take the window's
// names for them (写真 and 写真1 count its bytes); any other has its last three characters
// replaced, an emoji being one.
TEST(CompanionNames, EveryNameWindowsCanHoldIsConvertedUnderItsOwnName) {
    const struct {
        const wchar_t* input;
        std::wstring output;
    } cases[] = {
        {L"café.bmp", L"café.pgm"},
        {L"한국.bmp", L"한국.pgm"},
        {L"😀.bmp", L"😀.pgm"},
        {L"x😀ab", L"xpgm"},
        {L"가한국어", L"가pgm"},
        {L"写真1", L"写pgm"},
        {L"写真", WindowsOutputName(L"写真")},  // pgm: 写's second byte is among the last three
    };
    TempDir folder;
    WriteBytes(folder.WideFile(L"cafe.bmp"), Bitmap(99));
    std::wstring arguments = L"-f P5";
    std::uint8_t level = 10;
    for (const auto& c : cases) {
        WriteBytes(folder.WideFile(c.input), Bitmap(level++));
        arguments += L" \"" + std::wstring(c.input) + L"\"";
    }
    // Three bytes in UTF-8, two in code page 932, a name whose output would be no name at all.
    WriteBytes(folder.WideFile(L"日"), Bitmap(1));
    arguments += L" 日";

    const CompanionRun run = RunCompanion(folder, arguments);

    EXPECT_EQ(run.status, 1u);
    EXPECT_EQ(run.errors, Utf8Lines({L"rastrel-convert: 日: the name is too short to take the suffix",
                                     L"rastrel-convert: converted 7 of 8 files"}));
    level = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.input));
        EXPECT_EQ(ReadBytes(folder.WideFile(c.output)), GrayOf(level++));
    }
    EXPECT_FALSE(Exists(folder.WideFile(L"cafe.pgm")));
    // The inputs, the outputs, the decoy and 日.
    EXPECT_EQ(folder.WideNames().size(), 2 * std::size(cases) + 2);

    // Exactly three bytes: all replaced. A folder of its own, since 写真's output is pgm too.
    TempDir threeBytes;
    WriteBytes(threeBytes.WideFile(L"abc"), Bitmap(7));
    const CompanionRun alone = RunCompanion(threeBytes, L"-f P5 abc");
    EXPECT_EQ(alone.status, 0u);
    EXPECT_EQ(ReadBytes(threeBytes.WideFile(L"pgm")), GrayOf(7));
}

// The unfinished output is made beside the old one under a name built from the UTF-8 name, and
// takes its place in one step: the old output's hidden attribute kept, nothing left behind.
TEST(CompanionNames, AnOldOutputOfANameOutsideTheCodePageIsReplaced) {
    TempDir folder;
    const std::wstring input = L"😀한.bmp", output = L"😀한.pgm";
    WriteBytes(folder.WideFile(input), Bitmap(70));
    WriteBytes(folder.WideFile(output), {'o', 'l', 'd'});
    SetFileAttributesW(folder.WideFile(output).c_str(), FILE_ATTRIBUTE_HIDDEN);

    const CompanionRun run = RunCompanion(folder, L"-f P5 " + input);

    EXPECT_EQ(run.status, 0u);
    EXPECT_TRUE(run.errors.empty());
    EXPECT_EQ(ReadBytes(folder.WideFile(output)), GrayOf(70));
    const DWORD attributes = GetFileAttributesW(folder.WideFile(output).c_str());
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(folder.WideNames().size(), 2u);
}

// Patterns match every name, whatever the code page holds. (The names are outside the checks:
// a check's text is a narrow string in code page 932, which é cannot be in.)
TEST(CompanionNames, PatternsBecomeTheFilesTheyMatch) {
    const struct {
        const wchar_t* input;
        const wchar_t* output;  // null: not matched
    } files[] = {
        {L"a.bmp", L"a.pgm"},       {L"café.bmp", L"café.pgm"}, {L"cafe.bmp", L"cafe.pgm"},
        {L"한국.bmp", L"한국.pgm"}, {L"국한.txt", L"국한.pgm"}, {L"😀😀.bmp", L"😀😀.pgm"},
        {L"한국.txt", nullptr},
    };
    TempDir folder;
    std::uint8_t level = 10;
    for (const auto& file : files)
        WriteBytes(folder.WideFile(file.input), Bitmap(level++));

    const CompanionRun run = RunCompanion(folder, L"-f P5 *.bmp *한.t?t");

    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.errors, Utf8Lines({L"rastrel-convert: converted 6 of 6 files"}));
    level = 10;
    for (const auto& file : files) {
        SCOPED_TRACE(Utf8(file.input));
        const std::uint8_t own = level++;
        if (file.output) {
            EXPECT_EQ(ReadBytes(folder.WideFile(file.output)), GrayOf(own));
        }
    }
    EXPECT_EQ(folder.WideNames().size(), std::size(files) + 6);
}

// Case folds as the file system folds it, beyond ASCII and beyond code page 932: the output of
// Д.bmp is the input д.pgm of the same run, that of É.bmp the input é.pgm, which stay as they were.
TEST(CompanionNames, AnOutputInOtherCaseOfAnotherInputIsThatInput) {
    for (const auto& [input, other] : {std::pair{L"Д.bmp", L"д.pgm"}, std::pair{L"É.bmp", L"é.pgm"}}) {
        SCOPED_TRACE(Utf8(input));
        TempDir folder;
        WriteBytes(folder.WideFile(input), Bitmap(10));
        WriteBytes(folder.WideFile(other), {'P', '5'});
        const auto before = Contents(folder);

        const CompanionRun run = RunCompanion(folder, std::wstring(input) + L" " + other);

        EXPECT_EQ(run.status, 1u);
        ASSERT_FALSE(run.errors.empty());
        EXPECT_EQ(run.errors.front(),
                  Utf8(L"rastrel-convert: " + std::wstring(input) + L": the output would replace " + other +
                       L", another file of this run"));
        EXPECT_EQ(run.errors.back(), "rastrel-convert: converted 0 of 2 files");
        EXPECT_TRUE(Contents(folder) == before) << "a file was written or changed";
    }
}

// The system matches patterns against the 8.3 short names too, where longname.bmpx is
// LONGNA~1.BMP: only long names count. A pattern without a match fails with its own reason, and
// a name with control characters (which Windows refuses as a file name) is escaped in its line,
// the last of C0 (0x1F) as the others.
TEST(CompanionNames, WildcardsMatchLongNamesOnlyAndAnUnmatchedPatternFails) {
    TempDir folder;
    WriteBytes(folder.WideFile(L"a.bmp"), Bitmap(10));
    WriteBytes(folder.WideFile(L"longname.bmpx"), Bitmap(20));

    const CompanionRun run = RunCompanion(folder, L"-f P5 *.bmp nothing*.png \"bad\x1b[2J\x1f.bmp\"");

    EXPECT_EQ(run.status, 1u);
    const std::vector<std::string> expected = {
        "rastrel-convert: nothing*.png: no file matches",
        "rastrel-convert: bad\\x1b[2J\\x1f.bmp: cannot open: Invalid argument",
        "rastrel-convert: converted 1 of 3 files",
    };
    EXPECT_EQ(run.errors, expected);
    EXPECT_TRUE(Exists(folder.WideFile(L"a.pgm")));
    EXPECT_EQ(folder.WideNames().size(), 3u);  // the two bitmaps and a.pgm
}

// The lines rastrel-convert.exe shows on a console: started on a console of this process's own,
// made for the test, which it writes to as a program started from cmd.exe does; the screen read
// back, each line without the spaces after it.
std::vector<std::wstring> ConsoleLines(const TempDir& folder, const std::wstring& arguments) {
    std::vector<std::wstring> lines;
    FreeConsole();
    if (!AllocConsole()) {
        ADD_FAILURE() << "no console: " << GetLastError();
        return lines;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring line = L"\"" + Wide(RASTREL_CONVERT_PATH) + L"\" " + arguments;
    const std::wstring at = folder.WideFile(L"");
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, at.c_str(), &startup,
                       &process)) {
        WaitForSingleObject(process.hProcess, 30000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        ADD_FAILURE() << "rastrel-convert.exe did not start: " << GetLastError();
    }
    const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (screen != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(screen, &info)) {
        for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
            std::wstring text(static_cast<std::size_t>(info.dwSize.X), L' ');
            DWORD read = 0;
            ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(text.size()), COORD{0, row},
                                        &read);
            text.resize(read);
            text.erase(text.find_last_not_of(L' ') + 1);
            if (!text.empty()) lines.push_back(text);
        }
    }
    if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
    FreeConsole();
    return lines;
}

// On a console every character shows as itself, whatever the console's code page, with control
// characters escaped (0x1F among them); redirected, the same lines come as UTF-8.
TEST(CompanionNames, MessagesAreWideOnAConsoleAndUtf8Redirected) {
    TempDir folder;
    const std::wstring arguments = L"\"없음😀.bmp\" \"bad\x1f.bmp\" \"写真\x7f.bmp\"";
    const std::vector<std::wstring> expected = {
        L"rastrel-convert: 없음😀.bmp: cannot open: No such file or directory",
        L"rastrel-convert: bad\\x1f.bmp: cannot open: Invalid argument",
        L"rastrel-convert: 写真\\x7f.bmp: cannot open: No such file or directory",
        L"rastrel-convert: converted 0 of 3 files",
    };

    EXPECT_EQ(ConsoleLines(folder, arguments), expected);
    const CompanionRun redirected = RunCompanion(folder, arguments);
    EXPECT_EQ(redirected.status, 1u);
    EXPECT_EQ(redirected.errors, Utf8Lines(expected));
}

TEST(CompanionNames, SlashQuestionMarkShowsTheHelp) {
    TempDir folder;
    const CompanionRun run = RunCompanion(folder, L"/?");
    EXPECT_EQ(run.status, 0u);
    ASSERT_FALSE(run.errors.empty());
    EXPECT_EQ(run.errors[0].rfind("usage: rastrel-convert ", 0), 0u) << run.errors[0];
}

}  // namespace
