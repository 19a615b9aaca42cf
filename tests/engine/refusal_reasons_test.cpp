// Why a file is refused, as the user reads it, in both modes: the default kinds and all kinds.
// Each reason names what is wrong with the file for that header and bit count, and "(--all-bitmaps
// reads it)" stands only where all kinds do convert the file. Judged from a file and, natively,
// from a pipe, which read the file by different paths.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "all_kinds_fixtures.h"
#include "bitmap_fixtures.h"
#include "rastrel/convert_file.h"
#include "rastrel/unique_file.h"
#include "shell_quote.h"
#include "temp_dir.h"

namespace {

using namespace fixtures;
using Bytes_ = std::vector<std::uint8_t>;

// Stands before each reason given for a file that has the layout of a bitmap. "not a BMP file" is
// used without it, so a case has to spell out which of the two forms it expects.
const std::string kRefused = "not a bitmap Rastrel reads: ";
// Belongs only to the default reason, and only in a case whose allKinds is empty. Add it to a case
// that all kinds also refuse and the expected text would promise a conversion that fails.
const std::string kLifted = " (--all-bitmaps reads it)";

// One file and the text expected in each mode. The empty string doubles as success, so a single
// comparison covers both the result and the wording.
struct ReasonCase {
    const char* what;
    Bytes_ file;
    std::string byDefault;  // the reason, or "" when the file converts
    // Same convention as byDefault. No case converts by default and is refused here, as all kinds
    // include the default ones.
    std::string allKinds;
};

// The starting point for most altered files: 8 bits, width 2, 256 grays, one row holding the
// indexes 1 and 2. It converts in both modes as it stands, which is what lets a refusal be put
// down to the field a case changes.
BmpRecipe EightBits() {
    return Paletted(8, 2, Grays(256), {{1, 2}});
}

// The recipe is taken by value, so the change touches a copy. The bytes are built after the
// change, not patched afterwards.
template <typename Change>
Bytes_ With(BmpRecipe recipe, Change change) {
    change(recipe);
    return BuildBmp(recipe);
}

// Calls EightBits() anew each time, so no change carries over from one case to the next.
template <typename Change>
Bytes_ EightBitsWith(Change change) {
    return With(EightBits(), change);
}

// What the header says of its compression and bits, in a header of headerSize bytes.
Bytes_ Coded(std::uint32_t headerSize, std::uint16_t bits, std::uint32_t compression) {
    // The palette and the pixel row stay those of the 8-bit recipe. "JPEG inside" therefore has to
    // come from the header fields, as there is no JPEG data in the file.
    return EightBitsWith(
        [&](BmpRecipe& s) { s.headerSize = headerSize, s.bits = bits, s.compression = compression; });
}

// Writes over the two signature bytes and leaves the rest, so the layout is still that of a
// bitmap. The input needs at least two bytes. It works on a copy: bitFields32 keeps its signature
// for the other case that uses it.
Bytes_ Unsigned(Bytes_ bytes) {
    bytes[0] = 'X';
    bytes[1] = 'Y';
    return bytes;
}

// The size must not exceed the length, or resize would append zeros instead of cutting. The sizes
// used come from the layout: 54 is the 14-byte file header plus a 40-byte header, leaving no
// pixels; 200 falls inside an OS/2 1.x palette, which runs from byte 26 for 256 entries of 3
// bytes; 20 ends six bytes into the second header.
Bytes_ Cut(Bytes_ bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Copies the characters alone, with no terminating zero.
Bytes_ Text(const std::string& text) {
    return Bytes_(text.begin(), text.end());
}

// Several files carry two faults on purpose, to fix which one each mode reports. With masks
// 0xFF0000 and 0xFFFF00, default kinds stop at the 32 bits, while all kinds get as far as the
// overlap in bits 16 to 23. Likewise a pixelOffset of 60 lies inside the palette, which starts at
// byte 54 after a 40-byte header.
std::vector<ReasonCase> Cases() {
    const std::vector<RgbPixel> palette = Grays(4);
    // 2, 1 is a run of two pixels of index 1, and 0, 1 ends the bitmap.
    const Bytes_ rle8 = RleBmp(8, 2, 1, palette, {2, 1, 0, 1});
    // In RLE4 the run's byte holds two indexes, so 2, 0x12 gives one pixel of index 1 and one of
    // index 2.
    const Bytes_ rle4 = RleBmp(4, 2, 1, palette, {2, 0x12, 0, 1});
    const Bytes_ bitFields32 = BitFieldBmp(32, 1, {{1, 2, 3, 4}}, {0xFF0000, 0xFF00, 0xFF}, true);
    BmpRecipe topDown;
    // A negative height marks rows stored from the top down; its absolute value, here 1, is the
    // number of rows.
    topDown.height = -1;
    topDown.rows = {{1, 2, 3}};
    // A PNG file of one pixel, as a program that writes PNG writes it.
    const Bytes_ png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
                        0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x78,
                        0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xC9, 0xFE, 0x92,
                        0xEF, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // Shared by both modes, since all kinds do not read it either. It is expected for code 4 in
    // the 124-byte and 40-byte headers, but not in the 64-byte one, where the same code means
    // RLE24.
    const std::string jpeg = kRefused + "JPEG inside";
    return {
        {"8 bits, uncompressed", BuildBmp(EightBits()), "", ""},
        // What all kinds lift, and only that.
        {"32 bits with bit fields", bitFields32, kRefused + "32 bits per pixel" + kLifted, ""},
        {"RLE8", rle8, kRefused + "RLE8 compression" + kLifted, ""},
        {"RLE4", rle4, kRefused + "RLE4 compression" + kLifted, ""},
        {"24 bits, top-down", BuildBmp(topDown), kRefused + "top-down rows" + kLifted, ""},
        {"an OS/2 1.x header", Os2CoreBmp(8, 2, palette, {{1, 2}}), kRefused + "header of 12 bytes" + kLifted,
         ""},
        {"an OS/2 2.x header of 16 bytes", EightBitsWith([](BmpRecipe& s) { s.headerSize = 16; }),
         kRefused + "header of 16 bytes" + kLifted, ""},
        // A kind all kinds read, in a file they refuse for another fault: no hint.
        {"24 bits, top-down, with no pixel data", Cut(BuildBmp(topDown), 54), kRefused + "top-down rows",
         kRefused + "no pixel data"},
        {"an OS/2 1.x header, the file cut in its palette", Cut(Os2CoreBmp(8, 2, Grays(256), {{1, 2}}), 200),
         kRefused + "header of 12 bytes", kRefused + "the file ends inside its palette"},
        {"32 bits whose masks overlap", BitFieldBmp(32, 1, {{1, 2, 3, 4}}, {0xFF0000, 0xFFFF00, 0xFF}, true),
         kRefused + "32 bits per pixel", kRefused + "unusable colour masks"},
        {"RLE8 of width 0", With(EightBits(), [](BmpRecipe& s) { s.compression = 1, s.width = 0; }),
         kRefused + "RLE8 compression", kRefused + "a width of 0"},
        {"RLE8, bfOffBits inside the palette",
         With(EightBits(), [](BmpRecipe& s) { s.compression = 1, s.pixelOffset = 60; }),
         kRefused + "RLE8 compression", kRefused + "pixel data starts inside the headers or the palette"},
        // What a code means depends on the header: OS/2 2.x gives 3 and 4 meanings of its own.
        {"JPEG inside, 0 bits", Coded(124, 0, 4), jpeg, jpeg},
        {"PNG inside, 0 bits", Coded(124, 0, 5), kRefused + "PNG inside", kRefused + "PNG inside"},
        {"code 4 with 24 bits in a 40-byte header", Coded(40, 24, 4), jpeg, jpeg},
        {"code 4 with 24 bits in a 64-byte header", Coded(64, 24, 4), kRefused + "RLE24 compression",
         kRefused + "RLE24 compression"},
        {"code 3 with 1 bit in a 40-byte header", Coded(40, 1, 3),
         kRefused + "bit fields with 1 bit per pixel", kRefused + "bit fields with 1 bit per pixel"},
        {"code 3 with 1 bit in a 64-byte header", Coded(64, 1, 3), kRefused + "Huffman 1D compression",
         kRefused + "Huffman 1D compression"},
        {"code 3 with 1 bit in a 20-byte header", Coded(20, 1, 3), kRefused + "header of 20 bytes",
         kRefused + "Huffman 1D compression"},
        {"code 3 with 32 bits in a 64-byte header", Coded(64, 32, 3),
         kRefused + "Huffman 1D with 32 bits per pixel", kRefused + "Huffman 1D with 32 bits per pixel"},
        {"code 3 with 32 bits in a 56-byte header",
         BitFieldBmp(32, 1, {{1, 2, 3, 4}}, {0xFF, 0xFF00, 0xFF0000}),
         kRefused + "32 bits per pixel" + kLifted, ""},
        {"code 5 in a 64-byte header", Coded(64, 8, 5), kRefused + "compression 5",
         kRefused + "compression 5"},
        {"code 11", Coded(40, 8, 11), kRefused + "compression 11", kRefused + "compression 11"},
        // A compression that cannot hold the bit count, and RLE top-down.
        {"RLE8 with 4 bits", Coded(40, 4, 1), kRefused + "RLE8 with 4 bits per pixel",
         kRefused + "RLE8 with 4 bits per pixel"},
        {"RLE4 with 8 bits", Coded(40, 8, 2), kRefused + "RLE4 with 8 bits per pixel",
         kRefused + "RLE4 with 8 bits per pixel"},
        {"RLE4 with 24 bits", Coded(40, 24, 2), kRefused + "RLE4 with 24 bits per pixel",
         kRefused + "RLE4 with 24 bits per pixel"},
        {"bit fields with 4 bits", Coded(40, 4, 3), kRefused + "bit fields with 4 bits per pixel",
         kRefused + "bit fields with 4 bits per pixel"},
        {"bit fields with 24 bits", Coded(40, 24, 3), kRefused + "bit fields with 24 bits per pixel",
         kRefused + "bit fields with 24 bits per pixel"},
        {"RLE8, top-down", With(EightBits(), [](BmpRecipe& s) { s.compression = 1, s.height = -1; }),
         kRefused + "RLE8 with top-down rows", kRefused + "RLE8 with top-down rows"},
        {"RLE4, top-down",
         With(Paletted(4, 2, Grays(4), {{0x12}}), [](BmpRecipe& s) { s.compression = 2, s.height = -1; }),
         kRefused + "RLE4 with top-down rows", kRefused + "RLE4 with top-down rows"},
        {"2 bits", Coded(40, 2, 0), kRefused + "2 bits per pixel", kRefused + "2 bits per pixel"},
        {"a header of 13 bytes", EightBitsWith([](BmpRecipe& s) { s.headerSize = 13; }),
         kRefused + "header of 13 bytes", kRefused + "header of 13 bytes"},
        {"BM and the file ends", Cut(BuildBmp(EightBits()), 20),
         kRefused + "the file ends inside its headers", kRefused + "the file ends inside its headers"},
        // The signature: not asked of a file laid out as a bitmap, the reason for one that is not.
        {"a PNG file", png, "not a BMP file", "not a BMP file"},
        {"a text file",
         Text("Dear reader,\nthis is a letter, not a picture. It runs on long enough to fill every "
              "header a bitmap has.\n"),
         "not a BMP file", "not a BMP file"},
        {"an empty file", {}, "not a BMP file", "not a BMP file"},
        {"8 bits without the signature", Unsigned(BuildBmp(EightBits())), "", ""},
        {"32 bits without the signature", Unsigned(bitFields32), kRefused + "32 bits per pixel" + kLifted,
         ""},
        {"width 0 without the signature", Unsigned(EightBitsWith([](BmpRecipe& s) { s.width = 0; })),
         "not a BMP file", "not a BMP file"},
    };
}

std::string ReasonOf(const ConversionOutcome& outcome) {
    // Holds in both directions: a conversion must have no description, and a refusal must have
    // one. A mismatch is recorded and the text is still returned for the caller to compare.
    EXPECT_EQ(outcome.Converted(), DescribeFailure(outcome).empty());
    return DescribeFailure(outcome);
}

TEST(RefusalReasons, NameTheRealCauseInBothModes) {
    TempDir dir;
    for (const ReasonCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        const std::string input = dir.Write("in.bmp", c.file);
        const std::string output = dir.File("out.pgm");
        // Both modes judge the same bytes, so a difference in the reason comes from the mode
        // alone.
        for (const BitmapKinds kinds : {BitmapKinds::Default, BitmapKinds::All}) {
            const bool all = kinds == BitmapKinds::All;
            SCOPED_TRACE(all ? "all kinds" : "default kinds");
            const std::string& expected = all ? c.allKinds : c.byDefault;
            EXPECT_EQ(ReasonOf(ConvertFileTo(input.c_str(), output.c_str(), BinaryPgm, 128, kinds)),
                      expected);
            // A refusal must leave no output file behind, and a conversion must leave one.
            EXPECT_EQ(Exists(output), expected.empty());
            // Without this, the output of a conversion would still be there for the next check.
            // RLE8 by default, for one, follows a case that all kinds convert, and would find that
            // file where none is expected. After a refusal there is nothing to remove, and the
            // result is ignored.
            std::remove(output.c_str());
#ifndef _WIN32
            // A pipe cannot seek, so the reader gets each byte once and in order. The path is
            // quoted because popen hands the command to a shell. pclose, as the deleter, waits for
            // cat to end, and its status is not looked at.
            std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(
                popen(("cat " + ShellQuoted(input)).c_str(), "r"), pclose);
            // Opening with "wb" empties the file left by the round before. Since the test creates
            // it here itself, its existence says nothing about the conversion, and only the reason
            // is checked.
            UniqueFile piped(std::fopen(dir.File("piped.pgm").c_str(), "wb"));
            EXPECT_EQ(ReasonOf(ConvertStream(pipe.get(), piped.get(), BinaryPgm, 128, kinds)), expected)
                << "through a pipe";
#endif
        }
    }
}

}  // namespace
