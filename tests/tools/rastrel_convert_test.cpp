// rastrel-convert as a user meets it: the built program run on bitmaps in a folder of their own,
// checked by its exit status, every line of its error output and every file it leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "companion_fixtures.h"
#include "run_program.h"
#include "temp_dir.h"
#include "unwritable.h"

namespace {

namespace fs = std::filesystem;
using Bytes_ = std::vector<std::uint8_t>;

const std::string kHint = "Try 'rastrel-convert --help'.";
const std::string kAllBitmapsHint = " (--all-bitmaps reads it)";

// A folder's files and folders, by their names relative to it; a folder's value is "<folder>".
using Snapshot = std::map<std::string, Bytes_>;

Snapshot TakeSnapshot(const fs::path& folder) {
    Snapshot snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        snapshot[name] = entry.is_directory() ? Bytes("<folder>") : ReadBytes(entry.path().string());
    }
    return snapshot;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start) + "<no line end>");
    return lines;
}

std::string Text(const Bytes_& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

struct Result {
    ProgramRun run;
    std::string errors;
    Bytes_ output;  // standard output
};

// Runs rastrel-convert in folder with arguments; standard input from the file input, if any.
Result RunConvert(const TempDir& folder, const std::vector<std::string>& arguments,
                  const std::string& input = "") {
    TempDir streams;  // outside the folder, which must hold only what the program leaves
    ProgramFiles files;
    files.input = input;
    files.output = streams.File("stdout");
    files.errors = streams.File("stderr");
    files.folder = folder.Path().string();
    std::vector<std::string> command{RASTREL_CONVERT_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Result result;
    result.run = RunProgram(command, files);
    result.errors = Text(ReadBytes(files.errors));
    result.output = ReadBytes(files.output);
    return result;
}

std::string Summary(int converted, int files) {
    return "converted " + std::to_string(converted) + " of " + std::to_string(files) + " files";
}

std::string SystemText(int error) {
    return std::strerror(error);
}

// An output the run adds, and the input (a file of the case) it is made of.
struct Output {
    std::string name;
    std::string madeOf;
};

struct CompanionCase {
    const char* what;
    std::map<std::string, Bytes_> inputs;  // files in the folder before the run
    std::vector<std::string> folders;      // empty folders in it before the run
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> errors;   // its error output, line by line
    std::vector<Output> outputs = {};  // every file the run adds
    int format = 2;
    int threshold = 128;
    std::string unwritable = {};  // a folder made unwritable during the run
};

std::vector<CompanionCase> Cases() {
    const Bytes_ picture = ColourPicture();
    const std::string notReadable = "not a bitmap Rastrel reads: ";
    // As root the folder is made immutable, which refuses even root; otherwise its permission
    // bits refuse the ordinary user.
    const int unwritableError = geteuid() == 0 ? EPERM : EACCES;
    return {
        {"a bitmap converts beside itself",
         {{"a.bmp", picture}},
         {},
         {"a.bmp"},
         0,
         {Summary(1, 1)},
         {{"a.pgm", "a.bmp"}}},
        {"a missing file",
         {},
         {},
         {"gone.bmp"},
         1,
         {"rastrel-convert: gone.bmp: cannot open: " + SystemText(ENOENT), Summary(0, 1)}},
        {"a folder",
         {},
         {"album.bmp"},
         {"album.bmp"},
         1,
         {"rastrel-convert: album.bmp: is a folder", Summary(0, 1)}},
        {"a folder the output cannot be written into",
         {{"locked/a.bmp", picture}},
         {},
         {"locked/a.bmp"},
         1,
         {"rastrel-convert: locked/a.bmp: cannot create the output: " + SystemText(unwritableError),
          Summary(0, 1)},
         {},
         2,
         128,
         "locked"},
        {"RLE8",
         {{"rle.bmp", Rle8Compressed()}},
         {},
         {"rle.bmp"},
         1,
         {"rastrel-convert: rle.bmp: " + notReadable + "RLE8 compression" + kAllBitmapsHint, Summary(0, 1)}},
        {"32 bits per pixel",
         {{"deep.bmp", ThirtyTwoBits()}},
         {},
         {"deep.bmp"},
         1,
         {"rastrel-convert: deep.bmp: " + notReadable + "32 bits per pixel" + kAllBitmapsHint,
          Summary(0, 1)}},
        {"a 12-byte header",
         {{"os2.bmp", TwelveByteHeader()}},
         {},
         {"os2.bmp"},
         1,
         {"rastrel-convert: os2.bmp: " + notReadable + "header of 12 bytes", Summary(0, 1)}},
        {"top-down rows",
         {{"down.bmp", TopDownRows()}},
         {},
         {"down.bmp"},
         1,
         {"rastrel-convert: down.bmp: " + notReadable + "top-down rows" + kAllBitmapsHint, Summary(0, 1)}},
        {"a width of 0",
         {{"thin.bmp", ZeroWidth()}},
         {},
         {"thin.bmp"},
         1,
         {"rastrel-convert: thin.bmp: " + notReadable + "a width of 0", Summary(0, 1)}},
        {"a bitmap named as its own output",
         {{"photo.pgm", picture}},
         {},
         {"photo.pgm"},
         1,
         {"rastrel-convert: photo.pgm: the output would replace the input", Summary(0, 1)}},
        {"a file that ends early converts with a warning",
         {{"cut.bmp", EndsAfterOneOfThreeRows()}},
         {},
         {"cut.bmp"},
         0,
         {"rastrel-convert: cut.bmp: warning: the file ends early: 1 of 3 rows supplied whole",
          Summary(1, 1)},
         {{"cut.pgm", "cut.bmp"}}},
        {"-q silences the warning",
         {{"cut.bmp", EndsAfterOneOfThreeRows()}},
         {},
         {"-q", "cut.bmp"},
         0,
         {Summary(1, 1)},
         {{"cut.pgm", "cut.bmp"}}},
        {"--quiet never silences a failure",
         {{"a.bmp", picture}},
         {},
         {"--quiet", "a.bmp", "gone.bmp"},
         1,
         {"rastrel-convert: gone.bmp: cannot open: " + SystemText(ENOENT), Summary(1, 2)},
         {{"a.pgm", "a.bmp"}}},
        {"-o places the outputs in another folder",
         {{"in/a.bmp", picture}, {"in/b.bmp", picture}},
         {"out"},
         {"-o", "out", "in/a.bmp", "in/b.bmp"},
         0,
         {Summary(2, 2)},
         {{"out/a.pgm", "in/a.bmp"}, {"out/b.pgm", "in/b.bmp"}}},
        {"--output-dir= with a trailing slash",
         {{"a.bmp", picture}},
         {"out"},
         {"--output-dir=out/", "a.bmp"},
         0,
         {Summary(1, 1)},
         {{"out/a.pgm", "a.bmp"}}},
        {"two files giving one output: the later is refused",
         {{"scan1", picture}, {"scan2", picture}},
         {},
         {"scan1", "scan2"},
         1,
         {"rastrel-convert: scan2: the output would be written twice: also the output of scan1",
          Summary(1, 2)},
         {{"scpgm", "scan1"}}},
        {"one output through two spellings of its folder",
         {{"a.bmp", picture}},
         {},
         {"./a.bmp", "a.bmp"},
         1,
         {"rastrel-convert: a.bmp: the output would be written twice: also the output of ./a.bmp",
          Summary(1, 2)},
         {{"a.pgm", "./a.bmp"}}},
        {"an output that is another input of the run: neither is replaced",
         {{"x.bmp", picture}, {"x.pgm", picture}},
         {},
         {"x.bmp", "x.pgm"},
         1,
         {"rastrel-convert: x.bmp: the output would replace x.pgm, another file of this run",
          "rastrel-convert: x.pgm: the output would replace the input", Summary(0, 2)}},
        {"-o giving two inputs of one name one output",
         {{"a.bmp", picture}, {"in/a.bmp", picture}},
         {"out"},
         {"-o", "out", "a.bmp", "in/a.bmp"},
         1,
         {"rastrel-convert: in/a.bmp: the output would be written twice: also the output of a.bmp",
          Summary(1, 2)},
         {{"out/a.pgm", "a.bmp"}}},
        {"-f P5 -t 0",
         {{"a.bmp", picture}},
         {},
         {"-f", "P5", "-t", "0", "a.bmp"},
         0,
         {Summary(1, 1)},
         {{"a.pgm", "a.bmp"}},
         5,
         0},
        {"glued -fp4 -t200",
         {{"a.bmp", picture}},
         {},
         {"-fp4", "-t200", "a.bmp"},
         0,
         {Summary(1, 1)},
         {{"a.pbm", "a.bmp"}},
         4,
         200},
        {"--format 6 --threshold=7 after the file",
         {{"a.bmp", picture}},
         {},
         {"a.bmp", "--format", "6", "--threshold=7"},
         0,
         {Summary(1, 1)},
         {{"a.ppm", "a.bmp"}},
         6,
         7},
        {"-qf1 -j2 --jobs=3",
         {{"a.bmp", picture}},
         {},
         {"-qf1", "-j2", "--jobs=3", "a.bmp"},
         0,
         {Summary(1, 1)},
         {{"a.pbm", "a.bmp"}},
         1},
        {"-- ends the options",
         {{"-f.bmp", picture}},
         {},
         {"--", "-f.bmp"},
         0,
         {Summary(1, 1)},
         {{"-f.pgm", "-f.bmp"}}},
    };
}

TEST(RastrelConvert, EachCaseGivesItsStatusMessagesAndFiles) {
    for (const CompanionCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        Snapshot expected;
        for (const std::string& name : c.folders) {
            fs::create_directories(folder.Path() / name);
            expected[name] = Bytes("<folder>");
        }
        for (const auto& [name, bytes] : c.inputs) {
            for (fs::path parent = fs::path(name).parent_path(); !parent.empty();
                 parent = parent.parent_path()) {
                fs::create_directories(folder.Path() / parent);
                expected[parent.string()] = Bytes("<folder>");
            }
            folder.Write(name, bytes);
            expected[name] = bytes;
        }
        for (const Output& output : c.outputs) {
            const std::string source = fs::path(output.madeOf).lexically_normal().string();
            expected[output.name] = EngineOutput(c.inputs.at(source), c.format, c.threshold);
            ASSERT_FALSE(expected[output.name].empty());
        }

        Result result;
        {
            std::unique_ptr<Unwritable> locked;
            if (!c.unwritable.empty()) {
                locked = std::make_unique<Unwritable>(folder.File(c.unwritable));
                ASSERT_TRUE(locked->Ok());
            }
            result = RunConvert(folder, c.arguments);
        }
        ASSERT_TRUE(result.run.exited);
        EXPECT_EQ(result.run.status, c.status);
        EXPECT_EQ(Lines(result.errors), c.errors);
        EXPECT_TRUE(result.output.empty()) << Text(result.output);
        EXPECT_TRUE(TakeSnapshot(folder.Path()) == expected) << "other files or bytes than expected";
    }
}

TEST(RastrelConvert, UsageErrorsExitWithTwoAndConvertNothing) {
    const std::vector<std::vector<std::string>> kUsageErrors = {
        {"-x", "a.bmp"},
        {"--frobnicate", "a.bmp"},
        {"-f", "P7", "a.bmp"},
        {"--format=Q2", "a.bmp"},
        {"-t", "256", "a.bmp"},
        {"--threshold=-1", "a.bmp"},
        {"-j", "0", "a.bmp"},
        {"--jobs=many", "a.bmp"},
        {"--quiet=yes", "a.bmp"},
        {"a.bmp", "-f"},
        {},
        {"-q"},
        {"-", "a.bmp"},
        {"-o", "out", "-"},
        {"-o", "nowhere", "a.bmp"},
        {"-o", "a.bmp", "a.bmp"},  // a file, not a folder
    };
    for (const std::vector<std::string>& arguments : kUsageErrors) {
        std::string shown;
        for (const std::string& argument : arguments)
            shown += " " + argument;
        SCOPED_TRACE(shown);
        TempDir folder;
        folder.Write("a.bmp", ColourPicture());
        fs::create_directory(folder.Path() / "out");
        const Snapshot before = TakeSnapshot(folder.Path());
        const Result result = RunConvert(folder, arguments);
        ASSERT_TRUE(result.run.exited);
        EXPECT_EQ(result.run.status, 2);
        const std::vector<std::string> lines = Lines(result.errors);
        ASSERT_EQ(lines.size(), 2u) << result.errors;
        EXPECT_EQ(lines[0].rfind("rastrel-convert: ", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1], kHint);
        EXPECT_TRUE(TakeSnapshot(folder.Path()) == before);
    }
}

TEST(RastrelConvert, HelpAndVersionGoToStandardOutput) {
    const std::pair<const char*, const char*> kCases[] = {{"--help", "usage: rastrel-convert "},
                                                          {"--version", "rastrel-convert "}};
    for (const auto& [option, start] : kCases) {
        SCOPED_TRACE(option);
        TempDir folder;
        folder.Write("a.bmp", ColourPicture());
        const Result result = RunConvert(folder, {option, "a.bmp"});
        ASSERT_TRUE(result.run.exited);
        EXPECT_EQ(result.run.status, 0);
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(Text(result.output).rfind(start, 0), 0u) << Text(result.output);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"a.bmp"});
    }
}

// "-" reads standard input and writes standard output: the same bytes as converting the file,
// from a file and from a pipe (which cannot be read from its end).
TEST(RastrelConvert, StandardInputGivesTheFileConversionsBytes) {
    struct StreamCase {
        const char* format;
        int digit;
        int threshold;
        Bytes_ bitmap;
    };
    const StreamCase kCases[] = {
        {"P1", 1, 100, ColourPicture()},           {"P2", 2, 128, ColourPicture()},
        {"P3", 3, 128, ColourPicture()},           {"P4", 4, 0, ColourPicture()},
        {"P5", 5, 128, ColourPicture()},           {"P6", 6, 128, ColourPicture()},
        {"P5", 5, 128, EndsAfterOneOfThreeRows()},
    };
    for (const StreamCase& c : kCases) {
        SCOPED_TRACE(std::string(c.format) + (c.bitmap.size() < 100 ? ", ends early" : ""));
        TempDir folder, inputs;
        const std::string bitmap = inputs.Write("picture.bmp", c.bitmap);
        const std::string threshold = std::to_string(c.threshold);
        const Result fromFile = RunConvert(folder, {"-f", c.format, "-t", threshold, "-"}, bitmap);

        fs::copy_file(bitmap, folder.File("picture.bmp"));
        const Result asFile = RunConvert(folder, {"-f", c.format, "-t", threshold, "picture.bmp"});
        ASSERT_TRUE(fromFile.run.exited && asFile.run.exited);
        EXPECT_EQ(fromFile.run.status, 0);
        const Bytes_ converted = ReadBytes(OutputPathFor(folder.File("picture.bmp").c_str(), c.digit));
        EXPECT_EQ(converted, EngineOutput(c.bitmap, c.digit, c.threshold));
        EXPECT_EQ(fromFile.output, converted);
        // The same messages, naming "-" for the file.
        std::string expectedErrors = asFile.errors;
        const std::string name = "picture.bmp:";
        for (std::size_t at; (at = expectedErrors.find(name)) != std::string::npos;)
            expectedErrors.replace(at, name.size(), "-:");
        EXPECT_EQ(fromFile.errors, expectedErrors);

        ProgramFiles files;
        files.output = inputs.File("piped.pnm");
        files.errors = inputs.File("piped.txt");
        const ProgramRun piped = RunProgram({"/bin/sh", "-c",
                                             "cat '" + bitmap + "' | '" RASTREL_CONVERT_PATH "' -q -f " +
                                                 c.format + " -t " + threshold + " -"},
                                            files);
        ASSERT_TRUE(piped.exited);
        EXPECT_EQ(piped.status, 0);
        EXPECT_EQ(ReadBytes(files.output), converted);
        EXPECT_EQ(Text(ReadBytes(files.errors)), Summary(1, 1) + "\n");
    }
}

// What the default refuses with the hint, -a converts, from a file and from standard input, into
// the bytes of the same picture as a bitmap the default reads.
TEST(RastrelConvert, AllBitmapsReadsWhatTheDefaultRefuses) {
    BmpSpec white;
    white.rows = {{255, 255, 255}};
    const struct {
        const char* what;
        Bytes_ bitmap;
        Bytes_ same;  // a 24-bit bottom-up bitmap of the same picture
    } cases[] = {
        {"RLE8", Rle8Compressed(), BuildBmp(white)},
        {"32 bits per pixel", ThirtyTwoBits(), Build24BitBmp({{RgbPixel{3, 2, 1}}})},
        {"top-down rows", TopDownRows(), Build24BitBmp({{RgbPixel{3, 2, 1}}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes_ expected = EngineOutput(c.same, 6, 128);
        ASSERT_FALSE(expected.empty());
        for (const char* option : {"-a", "--all-bitmaps"}) {
            TempDir folder;
            folder.Write("in.bmp", c.bitmap);
            const Result result = RunConvert(folder, {option, "-f", "P6", "in.bmp"});
            ASSERT_TRUE(result.run.exited);
            EXPECT_EQ(result.run.status, 0) << result.errors;
            EXPECT_EQ(ReadBytes(folder.File("in.ppm")), expected);
        }
        TempDir folder, inputs;
        const Result piped = RunConvert(folder, {"-a", "-f6", "-"}, inputs.Write("in.bmp", c.bitmap));
        ASSERT_TRUE(piped.run.exited);
        EXPECT_EQ(piped.run.status, 0) << piped.errors;
        EXPECT_EQ(piped.output, expected);
    }
}

TEST(RastrelConvert, StandardInputThatIsNoBitmapFails) {
    TempDir folder, inputs;
    const std::string bitmap = inputs.Write("rle.bmp", Rle8Compressed());
    const Result result = RunConvert(folder, {"-"}, bitmap);
    ASSERT_TRUE(result.run.exited);
    EXPECT_EQ(result.run.status, 1);
    EXPECT_EQ(Lines(result.errors),
              (std::vector<std::string>{
                  "rastrel-convert: -: not a bitmap Rastrel reads: RLE8 compression" + kAllBitmapsHint,
                  Summary(0, 1)}));
    EXPECT_TRUE(folder.Names().empty());
}

// Many files of every kind, good and bad, with duplicates: -j 4 writes the same files and
// the same error output, line for line, as -j 1.
TEST(RastrelConvert, FourJobsGiveWhatOneJobGives) {
    const std::vector<Bytes_> kinds = {ColourPicture(),  EndsAfterOneOfThreeRows(),
                                       Rle8Compressed(), ThirtyTwoBits(),
                                       TopDownRows(),    ZeroWidth()};
    TempDir one, four;
    std::vector<std::string> arguments{"-f", "P6"};
    int good = 0;
    for (std::size_t i = 0; i < 120; ++i) {
        const std::string name = "file" + std::to_string(i) + ".bmp";
        if (i % 10 != 9) {  // every tenth is missing
            one.Write(name, kinds[i % kinds.size()]);
            four.Write(name, kinds[i % kinds.size()]);
            if (i % kinds.size() < 2) ++good;
        }
        arguments.push_back(name);
        if (i % 25 == 0) arguments.push_back("./" + name);  // a duplicate now and then
    }
    std::vector<std::string> withOne = arguments, withFour = arguments;
    withOne.insert(withOne.begin(), {"-j", "1"});
    withFour.insert(withFour.begin(), "-j4");
    const Result resultOne = RunConvert(one, withOne);
    const Result resultFour = RunConvert(four, withFour);
    ASSERT_TRUE(resultOne.run.exited && resultFour.run.exited);
    EXPECT_EQ(resultOne.run.status, 1);
    EXPECT_EQ(resultFour.run.status, resultOne.run.status);
    EXPECT_EQ(resultFour.errors, resultOne.errors);
    EXPECT_TRUE(TakeSnapshot(four.Path()) == TakeSnapshot(one.Path()));
    // Not an empty agreement: the good ones converted.
    EXPECT_EQ(Lines(resultOne.errors).back(), Summary(good, static_cast<int>(arguments.size()) - 2));
}

}  // namespace
