#include "rastrel/pnm_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "rastrel/file_names.h"
#include "rastrel/gray_levels.h"
#include "rastrel/output_path.h"
#include "rastrel/pnm_variants.h"
#include "reference_pnm.h"
#include "small_disk.h"
#include "stream_seams.h"
#include "temp_dir.h"
#include "unwritable.h"
#include "variant_writer.h"

// GoogleTest names a variant in its messages through this, found by the argument's type.
static void PrintTo(const PnmVariant& variant, std::ostream* out) {
    *out << variant.magic;
}

namespace {

constexpr RgbPixel kBlack{0, 0, 0};
constexpr RgbPixel kWhite{255, 255, 255};

// Runs the writer on a fresh input name and returns the output file's bytes.
std::vector<std::uint8_t> Written(int format, const RgbImage& image, int threshold = 128) {
    TempDir dir;
    const std::string input = dir.File("picture.bmp");
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and so
    // do not compile in a function that returns one.
    EXPECT_EQ(WriteVariant(format, input.c_str(), image, threshold), 1);
    // Chosen here without OutputPathFor, so a writer that puts its output under the wrong suffix
    // is caught by the read that follows.
    const char* suffix = format == 1 || format == 4 ? "pbm" : format == 2 || format == 5 ? "pgm" : "ppm";
    return ReadBytes(dir.File(std::string("picture.") + suffix));
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// The rule counts bytes and does not look for a dot: photo.jpeg loses "peg" and becomes
// photo.jpbm, and image becomes impbm. Formats outside 1 to 6 fall back to pgm. An empty result
// means there is no usable output name.
TEST(OutputPathFor, ReplacesTheLastThreeBytes) {
    struct Case {
        const char* path;
        int format;
        const char* want;
    };
    const Case cases[] = {
        {"C:\\images\\photo.bmp", 1, "C:\\images\\photo.pbm"},
        {"C:\\images\\photo.bmp", 4, "C:\\images\\photo.pbm"},
        {"C:\\images\\photo.bmp", 2, "C:\\images\\photo.pgm"},
        {"C:\\images\\photo.bmp", 5, "C:\\images\\photo.pgm"},
        {"C:\\images\\photo.bmp", 3, "C:\\images\\photo.ppm"},
        {"C:\\images\\photo.bmp", 6, "C:\\images\\photo.ppm"},
        {"D:\\A.BMP", 2, "D:\\A.pgm"},
        {"C:\\x\\photo.jpeg", 1, "C:\\x\\photo.jpbm"},
        {"C:\\x\\a.bm", 1, "C:\\x\\apbm"},
        {"C:\\x\\image", 1, "C:\\x\\impbm"},
        {"abc", 3, "ppm"},
        {"a.bmp", 0, "a.pgm"},
        {"a.bmp", 9, "a.pgm"},
        {"ab", 2, ""},
        {"", 2, ""},
        // A file's own name shorter than the suffix: no output, rather than one in another folder.
        {"sub/ab", 2, ""},
        {"photos/x", 2, ""},
        {"sub/abc", 2, "sub/pgm"},
#ifdef _WIN32
        {"C:\\x\\ab", 2, ""},
        {"C:ab", 2, ""},
        {"C:\\x\\\x83\x5C", 2, ""},             // one double-byte character, its second byte '\'
        {"C:\\x\\a\x83\x5C", 2, "C:\\x\\pgm"},  // three bytes after all
#endif
    };
    for (const Case& c : cases) {
        // A copy in writable memory, compared again after the call, so that a change made in place
        // to the caller's path would show.
        std::string path = c.path;
        EXPECT_EQ(OutputPathFor(path.c_str(), c.format), c.want) << c.path << " P" << c.format;
        EXPECT_EQ(path, c.path);
    }
}

// The suffix takes the whole character its three bytes would split, in either encoding; names
// whose last three bytes are whole characters keep the rule above.
TEST(OutputPathFor, NeverSplitsACharacter) {
    struct Case {
        const char* path;
        NameEncoding encoding;
        const char* want;
    };
    constexpr NameEncoding kUtf8 = NameEncoding::Utf8, kCp932 = NameEncoding::CodePage932;
    const Case cases[] = {
        // 写真 in UTF-8: E5 86 99, E7 9C 9F.
        {"\xE5\x86\x99\xE7\x9C\x9F"
         "1",
         kUtf8, "\xE5\x86\x99pgm"},                              // 写真1: 真 and 1 give way
        {"\xE5\x86\x99\xE7\x9C\x9F", kUtf8, "\xE5\x86\x99pgm"},  // 写真: 真 is the three bytes
        {"sub/\xE7\x9C\x9F"
         "1",
         kUtf8, "sub/pgm"},  // 真1: the whole name
        {"\xE5\x86\x99\xE7\x9C\x9F.bmp", kUtf8, "\xE5\x86\x99\xE7\x9C\x9F.pgm"},
        {"caf\xC3\xA9", kUtf8, "capgm"},  // café: f and é, whole
        {"x\xC3\xA9"
         "ab",
         kUtf8, "xpgm"},                         // xéab: é and ab give way
        {"a\xC3\xA9", kUtf8, "pgm"},             // exactly three bytes
        {"\xF0\x9F\x98\x80x", kUtf8, "pgm"},     // an emoji, then x
        {"ab\xF0\x9F\x98\x80", kUtf8, "abpgm"},  // the emoji is four bytes
        // Bytes that are no UTF-8 character count one by one: today's rule.
        {"ab\x9C\x9F"
         "1",
         kUtf8, "abpgm"},
        {"ab\xE7\x9C", kUtf8, "apgm"},      // a sequence cut short
        {"abc\xC0\x80x", kUtf8, "abcpgm"},  // an overlong form is no character
        // 写真 in code page 932: 8E CA, 90 5E.
        {"\x8E\xCA\x90\x5E", kCp932, "pgm"},
        {"x\x8E\xCA\x90\x5E", kCp932, "xpgm"},
        {"\x8E\xCA\x90\x5E"
         "1",
         kCp932, "\x8E\xCApgm"},
        {"\x8E\xCA\x90\x5E.bmp", kCp932, "\x8E\xCA\x90\x5E.pgm"},
        {"\xB1\xB2\xB3", kCp932, "pgm"},  // half-width katakana: single bytes
        {"ab\xB1\xB2", kCp932, "apgm"},
        // Names too short are so by bytes in either encoding.
        {"\xC3\xA9", kUtf8, ""},
        {"\x8E\xCA", kCp932, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutputPathFor(c.path, 2, c.encoding), c.want)
            << c.path << (c.encoding == kUtf8 ? " in UTF-8" : " in code page 932");
    }
}

// The file's own name found by the encoding's characters: in the system's encoding where the
// system finds it, and in UTF-8 on Windows after a '\\' that code page 932 would take for the
// second byte of a character.
TEST(OutputPathFor, FindsTheFilesOwnNameByTheEncodingsCharacters) {
    const char* const kPaths[] = {
        "photo.bmp",    "sub/photo.bmp", "/abs/sub/",       "a//b",          "", "\xE5\x86\x99/x",
        "C:\\x\\a.bmp", "C:a.bmp",       "\x95\x5C\\x.bmp", "\x95\x5C/x.bmp"};
    for (const char* path : kPaths)
        EXPECT_EQ(FileNameStartIn(path, EncodingOfNames()), FileNameStart(path)) << path;
#ifdef _WIN32
    // 写 in UTF-8 is E5 86 99: 0x99 is a lead byte of code page 932.
    EXPECT_EQ(FileNameStartIn("\xE5\x86\x99\\abc", NameEncoding::Utf8), 4u);
    EXPECT_EQ(OutputPathFor("\xE5\x86\x99\\abc", 2, NameEncoding::Utf8), "\xE5\x86\x99\\pgm");
    EXPECT_EQ(FileNameStartIn("\xE5\x86\x99\\abc", NameEncoding::CodePage932), 0u);
#else
    EXPECT_EQ(FileNameStartIn("\xE5\x86\x99/abc", NameEncoding::Utf8), 4u);
    EXPECT_EQ(FileNameStartIn("a\\b", NameEncoding::Utf8), 0u);  // natively '\\' is a byte of a name
#endif
}

// The expected output is a std::string because binary samples may contain zero bytes. Such cases
// pass an explicit length, as a plain literal would end at the first zero: "P4\n10 2\n" is 8
// bytes, and two rows of 2 bytes make 12.
struct BytesCase {
    const char* what;
    int format;
    int width, height;
    std::vector<RgbPixel> pixels;
    int threshold;
    std::string want;
};

// Bits in P4 are 1 for black and fill each byte from the top. In the 3 x 2 case the first row is 1
// 0 1, padded to 10100000 or A0, and the second is 0 1 0, giving 40. In the text formats the
// separator after a sample is either a space or the line end, never both, so a file whose last
// line is not full ends in a space.
TEST(PnmWriters, WriteExactlyTheseBytes) {
    const RgbPixel g10{10, 10, 10};
    const std::vector<BytesCase> cases = {
        {"P1: 1 is black, each sample followed by a separator",
         1,
         2,
         1,
         {kWhite, kBlack},
         128,
         "P1\r\n2 1\r\n0 1 "},
        {"P1: 34 samples a line, the file ends with the line end", 1, 34, 1,
         std::vector<RgbPixel>(34, kBlack), 128, "P1\r\n34 1\r\n" + Repeat("1 ", 33) + "1\r\n"},
        {"P1: the 35th sample starts a new line", 1, 35, 1, std::vector<RgbPixel>(35, kWhite), 128,
         "P1\r\n35 1\r\n" + Repeat("0 ", 33) + "0\r\n0 "},
        {"P1: lines run on across rows", 1, 20, 2, std::vector<RgbPixel>(40, kWhite), 128,
         "P1\r\n20 2\r\n" + Repeat("0 ", 33) + "0\r\n" + Repeat("0 ", 6)},
        {"P1: gray equal to the threshold is black, one above is white",
         1,
         2,
         1,
         {{100, 100, 100}, {101, 101, 101}},
         100,
         "P1\r\n2 1\r\n1 0 "},
        {"P1: threshold 0 makes only gray 0 black", 1, 2, 1, {kBlack, {1, 1, 1}}, 0, "P1\r\n2 1\r\n1 0 "},
        {"P1: threshold 255 makes every pixel black", 1, 1, 1, {kWhite}, 255, "P1\r\n1 1\r\n1 "},
        {"P2: gray levels, 17 a line", 2, 18, 1, std::vector<RgbPixel>(18, {200, 100, 50}), 128,
         "P2\r\n18 1\r\n255\r\n" + Repeat("124 ", 16) + "124\r\n124 "},
        {"P2: no leading zeros", 2, 3, 1, {kBlack, g10, kWhite}, 128, "P2\r\n3 1\r\n255\r\n0 10 255 "},
        {"P3: 5 pixels a line, the sixth followed by a space",
         3,
         3,
         2,
         {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {255, 0, 100}},
         128,
         "P3\r\n3 2\r\n255\r\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\r\n255 0 100 "},
        {"P4: white is 0", 4, 10, 2, std::vector<RgbPixel>(20, kWhite), 128,
         std::string("P4\n10 2\n\0\0\0\0", 12)},
        {"P4: black, the unused low bits 0", 4, 9, 1, std::vector<RgbPixel>(9, kBlack), 128,
         "P4\n9 1\n\xFF\x80"},
        {"P4: a row of 8 is one byte", 4, 8, 1, std::vector<RgbPixel>(8, kBlack), 128, "P4\n8 1\n\xFF"},
        {"P4: every row starts a new byte",
         4,
         3,
         2,
         {kBlack, kWhite, kBlack, kWhite, kBlack, kWhite},
         128,
         "P4\n3 2\n\xA0\x40"},
        {"P4: bits in order, most significant first",
         4,
         8,
         1,
         {kBlack, kWhite, kWhite, kBlack, kWhite, kWhite, kWhite, kBlack},
         128,
         "P4\n8 1\n\x91"},
        {"P5: one byte a pixel, no CR before LF bytes",
         5,
         3,
         1,
         {g10, kBlack, {13, 13, 13}},
         128,
         std::string("P5\n3 1\n255\n\x0A\x00\x0D", 14)},
        {"P6: red, green, blue",
         6,
         2,
         1,
         {{10, 0, 255}, {13, 10, 26}},
         128,
         std::string("P6\n2 1\n255\n\x0A\x00\xFF\x0D\x0A\x1A", 17)},
    };
    for (const BytesCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Written(c.format, MakeImage(c.width, c.height, c.pixels), c.threshold), Bytes(c.want));
    }
}

TEST(PnmWriters, AnEmptyImageGivesTheHeaderAlone) {
    const char* headers[] = {"P1\r\n0 0\r\n", "P2\r\n0 0\r\n255\r\n", "P3\r\n0 0\r\n255\r\n",
                             "P4\n0 0\n",     "P5\n0 0\n255\n",       "P6\n0 0\n255\n"};
    for (int format = 1; format <= 6; ++format) {
        SCOPED_TRACE(format);
        // A picture without pixels is still a success: Written expects the writer to return 1 and
        // the file to exist.
        EXPECT_EQ(Written(format, RgbImage()), Bytes(headers[format - 1]));
    }
}

TEST(PnmWriters, LargeImagesCrossTheBufferIntact) {
    // 640 x 480 of varied pixels: far more than one buffer of output in every variant.
    std::vector<RgbPixel> pixels;
    // Red repeats every 256 pixels and green changes once in that span, so a block of output lost,
    // repeated or moved at a buffer boundary alters the bytes.
    for (int i = 0; i < 640 * 480; ++i)
        pixels.push_back({i % 256, (i / 256) % 256, (i * 7) % 256});
    const RgbImage image = MakeImage(640, 480, pixels);
    const std::vector<std::uint8_t> p2 = Written(2, image);
    const std::string head = "P2\r\n640 480\r\n255\r\n";
    // Must come before the next line, which takes the first 18 bytes, the length of head, and
    // would read past the end of a shorter file.
    ASSERT_GE(p2.size(), head.size());
    EXPECT_EQ(std::string(p2.begin(), p2.begin() + 18), head);
    // Rebuild the expected text the slow way.
    std::string want = head;
    // The line count follows the pixel index over the whole picture, not the row. A row of 640 is
    // 37 lines of 17 and 11 values more, so the next row begins in the middle of a line.
    for (int i = 0; i < 640 * 480; ++i)
        want += std::to_string(GrayLevel(pixels[i])) + (i % 17 == 16 ? "\r\n" : " ");
    EXPECT_EQ(p2, Bytes(want));
    const std::vector<std::uint8_t> p6 = Written(6, image);
    // The header is 15 bytes: 3 for the magic, 8 for the size and 4 for the maximum, each with its
    // LF.
    ASSERT_EQ(p6.size(), 15 + 3u * 640 * 480);
    // 997 shares no factor with 256, so the sampled pixels vary in colour. Bytes 0 and 2 of a
    // triple are compared, which tells RGB order from BGR.
    for (int i = 0; i < 640 * 480; i += 997) {
        EXPECT_EQ(p6[15 + 3 * i], pixels[i].red);
        EXPECT_EQ(p6[15 + 3 * i + 2], pixels[i].blue);
    }
}

TEST(PnmWriters, ReplaceAnExistingOutput) {
    TempDir dir;
    const std::string input = dir.File("a.bmp");
    // Far longer than the 12 bytes that replace it, so anything left of the old file would make
    // the comparison fail.
    dir.Write("a.pgm", std::vector<std::uint8_t>(5000, 'x'));
    ASSERT_EQ(WriteBinaryPgm(input.c_str(), Filled(1, 1, kWhite)), 1);
    EXPECT_EQ(ReadBytes(dir.File("a.pgm")), Bytes("P5\n1 1\n255\n\xFF"));
}

TEST(PnmWriters, FailWithoutTouchingAnOutputThatCannotBeCreated) {
    for (int format = 1; format <= 6; ++format) {
        SCOPED_TRACE(format);
        TempDir dir;
        const std::string input = dir.File("a.bmp");
        const std::string output = OutputPathFor(input.c_str(), format);
        dir.Write(std::filesystem::path(output).filename().string(), Bytes("keep me"));
        {
            Unwritable readOnly(output);
            // Without the protection in force the writer could succeed, and the checks after it
            // would mean nothing.
            ASSERT_TRUE(readOnly.Ok());
            EXPECT_EQ(WriteVariant(format, input.c_str(), Filled(2, 2, kBlack)), 0);
        }
        // Read after the inner scope has closed, when the Unwritable object no longer exists.
        EXPECT_EQ(ReadBytes(output), Bytes("keep me"));

        TempDir other;  // the name belongs to a folder
        const std::string otherInput = other.File("b.bmp");
        std::filesystem::create_directory(OutputPathFor(otherInput.c_str(), format));
        EXPECT_EQ(WriteVariant(format, otherInput.c_str(), Filled(2, 2, kBlack)), 0);
        EXPECT_TRUE(std::filesystem::is_directory(OutputPathFor(otherInput.c_str(), format)));
    }
}

// Every writer against the reference encoder (reference_pnm.h), on pictures chosen for the
// seams of the output: one pixel, rows around a PBM byte of 8 pixels, text lines of 34, 17 and 5
// values that run on across rows, every gray level at the thresholds, and a picture whose
// output crosses the output buffer (kOutputBufferBytes) in every variant.
struct ReferencePicture {
    std::string what;
    RgbImage image;
};

// Pixels of a fixed seed: the same picture on every run and build.
RgbImage Scattered(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<RgbPixel> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Takes the generator's raw values modulo 256. The standard fixes the sequence of mt19937 but
    // not the results of its distributions, and braces evaluate their members from left to right,
    // so every library gives the same picture.
    for (RgbPixel& p : pixels)
        p = {static_cast<int>(random() % 256), static_cast<int>(random() % 256),
             static_cast<int>(random() % 256)};
    return MakeImage(width, height, pixels);
}

std::vector<ReferencePicture> ReferencePictures() {
    std::vector<ReferencePicture> pictures;
    pictures.push_back({"1 x 1 black", Filled(1, 1, kBlack)});
    pictures.push_back({"1 x 1 white", Filled(1, 1, kWhite)});
    pictures.push_back({"1 x 1 scattered", Scattered(1, 1, 1)});
    pictures.push_back({"1 x 40, one pixel a row", Scattered(1, 40, 2)});
    for (int width : {4, 5, 6, 7, 8, 9, 15, 16, 17, 18, 33, 34, 35})
        pictures.push_back({std::to_string(width) + " x 3", Scattered(width, 3, 100 + width)});
    std::vector<RgbPixel> ramp;
    for (int level = 0; level < 256; ++level)
        ramp.push_back({level, level, level});
    pictures.push_back({"every gray level, 256 x 1", MakeImage(256, 1, ramp)});
    // P4 needs the most pixels to fill the buffer: 257 bytes a row times 2050 rows is 526850.
    static_assert(std::size_t{(2051 + 7) / 8} * 2050 > kOutputBufferBytes,
                  "every variant crosses the buffer");
    pictures.push_back({"2051 x 2050 scattered", Scattered(2051, 2050, 3)});
    return pictures;
}

class WriterAgainstReference : public ::testing::TestWithParam<PnmVariant> {};

TEST_P(WriterAgainstReference, WritesTheReferenceBytes) {
    const PnmVariant& variant = GetParam();
    // Variants that take no account of the threshold run once, which spares encoding the large
    // picture three times for the same bytes.
    const std::vector<int> thresholds =
        UsesThreshold(variant) ? std::vector<int>{0, 128, 255} : std::vector<int>{128};
    for (const ReferencePicture& picture : ReferencePictures()) {
        SCOPED_TRACE(picture.what);
        for (int threshold : thresholds) {
            SCOPED_TRACE("threshold " + std::to_string(threshold));
            const std::vector<std::uint8_t> written = Written(variant.format, picture.image, threshold);
            const std::vector<std::uint8_t> reference =
                Bytes(ReferencePnm(picture.image, variant.format, threshold));
            // The form with both end iterators stops at the shorter range, so files of different
            // lengths can be compared. When one is a prefix of the other, the reported offset is
            // the shorter length.
            const auto parted =
                std::mismatch(written.begin(), written.end(), reference.begin(), reference.end());
            ASSERT_TRUE(written == reference)
                << written.size() << " bytes written, " << reference.size()
                << " in the reference, parting at byte " << parted.first - written.begin();
        }
    }
}

// The magic becomes the last part of each test's name, so it must be unique among the variants and
// hold only characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(EveryVariant, WriterAgainstReference, ::testing::ValuesIn(kPnmVariants),
                         [](const ::testing::TestParamInfo<PnmVariant>& info) {
                             return std::string(info.param.magic);
                         });

TEST(PnmWriters, AFullDiskIsAFailureAndLeavesNoOutput) {
    TempDir dir;
    // Declared after dir and therefore destroyed before it, so the disk is gone by the time the
    // folder that contains it is cleaned up.
    const SmallDisk disk(dir, "disk", 16);
    if (!disk.Ok()) GTEST_SKIP() << "no small disk can be mounted here";
    for (int format = 1; format <= 6; ++format) {
        SCOPED_TRACE(format);
        // Many buffers of pixels, beyond the disk whatever the variant.
        const std::string input = disk.File("a.bmp");
        // P4 gives the smallest file: 400 rows of 50 bytes and an 11-byte header, 20011 bytes in
        // all.
        EXPECT_EQ(WriteVariant(format, input.c_str(), Filled(400, 400, kWhite)), 0);
        // Looks at the whole disk and not just the output name, so an unfinished file under
        // another name fails too. It also confirms that the next format starts with an empty disk.
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path() / "disk"));
    }
}

}  // namespace
