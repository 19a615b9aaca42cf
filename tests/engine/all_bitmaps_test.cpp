// The kinds of bitmap only BitmapKinds::All reads: small files worked out by hand from the rules
// (fields scaled as round(v x 255 / max), RLE pixels the codes never set in palette colour 0,
// pixels after cut codes black), each converted streamed, through the whole-picture reader and,
// natively, from a pipe; what stays refused, and what the default kinds say about each.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "all_kinds_fixtures.h"
#include "bitmap_fixtures.h"
#include "bitmap_layout.h"
#include "rastrel/bitmap_reader.h"
#include "rastrel/convert_file.h"
#include "rastrel/unique_file.h"
#include "shell_quote.h"
#include "temp_dir.h"

namespace {

using namespace fixtures;

// None of the channels is 0, so a pixel the RLE codes skipped, which takes this colour, can't be
// mistaken for a black one left where the codes broke off. Many RLE cases turn on that difference.
constexpr RgbPixel kColour0{10, 20, 30};

// One file with everything its conversion must give. The same expectation serves the streamed
// conversion, the whole-picture reader and the pipe, so all three have to agree with it and not
// just with each other.
struct KindCase {
    const char* what;
    std::vector<std::uint8_t> file;
    std::vector<std::vector<RgbPixel>> expected;  // top row first
    // Counts complete rows, not rows with some pixels set: a bottom row broken off after one blue
    // pixel counts as 0. Rows left in colour 0 by a proper end of bitmap do count, so a 2 x 2
    // picture that ends after one pixel still has 2.
    std::int32_t rowsSupplied;
};

// Packs 16-bit pixels as the file holds them, low byte first: 0x7C00 becomes 00 7C.
std::vector<std::uint8_t> Le16(std::initializer_list<std::uint16_t> values) {
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t v : values)
        PutLe(bytes, v, 2);
    return bytes;
}

// The same for 32-bit pixels, so a case can state a pixel as one number whose bits line up with
// its masks.
std::vector<std::uint8_t> Le32(std::initializer_list<std::uint32_t> values) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t v : values)
        PutLe(bytes, v, 4);
    return bytes;
}

// Within a file's pixel data the bottom row comes first unless the height is negative, while the
// expected rows are listed top first. RLE codes therefore fill the last expected row first, and
// each end of line moves one row up the list.
std::vector<KindCase> KindCases() {
    // In the RLE cases the index bytes read as 0 unset colour, 1 red, 2 green, 3 blue. The code
    // pair 2, 1 is thus two red pixels, and in RLE4 the pair 5, 0x12 is red, green, red, green,
    // red.
    const std::vector<RgbPixel> palette = {kColour0, kRed, kGreen, kBlue};
    BmpRecipe topDown24;
    // With a negative height the first row in the file is the top one. Its bytes 4, 5, 6 are blue,
    // green, red, so the top pixel is expected as {6, 5, 4}.
    topDown24.height = -2;
    topDown24.rows = {{1, 2, 3}, {4, 5, 6}};  // written in this order from the end: {4, 5, 6} first
    BmpRecipe topDown16;
    topDown16.bits = 16;
    topDown16.width = 2;
    topDown16.height = -2;
    // The second entry is written first and so becomes the top row: 0x7C00 fills the five red bits
    // and 0x03E0 the five green ones. The bottom row is 0x001F, all blue, and 0, black.
    topDown16.rows = {Le16({0x001F, 0}), Le16({0x7C00, 0x03E0})};
    std::vector<RgbPixel> full = Grays(256);  // a header without biClrUsed has every entry
    // The two entries the pixels use get distinct colours, so a palette read from the wrong place
    // shows. Looking for it after 40 header bytes instead of 16 would be off by 24 bytes, six
    // entries.
    full[0] = kRed;
    full[1] = kGreen;
    BmpRecipe os2v2 = Paletted(8, 2, full, {{0, 1}});
    os2v2.headerSize = 16;  // the fields up to biBitCount; the palette right after
    // Absolute runs are padded to an even number of bytes. Three RLE8 indices need one padding
    // byte, but three RLE4 indices fill 0x31 and 0x20, already two bytes; the last half byte is
    // not a pixel. In the case with codes after the top row's end of line, the ignored ones
    // include a delta of 5, 5, far outside the 2 x 2 picture: obeying it would turn a complete
    // picture into a broken one.
    return {
        {"16 bits, 5-5-5 without bit fields; the top bit is unused",
         [] {
             BmpRecipe s;
             s.bits = 16;
             s.width = 4;
             // 0x7FFF has 31 in all three fields, which scales to 255 each. 0x8000 sets the unused
             // bit alone, so it must come out black.
             s.rows = {Le16({0x7FFF, 0x0001, 0x7C00, 0x8000})};
             return BuildBmp(s);
         }(),
         {{kWhite, {0, 0, 8}, kRed, kBlack}},  // 1 x 255 / 31 = 8.2
         1},
        {"16 bits, 5-6-5 bit fields after a 40-byte header",
         BitFieldBmp(16, 3, {Le16({0x07E0, 0x0020, 0xF800})}, {0xF800, 0x07E0, 0x001F}, true),
         {{kGreen, {0, 4, 0}, kRed}},  // 1 x 255 / 63 = 4.05
         1},
        {"32 bits without bit fields: blue, green, red, unused",
         [] {
             BmpRecipe s;
             s.bits = 32;
             // The 99 must leave no trace in the expected pixel {3, 2, 1}.
             s.rows = {{1, 2, 3, 99}};
             return BuildBmp(s);
         }(),
         {{{3, 2, 1}}},
         1},
        {"32 bits, 10-10-10 fields and alpha (code 6), the masks after a 40-byte header",
         BitFieldBmp(32, 1, {Le32({0xC0000000u | 512u << 20 | 1023u << 10 | 1u})},
                     {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, true, 6),
         {{{128, 255, 0}}},  // 512 x 255 / 1023 = 127.6, 1 x 255 / 1023 = 0.25
         1},
        {"32 bits, a 1-bit field and a 20-bit one in a 56-byte header",
         BitFieldBmp(32, 2, {Le32({1u << 31 | 0xFFFFFu << 8 | 3u, 0x80000u << 8})},
                     {0x80000000u, 0x0FFFFF00u, 0x000000FFu, 0}),
         {{{255, 255, 3}, {0, 128, 0}}},  // 0x80000 x 255 / 0xFFFFF = 127.5001
         1},
        {"24 bits, top-down", BuildBmp(topDown24), {{{6, 5, 4}}, {{3, 2, 1}}}, 2},
        {"16 bits, top-down", BuildBmp(topDown16), {{kRed, kGreen}, {kBlue, kBlack}}, 2},
        {"RLE8: runs, a delta over a row, an absolute run, pixels never set",
         RleBmp(8, 4, 3, palette,
                {2, 1,              // two red pixels from the bottom left
                 0, 2, 1, 1,        // right 1 and up 1: to x 3 of the middle row
                 1, 2,              // one green
                 0, 0,              // end of line: the top row
                 0, 3, 3, 2, 1, 0,  // blue, green, red, padded
                 0, 1}),
         {{kBlue, kGreen, kRed, kColour0},
          {kColour0, kColour0, kColour0, kGreen},
          {kRed, kRed, kColour0, kColour0}},
         3},
        {"RLE4: a run's two indices take turns; an absolute run of an odd count",
         RleBmp(4, 5, 2, palette, {5, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 1}),
         {{kBlue, kRed, kGreen, kColour0, kColour0}, {kRed, kGreen, kRed, kGreen, kRed}},
         2},
        {"RLE8 whose codes end early: the rest is black",
         RleBmp(8, 3, 2, palette, {3, 1, 0, 0, 1, 2}),
         {{kGreen, kBlack, kBlack}, {kRed, kRed, kRed}},
         1},
        {"RLE8 with a run beyond the row's end: kept to the end, then black",
         RleBmp(8, 2, 2, palette, {5, 1, 0, 0, 1, 2, 0, 1}),
         {{kBlack, kBlack}, {kRed, kRed}},
         1},
        {"RLE8 with a delta beyond the top: black from there",
         RleBmp(8, 2, 2, palette, {1, 3, 0, 2, 0, 2, 1, 1, 0, 1}),
         {{kBlack, kBlack}, {kBlue, kBlack}},
         0},
        // The last places the codes may move to, each in the picture: a delta to the row's end,
        // a delta to column 0 of the row above the top and an end of line from the top row
        // (both end the codes as an end of bitmap would), and one column beyond, which is not.
        {"RLE8 with a delta to the row's end, then on",
         RleBmp(8, 2, 2, palette, {1, 1, 0, 2, 1, 0, 0, 0, 2, 2, 0, 1}),
         {{kGreen, kGreen}, {kRed, kColour0}},
         2},
        {"RLE8 with a delta one column beyond the row's end: black from there",
         RleBmp(8, 2, 1, palette, {1, 1, 0, 2, 2, 0, 0, 1}),
         {{kRed, kBlack}},
         0},
        {"RLE8 with a delta to column 0 of the row above the top: the rest keeps colour 0",
         RleBmp(8, 2, 2, palette, {1, 1, 0, 0, 0, 2, 0, 1, 0, 1}),
         {{kColour0, kColour0}, {kRed, kColour0}},
         2},
        {"RLE8 1 x 1 with a delta to the row above the top, then its end of bitmap",
         RleBmp(8, 1, 1, palette, {0, 2, 0, 1, 0, 1}),
         {{kColour0}},
         1},
        {"RLE8 with an end of line from the top row: the codes after it are ignored",
         RleBmp(8, 2, 2, palette, {0, 0, 1, 3, 0, 0, 2, 1, 0, 2, 5, 5}),
         {{kBlue, kColour0}, {kColour0, kColour0}},
         2},
        {"RLE8 ending its bitmap early: the rest keeps colour 0",
         RleBmp(8, 2, 2, palette, {1, 1, 0, 1}),
         {{kColour0, kColour0}, {kRed, kColour0}},
         2},
        {"OS/2 1.x: 16-bit sizes and a palette of 3-byte entries",
         Os2CoreBmp(8, 2, {kRed, kGreen}, {{1, 0}}),
         {{kGreen, kRed}},
         1},
        {"OS/2 2.x header of 16 bytes", BuildBmp(os2v2), {{kRed, kGreen}}, 1},
    };
}

// Builds the whole expected output, header included, so that one comparison also checks width,
// height and length. Needs at least one row, as the width is taken from the first. Four pixels in
// one row give the 11 bytes "P6", "4 1", "255" with their line ends, then 12 bytes of colour.
std::vector<std::uint8_t> P6Of(const std::vector<std::vector<RgbPixel>>& rows) {
    const std::string header =
        "P6\n" + std::to_string(rows.front().size()) + " " + std::to_string(rows.size()) + "\n255\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    // Rows follow each other without padding, unlike the rows of a bitmap file.
    for (const auto& row : rows) {
        for (const RgbPixel& p : row)
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(p.red), static_cast<std::uint8_t>(p.green),
                                       static_cast<std::uint8_t>(p.blue)});
    }
    return bytes;
}

TEST(AllBitmaps, DecodeEachKindAsWorkedOutByHand) {
    for (const KindCase& c : KindCases()) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string input = dir.Write("in.bmp", c.file);
        const std::string output = dir.File("out.ppm");
        const ConversionOutcome outcome =
            ConvertFileTo(input.c_str(), output.c_str(), BinaryPpm, 128, BitmapKinds::All);
        // Stops the whole test, later cases included, since the checks below need a finished
        // output.
        ASSERT_TRUE(outcome.Converted()) << DescribeFailure(outcome);
        EXPECT_EQ(outcome.rowsSupplied, c.rowsSupplied);
        // The outcome gives the height as a count of rows: 2 for the top-down files whose header
        // says -2.
        EXPECT_EQ(outcome.height, static_cast<std::int32_t>(c.expected.size()));
        EXPECT_EQ(ReadBytes(output), P6Of(c.expected));

        UniqueFile stream(std::fopen(input.c_str(), "rb"));
        const RgbImage whole = ReadBitmap(stream.get(), BitmapKinds::All);
        // A refused file gives an image without pixels, which the loop below would index.
        ASSERT_TRUE(whole.pixels);
        // Pixels lie row after row from the top left: in the 4 x 3 RLE8 case the green pixel at x
        // 3 of the middle row is index 1 x 4 + 3 = 7.
        for (std::size_t y = 0; y < c.expected.size(); ++y) {
            for (std::size_t x = 0; x < c.expected[y].size(); ++x)
                EXPECT_EQ(whole.pixels[y * c.expected[y].size() + x], c.expected[y][x]) << x << ", " << y;
        }
#ifndef _WIN32
        // A pipe can't seek, so this run shows that the kind can be read strictly forwards. A
        // stream from popen must be closed with pclose, which also waits for the child, hence the
        // deleter of its own.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(
            popen(("cat " + ShellQuoted(input)).c_str(), "r"), pclose);
        const std::string piped = dir.File("piped.ppm");
        UniqueFile out(std::fopen(piped.c_str(), "wb"));
        const ConversionOutcome throughPipe =
            ConvertStream(pipe.get(), out.get(), BinaryPpm, 128, BitmapKinds::All);
        // Closes the file so that buffered bytes reach it; the comparison below opens it again by
        // its path and could otherwise find it short.
        out.reset();
        EXPECT_EQ(throughPipe.rowsSupplied, c.rowsSupplied);
        EXPECT_EQ(ReadBytes(piped), P6Of(c.expected));
#endif
        // The window's kinds refuse every one of them, and say that --all-bitmaps reads it.
        const ConversionOutcome byDefault = ConvertFileTo(input.c_str(), output.c_str(), BinaryPpm, 128);
        // The default conversion was given the same output path, so it has to run after the first
        // output has been compared.
        EXPECT_FALSE(byDefault.Converted());
        EXPECT_TRUE(byDefault.allBitmapsReadsIt);
    }
}

struct Refused {
    const char* what;
    std::vector<std::uint8_t> file;
    // The exact reason is compared, so a file refused for some other cause fails the test.
    ConversionFailure reason;
};

std::vector<Refused> RefusedByAllKinds() {
    // Applies one change to a plain 8-bit picture of 2 x 1. Its palette and row stay as they are
    // even when the change sets another bit count, so this suits only refusals that the header
    // fields alone decide.
    auto with = [](auto change) {
        BmpRecipe recipe = Paletted(8, 2, Grays(4), {{1, 2}});
        change(recipe);
        return BuildBmp(recipe);
    };
    const std::vector<std::vector<std::uint8_t>> row16 = {Le16({1})};
    std::vector<std::uint8_t> cutMasks = BitFieldBmp(16, 1, row16, {0xF800, 0x07E0, 0x001F}, true);
    // The headers take 14 + 40 = 54 bytes and the three masks the next 12. Cutting at 60 keeps the
    // red mask and half of the green one.
    cutMasks.resize(60);
    std::vector<std::uint8_t> cutOs2 = Os2CoreBmp(8, 1, Grays(256), {{1}});
    // The headers take 14 + 12 = 26 bytes, then come entries of 3 bytes: 100 of the 256 remain, so
    // the cut falls between two entries.
    cutOs2.resize(26 + 3 * 100);
    std::vector<std::uint8_t> offsetInMasks = BitFieldBmp(16, 1, row16, {0xF800, 0x07E0, 0x001F}, true);
    // Byte 10 of the file holds bfOffBits. The masks fill bytes 54 to 65, so 60 points into them
    // although the file itself is complete.
    PutLeAt(offsetInMasks, 10, 60);
    // Masks are given as red, green, blue, alpha. 0xF800 and 0x0FE0 overlap in bit 11 alone, and
    // alpha 0x01800000 shares only bit 23 with red, so a single common bit must be enough to
    // refuse. The meaning of codes 3 and 4 depends on header size and bit count together, which is
    // why the same code appears with different reasons. The height INT32_MIN has no positive
    // counterpart in 32 bits, so its row count of 2^31 needs a wider type.
    return {
        {"overlapping masks", BitFieldBmp(16, 1, row16, {0xF800, 0x0FE0, 0x001F}),
         ConversionFailure::BadColourMasks},
        {"a mask with a gap", BitFieldBmp(16, 1, row16, {0xF0F0, 0x0700, 0x000F}),
         ConversionFailure::BadColourMasks},
        {"a mask of all 32 bits, the others empty", BitFieldBmp(32, 1, {Le32({1})}, {0xFFFFFFFF, 0, 0}),
         ConversionFailure::BadColourMasks},
        {"an empty mask", BitFieldBmp(16, 1, row16, {0xFF00, 0x00FF, 0}), ConversionFailure::BadColourMasks},
        {"a mask beyond 16 bits", BitFieldBmp(16, 1, row16, {0x1F0000, 0x07E0, 0x001F}),
         ConversionFailure::BadColourMasks},
        {"alpha sharing red's bits", BitFieldBmp(32, 1, {Le32({1})}, {0xFF0000, 0xFF00, 0xFF, 0x01800000}),
         ConversionFailure::BadColourMasks},
        {"the file ends inside the masks", cutMasks, ConversionFailure::EndsInsideHeaders},
        {"bfOffBits inside the masks", offsetInMasks, ConversionFailure::PixelsInsideHeaders},
        {"OS/2 1.x cut inside its palette", cutOs2, ConversionFailure::EndsInsidePalette},
        {"Huffman 1D (1 bit, code 3 in an OS/2 2.x header)",
         with([](BmpRecipe& s) { s.headerSize = 64, s.bits = 1, s.compression = 3; }),
         ConversionFailure::HuffmanCompression},
        {"RLE24 (24 bits, code 4 in an OS/2 2.x header)",
         with([](BmpRecipe& s) { s.headerSize = 64, s.bits = 24, s.compression = 4; }),
         ConversionFailure::Rle24Compression},
        {"code 3 in an OS/2 2.x header, though 16 bits would suit bit fields",
         with([](BmpRecipe& s) { s.headerSize = 64, s.bits = 16, s.compression = 3; }),
         ConversionFailure::CompressionUnfit},
        {"code 4 with 24 bits in a Windows header: JPEG",
         with([](BmpRecipe& s) { s.bits = 24, s.compression = 4; }), ConversionFailure::Compressed},
        {"JPEG inside", with([](BmpRecipe& s) { s.bits = 0, s.compression = 4; }),
         ConversionFailure::Compressed},
        {"PNG inside", with([](BmpRecipe& s) { s.bits = 0, s.compression = 5; }),
         ConversionFailure::Compressed},
        {"2 bits per pixel", with([](BmpRecipe& s) { s.bits = 2; }), ConversionFailure::UnsupportedBitCount},
        {"64 bits per pixel", with([](BmpRecipe& s) { s.bits = 64; }),
         ConversionFailure::UnsupportedBitCount},
        {"RLE8 top-down", with([](BmpRecipe& s) { s.compression = 1, s.height = -1; }),
         ConversionFailure::RunLengthTopDown},
        {"RLE8 codes in a 4-bit file", with([](BmpRecipe& s) { s.bits = 4, s.compression = 1; }),
         ConversionFailure::CompressionUnfit},
        {"bit fields in a 24-bit file", with([](BmpRecipe& s) { s.bits = 24, s.compression = 3; }),
         ConversionFailure::CompressionUnfit},
        {"a header of 13 bytes", with([](BmpRecipe& s) { s.headerSize = 13; }),
         ConversionFailure::UnsupportedHeader},
        {"a top-down picture too big", with([](BmpRecipe& s) { s.width = 2, s.height = INT32_MIN; }),
         ConversionFailure::PictureTooBig},
    };
}

TEST(AllBitmaps, RefuseWhatNoKindReadsWithItsReason) {
    TempDir dir;
    for (const Refused& r : RefusedByAllKinds()) {
        SCOPED_TRACE(r.what);
        const std::string input = dir.Write("in.bmp", r.file);
        const std::string output = dir.File("out.pgm");
        const ConversionOutcome outcome =
            ConvertFileTo(input.c_str(), output.c_str(), BinaryPgm, 128, BitmapKinds::All);
        // Does not stop the loop, so one wrong reason still lets the remaining files be tried.
        EXPECT_EQ(outcome.failure, r.reason) << DescribeFailure(outcome);
        EXPECT_FALSE(Exists(output));
        // Nor does the default's refusal point to --all-bitmaps.
        EXPECT_FALSE(ConvertFileTo(input.c_str(), output.c_str(), BinaryPgm, 128).allBitmapsReadsIt);
    }
    // The default kinds' own refusals and everything they read stay as they were under all kinds.
    for (const Refusal& r : Refusals()) {
        SCOPED_TRACE(r.what);
        const std::string input = dir.Write("in.bmp", r.file);
        const ConversionOutcome outcome =
            ConvertFileTo(input.c_str(), dir.File("out.pgm").c_str(), BinaryPgm, 128, BitmapKinds::All);
        if (r.reason == ConversionFailure::UnsupportedBitCount || r.reason == ConversionFailure::Compressed ||
            r.reason == ConversionFailure::TopDown || r.reason == ConversionFailure::UnsupportedHeader)
            continue;  // kinds All reads some of these; the cases above show which
        // For the other reasons, accepting more kinds must not change which problem is reported.
        EXPECT_EQ(outcome.failure, r.reason);
    }
}

}  // namespace
