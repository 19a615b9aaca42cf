// rastrel-convert as a user meets it: the built program run on bitmaps in a folder of their own,
// checked by its exit status, every line of its error output and every file it leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "companion_fixtures.h"
#include "run_program.h"
#include "temp_dir.h"
#include "unwritable.h"

namespace {

namespace fs = std::filesystem;
using Bytes_ = std::vector<std::uint8_t>;

// Second and last line of the error output in every usage-error case below, compared whole, so a
// change of wording in the program must be made here too.
const std::string kHint = "Try 'rastrel-convert --help'.";
// Starts with a space because it is appended straight to the reason. The cases expect it after
// RLE8, 32 bits per pixel and top-down rows, which -a can read, but not after a 12-byte header or
// a width of 0.
const std::string kAllBitmapsHint = " (--all-bitmaps reads it)";

// A folder's files and folders, by their names relative to it; a folder's value is "<folder>".
using Snapshot = std::map<std::string, Bytes_>;

// Walks the folder recursively and files each entry under its relative name. The map sorts by
// name, so the order in which the file system lists entries does not matter, and comparing two
// snapshots with == compares names and contents together.
Snapshot TakeSnapshot(const fs::path& folder) {
    Snapshot snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        snapshot[name] = entry.is_directory() ? Bytes("<folder>") : ReadBytes(entry.path().string());
    }
    return snapshot;
}

// Splits at each '\n' and drops it. Empty text gives no lines at all, so an expected list of {}
// means that the program wrote nothing.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // Text after the last '\n' is marked, so that a message without its line end cannot equal the
    // expected one: "a\nb" gives "a" and "b<no line end>".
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

// Runs command (one that runs rastrel-convert) in folder; standard input from the file input, or
// else from an empty file (never the test's own, which may be a terminal or a bitmap).
Result RunIn(const TempDir& folder, const std::vector<std::string>& command, const std::string& input = "") {
    TempDir streams;  // outside the folder, which must hold only what the program leaves
    ProgramFiles files;
    files.input = input.empty() ? streams.Write("stdin", Bytes_{}) : input;
    files.output = streams.File("stdout");
    files.errors = streams.File("stderr");
    files.folder = folder.Path().string();
    Result result;
    result.run = RunProgram(command, files);
    result.errors = Text(ReadBytes(files.errors));
    result.output = ReadBytes(files.output);
    return result;
}

// Runs rastrel-convert in folder with arguments; standard input as RunIn gives it.
Result RunConvert(const TempDir& folder, const std::vector<std::string>& arguments,
                  const std::string& input = "") {
    std::vector<std::string> command{RASTREL_CONVERT_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunIn(folder, command, input);
}

// The last line a run writes when something failed or when several files converted. The number of
// files, not of conversions, decides the plural: Summary(0, 1) ends in "converted 0 of 1 file",
// Summary(1, 2) in "converted 1 of 2 files".
std::string Summary(int converted, int files) {
    return "rastrel-convert: converted " + std::to_string(converted) + " of " + std::to_string(files) +
           (files == 1 ? " file" : " files");
}

// Asks the C library for the wording, so that the expected lines follow the system the tests run
// on instead of one fixed text.
std::string SystemText(int error) {
    return std::strerror(error);
}

// An output the run adds, and the input (a file of the case) it is made of.
struct Output {
    // The expected name has the last three characters of the input's name replaced by the suffix:
    // "a.bmp" gives "a.pgm", and "scan1", which has no dot, gives "scpgm". That is why "scan1" and
    // "scan2" collide.
    std::string name;
    // Written as the program was given it, so it may be "./a.bmp". Once normalised it must be a
    // key of the case's inputs, or the lookup in the test throws.
    std::string madeOf;
};

// Filled by position in Cases(), so the order of the fields matters. A case may leave out trailing
// fields that have a default, but to set a late one it must spell out those before it, as the case
// with "locked" does.
struct CompanionCase {
    const char* what;
    std::map<std::string, Bytes_> inputs;  // files in the folder before the run
    std::vector<std::string> folders;      // empty folders in it before the run
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> errors;   // its error output, line by line
    std::vector<Output> outputs = {};  // every file the run adds
    // Format and threshold are used only to compute the expected bytes and are not passed to the
    // program. A case whose arguments choose others must repeat them here: "-f", "P5", "-t", "0"
    // goes with 5 and 0.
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
        {"a bitmap converts beside itself", {{"a.bmp", picture}}, {}, {"a.bmp"}, 0, {}, {{"a.pgm", "a.bmp"}}},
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
         {"rastrel-convert: locked/a.bmp: cannot create the output locked/a.pgm: " +
              SystemText(unwritableError),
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
        {"a name shorter than the suffix, in a folder",
         {{"sub/ab", picture}, {"subpgm", Bytes("not to be replaced")}},
         {},
         {"sub/ab", "sub/../sub/x"},
         1,
         {"rastrel-convert: sub/ab: the name is too short to take the suffix",
          "rastrel-convert: sub/../sub/x: the name is too short to take the suffix", Summary(0, 2)}},
        {"a bitmap named as its own output",
         {{"photo.pgm", picture}},
         {},
         {"photo.pgm"},
         1,
         {"rastrel-convert: photo.pgm: the output photo.pgm would replace the input", Summary(0, 1)}},
        {"a file that ends early converts with a warning",
         {{"cut.bmp", EndsAfterOneOfThreeRows()}},
         {},
         {"cut.bmp"},
         0,
         {"rastrel-convert: cut.bmp: warning: the file ends early: 1 of 3 rows supplied whole"},
         {{"cut.pgm", "cut.bmp"}}},
        {"-q silences the warning",
         {{"cut.bmp", EndsAfterOneOfThreeRows()}},
         {},
         {"-q", "cut.bmp"},
         0,
         {},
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
         {},
         {{"out/a.pgm", "a.bmp"}}},
        {"two files giving one output: the later is refused",
         {{"scan1", picture}, {"scan2", picture}},
         {},
         {"scan1", "scan2"},
         1,
         {"rastrel-convert: scan2: the output scpgm would be written twice: also the output of scan1",
          Summary(1, 2)},
         {{"scpgm", "scan1"}}},
        {"one file named twice converts once, silently",
         {{"a.bmp", picture}},
         {},
         {"a.bmp", "a.bmp"},
         0,
         {},
         {{"a.pgm", "a.bmp"}}},
        {"one file through two spellings of its folder is one file too",
         {{"a.bmp", picture}},
         {},
         {"./a.bmp", "a.bmp"},
         0,
         {},
         {{"a.pgm", "./a.bmp"}}},
        // 写真 is E5 86 99 E7 9C 9F in UTF-8: the suffix takes 真 whole, never its last bytes.
        {"写真1: the suffix takes the character it would split",
         {{"\xE5\x86\x99\xE7\x9C\x9F"
           "1",
           picture}},
         {},
         {"\xE5\x86\x99\xE7\x9C\x9F"
          "1"},
         0,
         {},
         {{"\xE5\x86\x99pgm",
           "\xE5\x86\x99\xE7\x9C\x9F"
           "1"}}},
        {"写真: its last three bytes are a whole character",
         {{"\xE5\x86\x99\xE7\x9C\x9F", picture}},
         {},
         {"\xE5\x86\x99\xE7\x9C\x9F"},
         0,
         {},
         {{"\xE5\x86\x99pgm", "\xE5\x86\x99\xE7\x9C\x9F"}}},
        {"names of exactly three bytes become the suffix",
         {{"sub/abc", picture}, {"\xE7\x9C\x9F", picture}},
         {},
         {"-f3", "sub/abc", "\xE7\x9C\x9F"},
         0,
         {Summary(2, 2)},
         {{"sub/ppm", "sub/abc"}, {"ppm", "\xE7\x9C\x9F"}},
         3},
        {"a folder too short for an output name is first a folder",
         {},
         {"ab"},
         {"ab"},
         1,
         {"rastrel-convert: ab: is a folder", Summary(0, 1)}},
        {"two files converted say so",
         {{"a.bmp", picture}, {"b.bmp", picture}},
         {},
         {"a.bmp", "b.bmp"},
         0,
         {Summary(2, 2)},
         {{"a.pgm", "a.bmp"}, {"b.pgm", "b.bmp"}}},
        {"-q: nothing at all when all converted",
         {{"a.bmp", picture}, {"cut.bmp", EndsAfterOneOfThreeRows()}},
         {},
         {"-q", "a.bmp", "cut.bmp"},
         0,
         {},
         {{"a.pgm", "a.bmp"}, {"cut.pgm", "cut.bmp"}}},
        {"-t with a variant that does not use it warns",
         {{"a.bmp", picture}},
         {},
         {"-t", "50", "a.bmp"},
         0,
         {"rastrel-convert: warning: -t is used only by P1 and P4, not by P2"},
         {{"a.pgm", "a.bmp"}},
         2,
         50},
        {"-t with -q says nothing",
         {{"a.bmp", picture}},
         {},
         {"-qt", "50", "-f6", "a.bmp"},
         0,
         {},
         {{"a.ppm", "a.bmp"}},
         6,
         50},
        {"an output that is another input of the run: neither is replaced",
         {{"x.bmp", picture}, {"x.pgm", picture}},
         {},
         {"x.bmp", "x.pgm"},
         1,
         {"rastrel-convert: x.bmp: the output would replace x.pgm, another file of this run",
          "rastrel-convert: x.pgm: the output x.pgm would replace the input", Summary(0, 2)}},
        {"-o giving two inputs of one name one output",
         {{"a.bmp", picture}, {"in/a.bmp", picture}},
         {"out"},
         {"-o", "out", "a.bmp", "in/a.bmp"},
         1,
         {"rastrel-convert: in/a.bmp: the output out/a.pgm would be written twice: also the output of a.bmp",
          Summary(1, 2)},
         {{"out/a.pgm", "a.bmp"}}},
        {"-f P5 -t 0",
         {{"a.bmp", picture}},
         {},
         {"-f", "P5", "-t", "0", "a.bmp"},
         0,
         {"rastrel-convert: warning: -t is used only by P1 and P4, not by P5"},
         {{"a.pgm", "a.bmp"}},
         5,
         0},
        {"glued -fp4 -t200",
         {{"a.bmp", picture}},
         {},
         {"-fp4", "-t200", "a.bmp"},
         0,
         {},
         {{"a.pbm", "a.bmp"}},
         4,
         200},
        {"--format 6 --threshold=7 after the file",
         {{"a.bmp", picture}},
         {},
         {"a.bmp", "--format", "6", "--threshold=7"},
         0,
         {"rastrel-convert: warning: -t is used only by P1 and P4, not by P6"},
         {{"a.ppm", "a.bmp"}},
         6,
         7},
        {"-qf1 -j2 --jobs=3",
         {{"a.bmp", picture}},
         {},
         {"-qf1", "-j2", "--jobs=3", "a.bmp"},
         0,
         {},
         {{"a.pbm", "a.bmp"}},
         1},
        {"-- ends the options", {{"-f.bmp", picture}}, {}, {"--", "-f.bmp"}, 0, {}, {{"-f.pgm", "-f.bmp"}}},
        {"-f ppm is binary PPM",
         {{"a.bmp", picture}},
         {},
         {"-f", "ppm", "a.bmp"},
         0,
         {},
         {{"a.ppm", "a.bmp"}},
         6},
        {"-f PGM --plain is ASCII PGM",
         {{"a.bmp", picture}},
         {},
         {"-f", "PGM", "--plain", "a.bmp"},
         0,
         {},
         {{"a.pgm", "a.bmp"}},
         2},
        {"--plain -fPbm -t200 is ASCII PBM",
         {{"a.bmp", picture}},
         {},
         {"--plain", "-fPbm", "-t200", "a.bmp"},
         0,
         {},
         {{"a.pbm", "a.bmp"}},
         1,
         200},
        {"--plain with -f pgm, and -t: P2 uses no threshold",
         {{"a.bmp", picture}},
         {},
         {"-f", "pgm", "-t", "9", "--plain", "a.bmp"},
         0,
         {"rastrel-convert: warning: -t is used only by P1 and P4, not by P2"},
         {{"a.pgm", "a.bmp"}},
         2,
         9},
    };
}

// Builds in expected what the folder should hold after the run, namely the inputs unchanged, their
// folders and the outputs, then runs the program and compares. An input that was altered, a
// leftover file or a missing output therefore fails the case just as wrong bytes do.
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
            // Climbs from the file's folder to the top: "locked/a.bmp" gives "locked" and then an
            // empty path, which ends the loop. Each folder on the way is expected by name, because
            // the snapshot lists folders too.
            for (fs::path parent = fs::path(name).parent_path(); !parent.empty();
                 parent = parent.parent_path()) {
                fs::create_directories(folder.Path() / parent);
                expected[parent.string()] = Bytes("<folder>");
            }
            folder.Write(name, bytes);
            expected[name] = bytes;
        }
        for (const Output& output : c.outputs) {
            // Normalising turns "./a.bmp" into "a.bmp", the name under which the inputs hold it.
            const std::string source = fs::path(output.madeOf).lexically_normal().string();
            expected[output.name] = EngineOutput(c.inputs.at(source), c.format, c.threshold);
            // An empty expectation would agree with a program that only created the file, so the
            // case stops here if the engine gave no bytes.
            ASSERT_FALSE(expected[output.name].empty());
        }

        Result result;
        {
            // Held by pointer, as only some cases need it, and in a block of its own, so that the
            // folder is unwritable for the run alone and ordinary again when the snapshot is
            // taken.
            std::unique_ptr<Unwritable> locked;
            if (!c.unwritable.empty()) {
                locked = std::make_unique<Unwritable>(folder.File(c.unwritable));
                // Without this check a folder that stayed writable would show up as a puzzling
                // difference in status and files.
                ASSERT_TRUE(locked->Ok());
            }
            result = RunConvert(folder, c.arguments);
        }
        ASSERT_TRUE(result.run.exited);
        EXPECT_EQ(result.run.status, c.status);
        EXPECT_EQ(Lines(result.errors), c.errors);
        // Messages belong on the error output. Standard output stays empty even when a file
        // converts, as it is kept for "-", --help and --version.
        EXPECT_TRUE(result.output.empty()) << Text(result.output);
        // Compared inside EXPECT_TRUE, so a mismatch prints the short message and not the contents
        // of both maps.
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
        {"-", "a.bmp"},
        {"-o", "out", "-"},
        {"-o", "nowhere", "a.bmp"},
        {"-o", "a.bmp", "a.bmp"},  // a file, not a folder
        {"-j", "-1", "a.bmp"},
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
        if (arguments.size() == 3 && arguments[0] == "-o" && arguments[2] != "-") {
            // Which of the two is wrong with the folder.
            EXPECT_EQ(lines[0], arguments[1] == "a.bmp" ? "rastrel-convert: a.bmp is not a folder (for -o)"
                                                        : "rastrel-convert: there is no folder named " +
                                                              arguments[1] + " (for -o)");
        }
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
        // A convertible file is named as well, to show that the option wins over it: the text is
        // printed, the status is 0 and the folder still holds only a.bmp.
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
    // The format appears twice because the program takes it as text and the engine as a number;
    // the two must name the same variant.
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
        // The size only chooses the label in the trace, to tell apart the two P5 cases. No check
        // depends on it.
        SCOPED_TRACE(std::string(c.format) + (c.bitmap.size() < 100 ? ", ends early" : ""));
        // The source bitmap and the piped run's streams are kept in inputs, away from the folder
        // in which the program works.
        TempDir folder, inputs;
        const std::string bitmap = inputs.Write("picture.bmp", c.bitmap);
        const std::string threshold = std::to_string(c.threshold);
        // The threshold is passed for every format, so those that do not use it also give the
        // warning about -t. The comparison of the messages below therefore has something to
        // compare even for a whole bitmap.
        const Result fromFile = RunConvert(folder, {"-f", c.format, "-t", threshold, "-"}, bitmap);

        fs::copy_file(bitmap, folder.File("picture.bmp"));
        const Result asFile = RunConvert(folder, {"-f", c.format, "-t", threshold, "picture.bmp"});
        ASSERT_TRUE(fromFile.run.exited && asFile.run.exited);
        EXPECT_EQ(fromFile.run.status, 0);
        const Bytes_ converted = ReadBytes(OutputPathFor(folder.File("picture.bmp").c_str(), c.digit));
        // Checks the file conversion against the engine first. The stream's output is then
        // compared with the same bytes, so the two ways cannot agree on a wrong result.
        EXPECT_EQ(converted, EngineOutput(c.bitmap, c.digit, c.threshold));
        EXPECT_EQ(fromFile.output, converted);
        // The same messages, naming "-" for the file.
        std::string expectedErrors = asFile.errors;
        const std::string name = "picture.bmp:";
        // Turns "rastrel-convert: picture.bmp: warning: ..." into "rastrel-convert: -: warning:
        // ...". The loop ends because the replacement does not contain the name searched for.
        for (std::size_t at; (at = expectedErrors.find(name)) != std::string::npos;)
            expectedErrors.replace(at, name.size(), "-:");
        EXPECT_EQ(fromFile.errors, expectedErrors);

        ProgramFiles files;
        files.output = inputs.File("piped.pnm");
        files.errors = inputs.File("piped.txt");
        // The status of a shell pipeline is that of its last command, so piped.status is the
        // converter's and not cat's. The single quotes keep a path with spaces in one piece, and
        // -q silences the warnings about -t and about the early end.
        const ProgramRun piped = RunProgram({"/bin/sh", "-c",
                                             "cat '" + bitmap + "' | '" RASTREL_CONVERT_PATH "' -q -f " +
                                                 c.format + " -t " + threshold + " -"},
                                            files);
        ASSERT_TRUE(piped.exited);
        EXPECT_EQ(piped.status, 0);
        EXPECT_EQ(ReadBytes(files.output), converted);
        EXPECT_EQ(Text(ReadBytes(files.errors)), "");  // a filter says nothing when it works
    }
}

// What the default refuses with the hint, -a converts, from a file and from standard input, into
// the bytes of the same picture as a bitmap the default reads.
TEST(RastrelConvert, AllBitmapsReadsWhatTheDefaultRefuses) {
    BmpRecipe white;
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

// No FILE, and standard input a file or a pipe: read as "-" reads it, with the same bytes and
// the same options. (Standard input a terminal: companion_terminal_test.cpp.)
TEST(RastrelConvert, NoFileReadsStandardInputWhenItIsNoTerminal) {
    TempDir folder, inputs;
    const std::string bitmap = inputs.Write("picture.bmp", ColourPicture());
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{}, {"-q", "-f", "pbm"}}) {
        const int format = options.empty() ? 2 : 4;
        SCOPED_TRACE(format);
        const Result redirected = RunConvert(folder, options, bitmap);
        ASSERT_TRUE(redirected.run.exited);
        EXPECT_EQ(redirected.run.status, 0);
        EXPECT_EQ(redirected.errors, "");
        EXPECT_EQ(redirected.output, EngineOutput(ColourPicture(), format, 128));

        ProgramFiles files;
        files.output = inputs.File("piped.pnm");
        files.errors = inputs.File("piped.txt");
        std::string command = "cat '" + bitmap + "' | '" RASTREL_CONVERT_PATH "'";
        for (const std::string& option : options)
            command += " " + option;
        const ProgramRun piped = RunProgram({"/bin/sh", "-c", command}, files);
        ASSERT_TRUE(piped.exited);
        EXPECT_EQ(piped.status, 0);
        EXPECT_EQ(ReadBytes(files.output), EngineOutput(ColourPicture(), format, 128));
        EXPECT_EQ(Text(ReadBytes(files.errors)), "");
    }
    // Nothing there to read is a failure of "-", not a usage error.
    const Result empty = RunConvert(folder, {});
    ASSERT_TRUE(empty.run.exited);
    EXPECT_EQ(empty.run.status, 1);
    EXPECT_EQ(Lines(empty.errors).back(), Summary(0, 1));
    EXPECT_EQ(Lines(empty.errors).front().rfind("rastrel-convert: -: ", 0), 0u) << empty.errors;
    EXPECT_TRUE(folder.Names().empty());
}

// A refused stream is reported like a refused file, under the name "-" and counted as one file.
// The status is 1, not 2, since the command line itself was right.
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
    // Each "./" duplicate is the file itself, converted once.
    EXPECT_EQ(Lines(resultOne.errors).back(), Summary(good, 120));
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A piped bitmap is held whole. One within the size limit that the system has no memory for is
// "out of memory", not "too big": the limit is the file's, the memory the machine's. (The
// sanitizers reserve terabytes of shadow memory, which an address-space limit forbids.)
TEST(RastrelConvert, APicturePipedInWithoutMemoryForItIsOutOfMemory) {
    BmpRecipe recipe;
    recipe.width = 10000;
    recipe.height = 10000;  // 100 M pixels, 1.2 GB held whole: within the limit
    recipe.rows = {std::vector<std::uint8_t>(30000, 0x80)};
    TempDir folder, inputs;
    const std::string bitmap = inputs.Write("big.bmp", BuildBmp(recipe));
    ProgramFiles files;
    files.errors = inputs.File("errors.txt");
    const ProgramRun run = RunProgram(
        {"/bin/sh", "-c", "ulimit -v 400000 && cat '" + bitmap + "' | '" RASTREL_CONVERT_PATH "' -"}, files);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(Text(ReadBytes(files.errors))),
              (std::vector<std::string>{"rastrel-convert: -: out of memory", Summary(0, 1)}));
}
#endif

}  // namespace

namespace {

// The names in folder that begin with prefix.
std::vector<std::string> NamesBeginning(const TempDir& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const std::string& name : folder.Names()) {
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
}

// Stopped mid-conversion, with an old output in place and one output already finished: the
// finished one stays, the old one is as it was, and the unfinished one goes, or, when the
// program is killed outright, is left under a name that says what it is and is no output.
TEST(RastrelConvert, StoppedMidConversionLeavesTheOldOutputAndNoUnfinishedOne) {
    struct StopCase {
        int signal;
        bool removesItsFiles;
    };
    const StopCase kStops[] = {
        {SIGINT, true}, {SIGTERM, true}, {SIGHUP, true}, {SIGQUIT, true}, {SIGKILL, false}};
    for (const StopCase& stop : kStops) {
        SCOPED_TRACE(strsignal(stop.signal));
        TempDir folder, streams;
        const std::string small = folder.Write("small.bmp", ColourPicture());
        const std::string big = BigSparseBitmap(folder, "big.bmp");
        const Bytes_ earlier = Bytes("an earlier output");
        folder.Write("big.ppm", earlier);
        const pid_t child = fork();
        if (child == 0) {
            if (!freopen(streams.File("stderr").c_str(), "w", stderr)) _exit(120);
            execl(RASTREL_CONVERT_PATH, RASTREL_CONVERT_PATH, "-q", "-j", "1", "-f", "P3", small.c_str(),
                  big.c_str(), static_cast<char*>(nullptr));
            _exit(121);
        }
        ASSERT_GT(child, 0);
        // Waits for the big picture's unfinished output to hold some bytes, then stops the run.
        int status = 0;
        bool ended = false;
        for (;;) {
            const std::vector<std::string> unfinished =
                NamesBeginning(folder, ".big.ppm.rastrel-unfinished-");
            if (!unfinished.empty() && fs::file_size(folder.File(unfinished.front())) > 0) break;
            if (waitpid(child, &status, WNOHANG) == child) {
                ended = true;
                break;
            }
            usleep(2000);
        }
        ASSERT_FALSE(ended) << "the run ended before it could be stopped";
        kill(child, stop.signal);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (stop.removesItsFiles) {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 128 + stop.signal);
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
        }
        EXPECT_EQ(ReadBytes(folder.File("big.ppm")), earlier);
        EXPECT_EQ(ReadBytes(folder.File("small.ppm")), EngineOutput(ColourPicture(), 3, 128));
        std::vector<std::string> left = NamesBeginning(folder, ".");
        if (stop.removesItsFiles) {
            EXPECT_TRUE(left.empty()) << left.front();
        } else {
            ASSERT_EQ(left.size(), 1u);
            EXPECT_EQ(left[0].rfind(".big.ppm.rastrel-unfinished-", 0), 0u) << left[0];
            fs::remove(folder.File(left[0]));
        }
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"big.bmp", "big.ppm", "small.bmp", "small.ppm"}));
    }
}

// A write that cannot go on, into a pipe nobody reads or past the limit on a file's size, fails
// as any write does, never killing the run with an unfinished output left behind (the system's
// signals for them, SIGPIPE and SIGXFSZ, would). A file that grows past the limit fails, the old
// output kept, and the run goes on; a standard error nobody reads ends the run at its first
// failure line, with the outputs already made in place and the one being made gone.
TEST(RastrelConvert, WritesThatCannotGoOnFailAsWriteErrors) {
    {
        SCOPED_TRACE("past the limit on a file's size");
        TempDir folder;
        folder.Write("a.bmp", ColourPicture());
        BmpRecipe recipe;  // 200 x 200: as ASCII PGM some 100 KB, past the limit of 64 KiB
        recipe.width = recipe.height = 200;
        recipe.rows.assign(200, std::vector<std::uint8_t>(600, 0x99));
        folder.Write("wide.bmp", BuildBmp(recipe));
        folder.Write("wide.pgm", Bytes("an earlier output"));
        folder.Write("b.bmp", ColourPicture());
        const Result result = RunIn(folder, {"prlimit", "--fsize=65536", RASTREL_CONVERT_PATH, "-j", "2",
                                             "a.bmp", "wide.bmp", "b.bmp"});
        ASSERT_TRUE(result.run.exited) << "killed by a signal";
        EXPECT_EQ(result.run.status, 1);
        const std::vector<std::string> lines = Lines(result.errors);
        ASSERT_EQ(lines.size(), 2u) << result.errors;
        EXPECT_EQ(lines[0].rfind("rastrel-convert: wide.bmp: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(SystemText(EFBIG)), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1], Summary(2, 3));
        EXPECT_EQ(ReadBytes(folder.File("wide.pgm")), Bytes("an earlier output"));
        EXPECT_EQ(ReadBytes(folder.File("b.pgm")), EngineOutput(ColourPicture(), 2, 128));
        EXPECT_EQ(folder.Names(),
                  (std::vector<std::string>{"a.bmp", "a.pgm", "b.bmp", "b.pgm", "wide.bmp", "wide.pgm"}));
    }
    {
        SCOPED_TRACE("standard error a pipe nobody reads");
        TempDir folder;
        // Two jobs: while first.bmp converts, gone.bmp fails at once, and big.bmp begins; the
        // failure line, written once first.bmp is done, finds the pipe broken.
        BmpRecipe recipe;
        recipe.width = recipe.height = 2000;
        const std::string first = folder.Write("first.bmp", BuildBmp(recipe));
        fs::resize_file(first, 54 + 3ull * 2000 * 2000);
        // Nine times first.bmp: still converting when the line is written.
        recipe.width = recipe.height = 6000;
        fs::resize_file(folder.Write("big.bmp", BuildBmp(recipe)), 54 + 3ull * 6000 * 6000);
        int broken[2];
        ASSERT_EQ(pipe(broken), 0);
        close(broken[0]);
        const pid_t child =
            StartProgram({RASTREL_CONVERT_PATH, "-j", "2", "first.bmp", "gone.bmp", "big.bmp"},
                         {-1, -1, broken[1]}, folder.Path().string());
        close(broken[1]);
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(ReadBytes(folder.File("first.pgm")), EngineOutput(ReadBytes(first), 2, 128));
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"big.bmp", "first.bmp", "first.pgm"}));
    }
}

// With no thread to be had for the watcher of signals (a limit of one process for the user:
// as an ordinary user, as root is never limited), the run goes on without it, and converts; a
// stop then does what it does by default, and stops it.
TEST(RastrelConvert, NoThreadForTheWatcherOfSignalsIsNoFailure) {
    TempDir folder;
    // Open to the ordinary user the test may run the program as.
    fs::permissions(folder.Path(), fs::perms::all);
    // The leak checker of a sanitized build needs a thread of its own at the end.
    const char* const sanitizer = std::getenv("ASAN_OPTIONS");
    const std::vector<std::string> limited{
        "env",
        "ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0",
        "prlimit",
        "--nproc=1",
        RASTREL_CONVERT_PATH,
        "-j",
        "4"};
    std::vector<std::string> command = limited;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        folder.Write(name, ColourPicture());
        command.push_back(name);
    }
    const Result result = RunIn(folder, AsOrdinaryUserCommand(command));
    ASSERT_TRUE(result.run.exited) << "killed by a signal";
    EXPECT_EQ(result.run.status, 0) << result.errors;
    EXPECT_EQ(Lines(result.errors), std::vector<std::string>{Summary(3, 3)});
    for (const char* name : {"a.pgm", "b.pgm", "c.pgm"})
        EXPECT_EQ(ReadBytes(folder.File(name)), EngineOutput(ColourPicture(), 2, 128)) << name;

    BigSparseBitmap(folder, "big.bmp");
    command = limited;
    command.push_back("big.bmp");
    const pid_t child = StartProgram(AsOrdinaryUserCommand(command), {-1, -1, -1}, folder.Path().string());
    ASSERT_GT(child, 0);
    int status = 0;
    while (NamesBeginning(folder, ".big.pgm.rastrel-unfinished-").empty()) {
        ASSERT_EQ(waitpid(child, &status, WNOHANG), 0) << "the run ended before it could be stopped";
        usleep(2000);
    }
    kill(child, SIGTERM);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "the stop was lost";
}

// An output that replaces a file reaches the disk before it takes the name (after a power cut the
// name holds one file or the other, whole); a new one, with nothing to lose, is not waited for.
// Seen in the system calls the run makes, as strace shows them.
TEST(RastrelConvert, AReplacedOutputIsSyncedBeforeItTakesTheName) {
    TempDir folder, scratch;
    folder.Write("new.bmp", ColourPicture());
    folder.Write("old.bmp", ColourPicture());
    folder.Write("old.pgm", Bytes("an earlier output"));
    const std::string trace = scratch.File("trace");
    const Result result =
        RunIn(folder, {"strace", "-qq", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2", "-o", trace,
                       RASTREL_CONVERT_PATH, "-q", "-j", "1", "new.bmp", "old.bmp"});
    if (!result.run.exited || result.run.status == 127 || !fs::exists(trace))
        GTEST_SKIP() << "no strace to see the system calls with";
    ASSERT_EQ(result.run.status, 0) << result.errors;
    std::vector<std::string> calls;
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("sync(") != std::string::npos) {
            calls.push_back("sync");
        } else if (line.find("rename") != std::string::npos) {
            const std::size_t end = line.rfind('"'), start = line.rfind('"', end - 1);
            calls.push_back("rename to " + line.substr(start + 1, end - start - 1));
        }
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"rename to new.pgm", "sync", "rename to old.pgm"}));
    EXPECT_EQ(ReadBytes(folder.File("old.pgm")), EngineOutput(ColourPicture(), 2, 128));
}

// Two runs at once on one folder, in two variants with one suffix: each output is whole, the one
// or the other, never a mixture or a fragment.
TEST(RastrelConvert, TwoRunsAtOnceLeaveEveryOutputWhole) {
    TempDir folder, streams;
    BmpRecipe recipe;  // 600 x 600: the ASCII output takes two of the writer's buffers
    recipe.width = recipe.height = 600;
    recipe.rows.assign(600, std::vector<std::uint8_t>(1800, 0x55));
    const Bytes_ bitmap = BuildBmp(recipe);
    const auto name = [](int i, const char* suffix) {
        char text[32];
        std::snprintf(text, sizeof text, "f%d%s", i, suffix);
        return std::string(text);
    };
    std::vector<std::string> files;
    for (int i = 0; i < 40; ++i)
        files.push_back(folder.Write(name(i, ".bmp"), bitmap));
    std::vector<pid_t> runs;
    for (const char* format : {"P2", "P5"}) {
        const pid_t child = fork();
        if (child == 0) {
            if (!freopen(streams.File(format).c_str(), "w", stderr)) _exit(120);
            std::vector<const char*> argv = {RASTREL_CONVERT_PATH, "-q", "-j", "2", "-f", format};
            for (const std::string& file : files)
                argv.push_back(file.c_str());
            argv.push_back(nullptr);
            execv(RASTREL_CONVERT_PATH, const_cast<char**>(argv.data()));
            _exit(121);
        }
        ASSERT_GT(child, 0);
        runs.push_back(child);
    }
    for (const pid_t run : runs) {
        int status = 0;
        ASSERT_EQ(waitpid(run, &status, 0), run);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const Bytes_ ascii = EngineOutput(bitmap, 2, 128), binary = EngineOutput(bitmap, 5, 128);
    for (int i = 0; i < 40; ++i) {
        const Bytes_ output = ReadBytes(folder.File(name(i, ".pgm")));
        EXPECT_TRUE(output == ascii || output == binary) << name(i, ".pgm") << " is neither output";
    }
    EXPECT_EQ(folder.Names().size(), 80u);
}

// Another name of one of the run's inputs (a hard link) at an output's name is that input.
TEST(RastrelConvert, AnOutputThatIsAnotherInputByIdentityIsRefused) {
    TempDir folder;
    folder.Write("a.bmp", ColourPicture());
    folder.Write("c.bmp", ColourPicture());
    // a.pgm, the output name of a.bmp, is now a second name of c.bmp. No comparison of paths can
    // show this; only the identity of the file does. c.bmp itself still converts, to c.pgm, hence
    // one of two.
    fs::create_hard_link(folder.File("c.bmp"), folder.File("a.pgm"));
    const Result result = RunConvert(folder, {"a.bmp", "c.bmp"});
    ASSERT_TRUE(result.run.exited);
    EXPECT_EQ(result.run.status, 1);
    EXPECT_EQ(Lines(result.errors),
              (std::vector<std::string>{
                  "rastrel-convert: a.bmp: the output would replace c.bmp, another file of this run",
                  Summary(1, 2)}));
    EXPECT_EQ(ReadBytes(folder.File("c.bmp")), ColourPicture());
    EXPECT_EQ(ReadBytes(folder.File("a.pgm")), ColourPicture());
}

// A symbolic link is converted under its own name, beside the file it leads to: it has an output
// of its own. Only the same input under a name giving the same output is a repeat (a folder
// reached through a link gives the same output).
TEST(RastrelConvert, ALinkBesideItsTargetIsConvertedUnderItsOwnName) {
    struct LinkCase {
        std::vector<std::string> arguments;
        std::vector<std::string> errors;
        std::vector<std::string> outputs;
    };
    const LinkCase kCases[] = {
        {{"c.bmp", "a.bmp"}, {Summary(2, 2)}, {"a.pgm", "c.pgm"}},
        {{"a.bmp", "b.bmp", "c.bmp"}, {Summary(3, 3)}, {"a.pgm", "b.pgm", "c.pgm"}},
        {{"-o", "out", "c.bmp", "a.bmp"}, {Summary(2, 2)}, {"out/a.pgm", "out/c.pgm"}},
        {{"a.bmp", "here/a.bmp", "./here/a.bmp"}, {}, {"a.pgm"}},
        {{"b.bmp", "here/b.bmp"}, {}, {"b.pgm"}},
    };
    for (const LinkCase& c : kCases) {
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += " " + argument;
        SCOPED_TRACE(shown);
        TempDir folder;
        folder.Write("a.bmp", ColourPicture());
        folder.Write("c.bmp", ColourPicture());
        fs::create_symlink("a.bmp", folder.File("b.bmp"));
        fs::create_symlink(".", folder.File("here"));
        fs::create_directory(folder.File("out"));
        const Result result = RunConvert(folder, c.arguments);
        ASSERT_TRUE(result.run.exited);
        EXPECT_EQ(result.run.status, 0);
        EXPECT_EQ(Lines(result.errors), c.errors);
        std::vector<std::string> outputs;
        for (const std::string name : {"a.pgm", "b.pgm", "c.pgm", "out/a.pgm", "out/b.pgm", "out/c.pgm"}) {
            if (fs::exists(folder.File(name))) {
                outputs.push_back(name);
                EXPECT_FALSE(fs::is_symlink(folder.File(name))) << name;
                EXPECT_EQ(ReadBytes(folder.File(name)), EngineOutput(ColourPicture(), 2, 128)) << name;
            }
        }
        EXPECT_EQ(outputs, c.outputs);
        EXPECT_TRUE(fs::is_symlink(folder.File("b.bmp")));
        EXPECT_EQ(ReadBytes(folder.File("a.bmp")), ColourPicture());
    }
}

// A FIFO given as a file is refused at once, and the rest of the run goes on; "-" still reads
// a stream, and refuses an output that is its own input.
TEST(RastrelConvert, StreamsOnlyThroughTheFilter) {
    TempDir folder;
    folder.Write("a.bmp", ColourPicture());
    // Opening a FIFO to read normally blocks until someone writes to it, and nobody does here, so
    // the program has to look at the kind of file before it opens it or the run would hang.
    ASSERT_EQ(mkfifo(folder.File("f.bmp").c_str(), 0600), 0);
    const Result result = RunConvert(folder, {"-j", "2", "f.bmp", "a.bmp"});
    ASSERT_TRUE(result.run.exited);
    EXPECT_EQ(result.run.status, 1);
    EXPECT_EQ(Lines(result.errors),
              (std::vector<std::string>{"rastrel-convert: f.bmp: is not a plain file", Summary(1, 2)}));

    const std::string bitmap = folder.File("a.bmp");
    ProgramFiles files;
    files.errors = folder.File("errors.txt");
    // "1<>" opens the bitmap for standard output without emptying it. With a plain ">" the shell
    // would cut it to nothing before the program started, and the refusal could not be tested.
    const ProgramRun onItself = RunProgram(
        {"/bin/sh", "-c", "'" RASTREL_CONVERT_PATH "' -f P5 - < '" + bitmap + "' 1<> '" + bitmap + "'"},
        files);
    ASSERT_TRUE(onItself.exited);
    EXPECT_EQ(onItself.status, 1);
    EXPECT_EQ(
        Lines(Text(ReadBytes(files.errors))),
        (std::vector<std::string>{"rastrel-convert: -: the output would replace the input", Summary(0, 1)}));
    // The refusal has to come before the first byte is written, since output and input are the
    // same file.
    EXPECT_EQ(ReadBytes(bitmap), ColourPicture());
}

// A failure on the output's side names the output as the run gives it, beside the input and
// under -o alike.
TEST(RastrelConvert, AnOutputThatCannotBeWrittenIsNamed) {
    const int unwritableError = geteuid() == 0 ? EPERM : EACCES;  // immutable as root, see Unwritable
    struct OutputCase {
        const char* what;
        std::string input;
        std::string output;  // where the fault is put, relative to the folder
        std::function<std::unique_ptr<Unwritable>(const TempDir&, const std::string&)> arrange;
        std::vector<std::string> arguments;
        std::string error;  // the line, after "rastrel-convert: "
    };
    const auto fifo = [](const TempDir& folder, const std::string& name) {
        EXPECT_EQ(mkfifo(folder.File(name).c_str(), 0600), 0);
        return std::unique_ptr<Unwritable>();
    };
    const auto readOnly = [](const TempDir& folder, const std::string& name) {
        folder.Write(name, Bytes("an earlier output"));
        auto held = std::make_unique<Unwritable>(folder.File(name));
        EXPECT_TRUE(held->Ok());
        return held;
    };
    const auto folderAt = [](const TempDir& folder, const std::string& name) {
        EXPECT_TRUE(fs::create_directory(folder.File(name)));
        return std::unique_ptr<Unwritable>();
    };
    const OutputCase cases[] = {
        {"a read-only file",
         "a.bmp",
         "a.pgm",
         readOnly,
         {"a.bmp"},
         "a.bmp: cannot create the output a.pgm: " + SystemText(unwritableError)},
        {"a FIFO", "a.bmp", "a.pgm", fifo, {"a.bmp"}, "a.bmp: the output a.pgm is not a plain file"},
        {"a FIFO in the folder of -o",
         "a.bmp",
         "out/a.ppm",
         fifo,
         {"-f6", "-o", "out", "a.bmp"},
         "a.bmp: the output out/a.ppm is not a plain file"},
        {"a folder",
         "a.bmp",
         "a.pbm",
         folderAt,
         {"-f", "P4", "a.bmp"},
         "a.bmp: cannot create the output a.pbm: " + SystemText(EISDIR)},
        {"a name that would clear the screen: escaped in both names",
         "e\x1b[2J.bmp",
         "e\x1b[2J.pgm",
         fifo,
         {"e\x1b[2J.bmp"},
         "e\\x1b[2J.bmp: the output e\\x1b[2J.pgm is not a plain file"},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        folder.Write(c.input, ColourPicture());
        fs::create_directory(folder.File("out"));
        Result result;
        {
            const std::unique_ptr<Unwritable> held = c.arrange(folder, c.output);
            result = RunConvert(folder, c.arguments);
        }
        ASSERT_TRUE(result.run.exited);
        EXPECT_EQ(result.run.status, 1);
        EXPECT_EQ(Lines(result.errors),
                  (std::vector<std::string>{"rastrel-convert: " + c.error, Summary(0, 1)}));
        EXPECT_EQ(ReadBytes(folder.File(c.input)), ColourPicture());
    }
}

}  // namespace
