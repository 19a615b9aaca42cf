/*
 * Runs whole conversions in temporary folders and checks the result, the output's bytes and the
 * names left in the folder. Convert wraps ConvertFile and also checks that the input stays
 * unchanged; ConvertedBytes builds on it to give the bytes that SampleBitmap yields for a format
 * and threshold. The expected value from ConvertFile is a bare 1 or 0, so tests that need the
 * reason for a failure call ConvertFileTo or ConvertStream and look at the ConversionOutcome.
 * Tests that write files make a TempDir of their own, so nothing passes from one test to the next.
 */
#include "rastrel/convert_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#endif

#include "bitmap_fixtures.h"
#include "bmp_builder.h"
#include "host_links.h"
#include "rastrel/output_path.h"
#include "small_disk.h"
#include "temp_dir.h"
#include "unwritable.h"

namespace {

// A 3 x 2 picture with gray levels on both sides of 128.
std::vector<std::uint8_t> SampleBitmap() {
    // Colours are given as red, green, blue. The last pixel's gray is (200 * 60 + 100 * 117 + 50 *
    // 23) / 200 = 124.25, cut to 124, so the levels are 0, 127, 128, then 129, 255, 124. The
    // literal outputs expected below depend on these values and their order.
    return Build24BitBmp(
        {{{0, 0, 0}, {127, 127, 127}, {128, 128, 128}}, {{129, 129, 129}, {255, 255, 255}, {200, 100, 50}}});
}

// Calls ConvertFile and checks what it must never do whatever its result: change the caller's
// path or write to the input file.
int Convert(const std::string& path, int format, int threshold = 128) {
    // ConvertFile gets a copy with its own terminating zero, so a write through the path pointer
    // shows in the comparison below instead of changing the caller's string.
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    // Read before the call: once a conversion had written over its input, there would be nothing
    // left to compare with.
    const std::vector<std::uint8_t> before = ReadBytes(path);
    const int result = ConvertFile(buffer.data(), format, threshold);
    EXPECT_EQ(std::string(buffer.data()), path);
    EXPECT_EQ(buffer.size(), path.size() + 1);
    EXPECT_EQ(ReadBytes(path), before) << "the input changed";
    return result;
}

// Converts in a new folder on each call, so the bytes read back cannot be left over from an
// earlier conversion. They are read into the result while the folder still exists.
std::vector<std::uint8_t> ConvertedBytes(int format, int threshold) {
    TempDir dir;
    const std::string input = dir.Write("in.bmp", SampleBitmap());
    EXPECT_EQ(Convert(input, format, threshold), 1);
    return ReadBytes(OutputPathFor(input.c_str(), format));
}

TEST(ConvertFile, WritesTheChosenVariantBesideTheInput) {
    TempDir dir;
    const std::string input = dir.Write("in.bmp", SampleBitmap());
    ASSERT_EQ(Convert(input, BinaryPbm, 128), 1);
    // A level at or below the threshold is black, a 1 bit, with the leftmost pixel in the highest
    // bit: 0, 127, 128 give 111, so 0xE0, and 129, 255, 124 give 001, so 0x20. Each row starts a
    // new byte, and its five unused bits are 0.
    EXPECT_EQ(ReadBytes(dir.File("in.pbm")), Bytes("P4\n3 2\n\xE0\x20"));
    ASSERT_EQ(Convert(input, AsciiPgm, 128), 1);
    EXPECT_EQ(ReadBytes(dir.File("in.pgm")), Bytes("P2\r\n3 2\r\n255\r\n0 127 128 129 255 124 "));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.bmp", "in.pbm", "in.pgm"}));
}

TEST(ConvertFile, BringsAThresholdOutOfRangeTo128) {
    const std::vector<std::uint8_t> at128 = ConvertedBytes(AsciiPbm, 128);
    // Merely cut to a byte, -1 would act as 255 and 256 as 0, and both of those give other bytes
    // than 128 does.
    for (int threshold : {-1, 256, INT_MIN, INT_MAX})
        EXPECT_EQ(ConvertedBytes(AsciiPbm, threshold), at128) << threshold;
    // The two ends of the range are valid and stay as they are: at 0 only level 0 is black, at 255
    // every level is.
    EXPECT_EQ(ConvertedBytes(AsciiPbm, 0), Bytes("P1\r\n3 2\r\n1 0 0 0 0 0 "));
    EXPECT_EQ(ConvertedBytes(AsciiPbm, 255), Bytes("P1\r\n3 2\r\n1 1 1 1 1 1 "));
    EXPECT_EQ(ConvertedBytes(BinaryPbm, -5), ConvertedBytes(BinaryPbm, 128));
}

TEST(ConvertFile, IgnoresTheThresholdOutsidePbmAndFallsBackToAsciiPgm) {
    for (int format : {AsciiPgm, AsciiPpm, BinaryPgm, BinaryPpm}) {
        SCOPED_TRACE(format);
        // These two thresholds differ most in PBM, so equal outputs show that the value has no
        // effect on the format.
        EXPECT_EQ(ConvertedBytes(format, 0), ConvertedBytes(format, 255));
    }
    const std::vector<std::uint8_t> p2 = ConvertedBytes(AsciiPgm, 128);
    // Numbers outside 1 to 6 must agree in name as well as in contents, since ConvertedBytes looks
    // for the output where OutputPathFor puts it for the same number.
    for (int format : {0, 7, -1, INT_MAX})
        EXPECT_EQ(ConvertedBytes(format, 128), p2) << format;
}

TEST(ConvertFile, ReadsAFileLaidOutLikeABitmapWithoutItsSignature) {
    std::vector<std::uint8_t> file = SampleBitmap();
    // The first two bytes of a bitmap are its BM signature; everything after them stays valid.
    file[0] = 'X';
    file[1] = 'Y';
    TempDir dir;
    EXPECT_EQ(Convert(dir.Write("odd.dat", file), BinaryPgm), 1);
    // The suffix takes the place of the last three bytes, whatever they were: odd.dat gives
    // odd.pgm.
    EXPECT_TRUE(Exists(dir.File("odd.pgm")));
}

TEST(ConvertFile, FailsAndCreatesNothingForInputItCannotUse) {
    TempDir dir;
    const std::string text = dir.Write("notes.bmp", Bytes("just some text, not a picture"));
    const std::string rle = [&] {
        BmpRecipe recipe;
        // Compression 1 is run-length coding, which a conversion refuses unless it is asked for
        // more than the default bitmap kinds.
        recipe.compression = 1;
        recipe.rows = {{0, 0, 0}};
        return dir.Write("rle.bmp", BuildBmp(recipe));
    }();
    const std::string folder = dir.File("folder.bmp");
    std::filesystem::create_directory(folder);
    for (const std::string& input : {text, rle, folder}) {
        SCOPED_TRACE(input);
        for (int format = 1; format <= 6; ++format)
            EXPECT_EQ(Convert(input, format), 0);
    }
    // Called directly, because Convert compares the input's bytes before and after, and here there
    // is no input to read.
    EXPECT_EQ(ConvertFile(dir.File("missing.bmp").c_str(), AsciiPgm, 128), 0);
    // One check after all the calls is enough: an output or an unfinished file from any of them
    // would add a name.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"folder.bmp", "notes.bmp", "rle.bmp"}));
}

TEST(ConvertFile, NeverWritesOverTheInputUnderAnyOfItsNames) {
    TempDir dir;
    struct Case {
        const char* name;
        int format;
        bool sameFile;  // whether the output's name reaches the input on this system
    };
#ifdef _WIN32
    constexpr bool kNamesIgnoreCase = true;
#else
    constexpr bool kNamesIgnoreCase = false;
#endif
    // The suffix is put in small letters over the last three bytes, so PHOTO.PGM gives PHOTO.pgm.
    // Where names ignore case that is the input itself and the conversion must fail; elsewhere it
    // is a second file and the conversion succeeds.
    const Case cases[] = {{"photo.pgm", AsciiPgm, true},
                          {"photo.pgm", BinaryPgm, true},
                          {"photo.ppm", BinaryPpm, true},
                          {"x.pbm", 0 + AsciiPbm, true},
                          {"PHOTO.PGM", AsciiPgm, kNamesIgnoreCase},
                          {"Photo.PbM", BinaryPbm, kNamesIgnoreCase}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir.Write(c.name, SampleBitmap());
        EXPECT_EQ(Convert(input, c.format), c.sameFile ? 0 : 1);
        EXPECT_EQ(ReadBytes(input), SampleBitmap());
        const std::string output = OutputPathFor(input.c_str(), c.format);
        // Holds in both cases: the name reaches either the input, still in place, or the new
        // output.
        EXPECT_EQ(Exists(output), true);
        if (!c.sameFile) {
            // Another file, which the conversion wrote beside the input.
            EXPECT_EQ(ReadBytes(output).size(), ConvertedBytes(c.format, 128).size());
            std::filesystem::remove(output);
        }
        // The next case needs an empty folder, both for its own count of names and because
        // photo.pgm comes twice.
        std::filesystem::remove(input);
        EXPECT_TRUE(dir.Names().empty());
    }

    // An output name that is another name of the input: a symbolic and a hard link.
    const std::string input = dir.Write("in.bmp", SampleBitmap());
    // Compared as text, in.pgm and in.ppm differ from in.bmp, so the refusal has to come from
    // finding out which file each name leads to.
    ASSERT_TRUE(MakeSymlink(HostNameOf(input), dir.File("in.pgm")));
    ASSERT_TRUE(MakeHardLink(input, dir.File("in.ppm")));
    EXPECT_EQ(Convert(input, AsciiPgm), 0);
    EXPECT_EQ(Convert(input, BinaryPpm), 0);
    EXPECT_EQ(ReadBytes(input), SampleBitmap());
    EXPECT_EQ(ReadBytes(dir.File("in.ppm")), SampleBitmap());
    RemoveLink(dir.File("in.pgm"));
}

TEST(ConvertFile, RefusesAPathShorterThanThreeBytes) {
    // The suffix replaces three bytes, so a path must have at least three; a null pointer gets the
    // same 0.
    EXPECT_EQ(ConvertFile("", AsciiPgm, 128), 0);
    EXPECT_EQ(ConvertFile("ab", AsciiPgm, 128), 0);
    EXPECT_EQ(ConvertFile(nullptr, AsciiPgm, 128), 0);
}

// A file whose own name is shorter than the suffix: its output would take the folder's last
// bytes (sub/ab would give subpgm beside sub), replacing whatever stands there.
TEST(ConvertFile, RefusesAFileNameShorterThanTheSuffixWhateverItsFolder) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "sub");
    const std::string decoy = dir.Write("subpgm", Bytes("not to be replaced"));
    std::vector<std::string> shortNames = {"ab", "x"};
#ifdef _WIN32
    shortNames.push_back("\x83\x5C");  // one character of code page 932, its second byte '\'
#endif
    for (const std::string& name : shortNames) {
        SCOPED_TRACE(name);
        const std::string input = dir.Write(
            "sub" + std::string(1, std::filesystem::path::preferred_separator) + name, SampleBitmap());
        EXPECT_EQ(Convert(input, AsciiPgm), 0);
        // Convert passes on only the 0, so the same conversion is run again to get its reason.
        const ConversionOutcome outcome =
            ConvertFileTo(input.c_str(), OutputPathFor(input.c_str(), 2).c_str(), 2, 128);
        EXPECT_EQ(outcome.failure, ConversionFailure::NoOutputName);
        EXPECT_EQ(DescribeFailure(outcome), "the name is too short to take the suffix");
        std::filesystem::remove(input);
    }
    EXPECT_EQ(ReadBytes(decoy), Bytes("not to be replaced"));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"sub", "subpgm"}));
}

// The output is written beside its name and put in place whole: a link there is replaced as a
// name, and the file it led to is never written.
TEST(ConvertFile, ALinkAtTheOutputNameIsReplacedAsAName) {
    TempDir dir;
    const std::string input = dir.Write("in.bmp", SampleBitmap());
    const std::string notes = dir.Write("notes.txt", Bytes("notes"));
    const std::string other = dir.Write("other.txt", Bytes("other"));
    ASSERT_TRUE(MakeSymlink(HostNameOf(notes), dir.File("in.ppm")));
    ASSERT_TRUE(MakeHardLink(other, dir.File("in.pgm")));
    // The folder this link points into does not exist, so opening the output through the link
    // would fail. A result of 1 therefore means that the link itself was replaced. Each format
    // below meets one of the three links.
    ASSERT_TRUE(MakeSymlink(HostNameOf(dir.File("missing")) + "/out", dir.File("in.pbm")));
    for (int format : {BinaryPpm, AsciiPgm, BinaryPbm}) {
        SCOPED_TRACE(format);
        ASSERT_EQ(Convert(input, format), 1);
        EXPECT_EQ(ReadBytes(OutputPathFor(input.c_str(), format)), ConvertedBytes(format, 128));
    }
    EXPECT_EQ(ReadBytes(notes), Bytes("notes"));
    EXPECT_EQ(ReadBytes(other), Bytes("other"));
    EXPECT_EQ(dir.Names(),
              (std::vector<std::string>{"in.bmp", "in.pbm", "in.pgm", "in.ppm", "notes.txt", "other.txt"}));
#ifndef _WIN32
    EXPECT_FALSE(std::filesystem::is_symlink(dir.File("in.ppm")));
#endif
}

// The unfinished output's name is some 30 bytes longer than the output's: a path at the
// longest a dropped file has (259 bytes on Windows) still converts, and so does a file name
// near the longest a Linux folder takes, by a shorter unfinished name.
TEST(ConvertFile, TheLongestNamesStillConvert) {
    TempDir dir;
    const std::size_t folderLength = dir.File("").size();
    // What stands before a name is measured first, so that the whole path comes to 259 bytes: a
    // folder part of 40 would leave 219 for the name.
    std::vector<std::size_t> nameLengths = {259 - folderLength};
#ifndef _WIN32
    nameLengths.push_back(255);
#endif
    for (const std::size_t length : nameLengths) {
        SCOPED_TRACE(length);
        // Stops the test when the folder leaves too little room for a name, before length - 4,
        // which is unsigned, could wrap round.
        ASSERT_GT(length, 10u);
        const std::string input = dir.Write(std::string(length - 4, 'x') + ".bmp", SampleBitmap());
        ASSERT_EQ(Convert(input, AsciiPgm), 1);
        EXPECT_EQ(ReadBytes(OutputPathFor(input.c_str(), AsciiPgm)), ConvertedBytes(AsciiPgm, 128));
        // Just the input and its output: the unfinished file must be gone under its own name.
        EXPECT_EQ(dir.Names().size(), 2u);
        std::filesystem::remove(input);
        std::filesystem::remove(OutputPathFor(input.c_str(), AsciiPgm));
    }
}

// A conversion that fails after its output was begun leaves the old output as it was.
TEST(ConvertFileTo, AFullDiskSaysSoAndLeavesTheOldOutput) {
    TempDir dir;
    const SmallDisk disk(dir, "disk", 64);
    if (!disk.Ok()) GTEST_SKIP() << "no small disk can be mounted here";
    BmpRecipe recipe;
    recipe.width = 200;
    recipe.height = 200;  // as ASCII PPM, some 240 KB of zeros and spaces
    // 200 * 200 pixels of 3 samples, each written as a 0 and a space, make 240,000 bytes.
    recipe.rows.assign(200, std::vector<std::uint8_t>(600, 0));
    // The input lies outside the small disk, so it is the output that runs out of room.
    const std::string input = dir.Write("in.bmp", BuildBmp(recipe));
    const std::string output = disk.File("in.ppm");
    WriteBytes(output, Bytes("an earlier output"));
    const ConversionOutcome outcome = ConvertFileTo(input.c_str(), output.c_str(), AsciiPpm, 128);
    EXPECT_EQ(outcome.failure, ConversionFailure::WriteFailed);
    EXPECT_EQ(outcome.systemError, ENOSPC);
    EXPECT_EQ(ReadBytes(output), Bytes("an earlier output"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "disk"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"in.ppm"}) << "the unfinished output stayed";
}

// The filter with both streams on one file (1<> photo.bmp) would overwrite what it reads.
TEST(ConvertStream, RefusesAnOutputThatIsItsOwnInput) {
    TempDir dir;
    const std::string input = dir.Write("in.bmp", SampleBitmap());
    // The mode r+b reads and writes without emptying the file first, as w+b would.
    std::FILE* both = std::fopen(input.c_str(), "r+b");
    ASSERT_TRUE(both);
    EXPECT_EQ(ConvertStream(both, both, BinaryPgm, 128).failure, ConversionFailure::OutputIsInput);
    // Closing flushes the stream, so bytes still waiting in its buffer would show in the read
    // below.
    std::fclose(both);
    EXPECT_EQ(ReadBytes(input), SampleBitmap());
}

#ifndef _WIN32
TEST(ConvertFile, AReplacedOutputKeepsItsModeAndANewOneTakesTheUsualMode) {
    TempDir dir;
    const std::string input = dir.Write("in.bmp", SampleBitmap());
    const std::string kept = dir.Write("in.pgm", Bytes("an earlier output"));
    // With the common umask 022 a new file would get 0644, so a mode of 0640 afterwards was really
    // carried over. Unlike the mode given when a file is created, chmod's is not reduced by the
    // umask.
    ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
    ASSERT_EQ(Convert(input, AsciiPgm), 1);
    ASSERT_EQ(Convert(input, AsciiPpm), 1);
    struct stat replaced, made;
    ASSERT_EQ(stat(kept.c_str(), &replaced), 0);
    ASSERT_EQ(stat(dir.File("in.ppm").c_str(), &made), 0);
    EXPECT_EQ(replaced.st_mode & 07777, 0640u);
    // The umask can be read only by setting it, so the second call puts the old value back at
    // once. With 022 the mode expected below is 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(made.st_mode & 07777, 0666u & ~mask);
}

// A FIFO, as the input or at the output's name, is never opened for what would wait for ever.
TEST(ConvertFileTo, AFifoIsRefusedWithoutWaiting) {
    TempDir dir;
    const std::string input = dir.Write("in.bmp", SampleBitmap());
    // Opening one end of a FIFO normally blocks until the other end is opened, and nothing here
    // does that: a conversion that simply opened either FIFO would hang the test.
    ASSERT_EQ(mkfifo(dir.File("fifo.bmp").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(dir.File("fifo.pgm").c_str(), 0600), 0);
    const ConversionOutcome asInput =
        ConvertFileTo(dir.File("fifo.bmp").c_str(), dir.File("out.pgm").c_str(), AsciiPgm, 128);
    EXPECT_EQ(asInput.failure, ConversionFailure::InputNotPlainFile);
    EXPECT_EQ(DescribeFailure(asInput), "is not a plain file");
    const ConversionOutcome asOutput =
        ConvertFileTo(input.c_str(), dir.File("fifo.pgm").c_str(), AsciiPgm, 128);
    EXPECT_EQ(asOutput.failure, ConversionFailure::OutputNotPlainFile);
    EXPECT_EQ(DescribeFailure(asOutput), "the output's name is not a plain file");
    EXPECT_TRUE(std::filesystem::is_fifo(dir.File("fifo.pgm")));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"fifo.bmp", "fifo.pgm", "in.bmp"}));
}
#endif

TEST(ConvertFile, FailsWhenTheOutputCannotBeWritten) {
    TempDir dir;
    const std::string input = dir.Write("in.bmp", SampleBitmap());
    dir.Write("in.pgm", Bytes("earlier output"));
    {
        // Here the old output refuses writing while its folder still takes new files, so being
        // able to write a file beside it must not be enough for success.
        Unwritable readOnly(dir.File("in.pgm"));
        ASSERT_TRUE(readOnly.Ok());
        EXPECT_EQ(Convert(input, AsciiPgm), 0);
    }
    EXPECT_EQ(ReadBytes(dir.File("in.pgm")), Bytes("earlier output"));

    // A folder standing at the output's name must make the conversion fail and must stay, as the
    // last check of names shows.
    std::filesystem::create_directory(dir.File("in.ppm"));
    EXPECT_EQ(Convert(input, BinaryPpm), 0);

    TempDir locked;  // a folder that cannot be written: the input is readable, nothing appears
    const std::string lockedInput = locked.Write("in.bmp", SampleBitmap());
    {
        Unwritable readOnlyFolder(locked.Path().string());
        ASSERT_TRUE(readOnlyFolder.Ok());
        for (int format = 1; format <= 6; ++format)
            EXPECT_EQ(Convert(lockedInput, format), 0);
    }
    EXPECT_EQ(locked.Names(), std::vector<std::string>{"in.bmp"});
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.bmp", "in.pgm", "in.ppm"}));
}

}  // namespace

namespace {

// Every refused fixture gives its own reason (conversion_outcome_test.cpp pins how each reads).
TEST(ConvertFileTo, SaysWhyAFileIsRefused) {
    TempDir dir;
    // Each fixture is written to the same in.bmp, and out.pgm must be absent after every one, so a
    // wrongly accepted file shows at its own turn.
    for (const fixtures::Refusal& r : fixtures::Refusals()) {
        SCOPED_TRACE(r.what);
        const std::string input = dir.Write("in.bmp", r.file);
        const ConversionOutcome outcome =
            ConvertFileTo(input.c_str(), dir.File("out.pgm").c_str(), AsciiPgm, 128);
        EXPECT_EQ(outcome.failure, r.reason);
        EXPECT_FALSE(Exists(dir.File("out.pgm")));
    }
}

}  // namespace
