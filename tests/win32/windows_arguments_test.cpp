// rastrel-convert.exe's arguments: the command line split, wildcards expanded against real
// files in a folder of the test's own, every name spelt in UTF-8, whatever code page 932 holds.
#include "windows_arguments.h"

#include <string>
#include <vector>

#include "win32_test_support.h"

// Found by the comparison of vectors and by GoogleTest's printer through the argument's type.
bool operator==(const CommandArgument& a, const CommandArgument& b) {
    // Compares all three fields, so a list with the right names still fails when a mark on one of
    // them is wrong.
    return a.bytes == b.bytes && a.exact == b.exact && a.matchedNothing == b.matchedNothing;
}

// Prints a mark only where it departs from the default, so an exact argument that is no unmatched
// pattern shows as its quoted bytes alone.
void PrintTo(const CommandArgument& argument, std::ostream* out) {
    *out << ::testing::PrintToString(argument.bytes) << (argument.exact ? "" : " (not exact)")
         << (argument.matchedNothing ? " (matched nothing)" : "");
}

namespace {

// Wide text in UTF-8, by the system's own conversion.
std::string Utf8(const std::wstring& text) {
    // Three bytes for each UTF-16 unit is the most UTF-8 needs, as a pair takes four for its two
    // units, so the buffer cannot be too short. For 日本.bmp, 6 units reserve 18 bytes and the
    // returned count trims them to 10.
    std::string bytes(text.size() * 3, '\0');
    bytes.resize(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                                     static_cast<int>(bytes.size()), nullptr, nullptr));
    return bytes;
}

// The quoted path has a space in it: were it split there, the rest of the program's name would
// turn up as the first argument. An empty line gives an empty list.
TEST(SplitCommandLine, LeavesOutTheProgramsName) {
    const struct {
        const wchar_t* line;
        std::vector<std::wstring> arguments;
    } cases[] = {
        {L"", {}},
        {L"rastrel-convert.exe", {}},
        {L"\"C:\\Program Files\\r.exe\" -f P4 \"my photo.bmp\" café.bmp",
         {L"-f", L"P4", L"my photo.bmp", L"café.bmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.line)));
        EXPECT_EQ(SplitCommandLine(c.line), c.arguments);
    }
}

class ExpandArgumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // a2.bmp is made after ab.bmp, and B.bmp before it is listed between ab.bmp and Zeta.BMP,
        // so the expected lists can match neither creation order nor a case-sensitive sort.
        // longname.bmpx is there because its short name, on a volume that makes them, ends in
        // .BMP.
        for (const wchar_t* name : {L"a1.bmp", L"ab.bmp", L"B.bmp", L"a2.bmp", L"Zeta.BMP", L"c.txt",
                                    L"éclair.bmp", L"日本.bmp", L"longname.bmpx"})
            WriteBytes(folder.WideFile(name), {'B', 'M'});
        // Folders that the patterns match too: they are no files to convert.
        CreateDirectoryW(folder.WideFile(L"dir.bmp").c_str(), nullptr);
        // The longer extension lets dir.o* reach this folder and nothing else, so that case sees a
        // pattern whose sole match is a folder.
        CreateDirectoryW(folder.WideFile(L"dir.only").c_str(), nullptr);
    }

    // A name in the folder, as the converter gets it.
    CommandArgument In(const std::wstring& name) const { return {Utf8(folder.WideFile(name)), true}; }

    // The folder's own name, without the folders it is in.
    std::string FolderName() const {
        // The path ends in a separator, which has to go first, or the part after the last
        // backslash would be empty.
        std::string path = folder.File("");
        path.pop_back();
        return path.substr(path.find_last_of('\\') + 1);
    }

    // GoogleTest makes a new fixture object for each test, so the tests do not share a folder.
    TempDir folder;
};

TEST_F(ExpandArgumentsTest, PatternsBecomeTheFilesTheyMatch) {
    const std::wstring at = folder.WideFile(L"");
    const struct {
        const char* label;
        std::vector<std::wstring> arguments;
        std::vector<CommandArgument> expected;
    } cases[] = {
        {"every bitmap, ignoring case, in the order dir lists them",
         {at + L"*.bmp"},
         {In(L"a1.bmp"), In(L"a2.bmp"), In(L"ab.bmp"), In(L"B.bmp"), In(L"Zeta.BMP"), In(L"éclair.bmp"),
          In(L"日本.bmp")}},
        {"one character", {at + L"a?.bmp"}, {In(L"a1.bmp"), In(L"a2.bmp"), In(L"ab.bmp")}},
        {"options and plain names are kept, in place",
         {L"-f", L"P4", at + L"*.txt", L"-t*", L"my photo.bmp"},
         {{"-f", true}, {"P4", true}, In(L"c.txt"), {"-t*", true}, {"my photo.bmp", true}}},
        {"no match is kept as typed, marked",
         {at + L"*.png"},
         {{Utf8(folder.WideFile(L"*.png")), true, true}}},
        {"a folder is no match", {at + L"dir.o*"}, {{Utf8(folder.WideFile(L"dir.o*")), true, true}}},
        {"a short 8.3 name is no match",
         {at + L"long*.bmp"},
         {{Utf8(folder.WideFile(L"long*.bmp")), true, true}}},
        {"*.* is every file",
         {at + L"*.*"},
         {In(L"a1.bmp"), In(L"a2.bmp"), In(L"ab.bmp"), In(L"B.bmp"), In(L"c.txt"), In(L"longname.bmpx"),
          In(L"Zeta.BMP"), In(L"éclair.bmp"), In(L"日本.bmp")}},
        {"/? is the help, not a pattern", {L"/?"}, {{"/?", true}}},
        {"a pattern that the code page cannot hold", {at + L"é*"}, {In(L"éclair.bmp")}},
        {"plain names, in the code page or not, and a lone surrogate, which a Windows name may hold",
         {L"café.bmp", L"日本.bmp", L"😀\xD800.bmp"},
         {{Utf8(L"café.bmp"), true}, {Utf8(L"日本.bmp"), true}, {"\xF0\x9F\x98\x80\xED\xA0\x80.bmp", true}}},
    };
    // The cases can share one folder because they only look names up in it. Comparing whole
    // vectors checks the order as well as the names.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ExpandArguments(c.arguments), c.expected);
    }
}

TEST_F(ExpandArgumentsTest, AFolderPartIsKeptAsTyped) {
    // Relative to the current folder, and with either separator.
    wchar_t previous[MAX_PATH] = L"";
    // The current folder belongs to the whole process, so it is saved here and put back below.
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.WideFile(L"").c_str()));
    const std::vector<CommandArgument> got =
        ExpandArguments({L"*.txt", L"./a?.bmp", Wide("..\\" + FolderName() + "\\c*")});
    // Put back before the check, so that a mismatch cannot leave later tests in this folder.
    // Windows also refuses to remove a folder that is still a process's current one.
    SetCurrentDirectoryW(previous);
    const std::string back = "..\\" + FolderName() + "\\";
    // Each result is the typed folder part with the found name after it: *.txt gives c.txt without
    // a prefix, ./ keeps its forward slash, and the way up and back down through .. is not
    // shortened.
    EXPECT_EQ(got, (std::vector<CommandArgument>{{"c.txt", true},
                                                 {"./a1.bmp", true},
                                                 {"./a2.bmp", true},
                                                 {"./ab.bmp", true},
                                                 {back + "c.txt", true}}));
}

}  // namespace
