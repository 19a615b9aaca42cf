#include "bitmap_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "temp_dir.h"

namespace {

constexpr RgbPixel kBlack{0, 0, 0};
constexpr RgbPixel kWhite{255, 255, 255};
constexpr RgbPixel kRed{255, 0, 0};
constexpr RgbPixel kGreen{0, 255, 0};
constexpr RgbPixel kBlue{0, 0, 255};

RgbImage Decode(const std::vector<std::uint8_t>& bytes) {
    TempDir dir;
    const std::string file = dir.Write("in.bmp", bytes);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.c_str(), "rb"), std::fclose);
    return ReadBitmap(stream.get());
}

// The decoded image as rows of pixels, top row first.
std::vector<std::vector<RgbPixel>> Rows(const RgbImage& image) {
    std::vector<std::vector<RgbPixel>> rows;
    for (int y = 0; y < image.height; ++y)
        rows.emplace_back(image.pixels.get() + y * image.width, image.pixels.get() + (y + 1) * image.width);
    return rows;
}

std::vector<RgbPixel> Grays(int count) {  // palette entries (i, i, i)
    std::vector<RgbPixel> palette;
    for (int i = 0; i < count; ++i)
        palette.push_back(RgbPixel{i, i, i});
    return palette;
}

BmpSpec Paletted(std::uint16_t bits, int width, std::vector<RgbPixel> palette,
                 std::vector<std::vector<std::uint8_t>> rows) {
    BmpSpec spec;
    spec.bits = bits;
    spec.width = width;
    spec.height = static_cast<std::int32_t>(rows.size());
    spec.palette = std::move(palette);
    spec.rows = std::move(rows);
    return spec;
}

struct DecodeCase {
    const char* what;
    BmpSpec spec;
    std::vector<std::vector<RgbPixel>> want;  // top row first
};

TEST(BitmapReader, DecodesEveryBitDepthWithItsRowLayout) {
    const RgbPixel g1{1, 1, 1}, g2{2, 2, 2}, g3{3, 3, 3}, g4{4, 4, 4}, g5{5, 5, 5};
    BmpSpec header124 = Paletted(8, 2, Grays(256), {{1, 2}});
    header124.headerSize = 124;
    BmpSpec fewColours = Paletted(8, 3, {kRed, kGreen, kBlue}, {{2, 1, 0}});
    fewColours.coloursUsed = 3;
    BmpSpec tooManyColours = Paletted(8, 1, Grays(256), {{255}});
    tooManyColours.coloursUsed = 300;  // more than 8 bits can index: the full 256 are there
    BmpSpec gap = Paletted(4, 1, Grays(16), {{0x50}});
    gap.gapBeforePixels = 9;
    BmpSpec bitCount280;
    bitCount280.bits = 280;  // only the low byte counts
    bitCount280.rows = {{0, 0, 255}};
    BmpSpec palette24 = bitCount280;
    palette24.bits = 24;
    palette24.palette = {kGreen, kGreen};  // a 24-bit file's palette is passed over
    palette24.coloursUsed = 2;

    const std::vector<DecodeCase> cases = {
        {"1 bit, width 10: two bytes a row, high bits first",
         Paletted(1, 10, {kBlack, kWhite}, {{0x80, 0x40}, {0x01, 0xC0}}),
         {{kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kWhite},
          {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kWhite, kWhite, kWhite}}},
        {"1 bit takes its colours from the palette, white first",
         Paletted(1, 3, {kWhite, kBlack}, {{0xA0}}),
         {{kBlack, kWhite, kBlack}}},
        {"1 bit, coloured palette", Paletted(1, 2, {kRed, kBlue}, {{0x40}}), {{kRed, kBlue}}},
        {"4 bit, width 3: high nibble first, the last low nibble dropped",
         Paletted(4, 3, Grays(16), {{0x12, 0x3F}}),
         {{g1, g2, g3}}},
        {"8 bit, width 5: rows of 8 bytes",
         Paletted(8, 5, Grays(256), {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}}),
         {{g1, g2, g3, g4, g5}, {g5, g4, g3, g2, g1}}},
        {"24 bit, width 1", BmpSpec{}, {{kBlack}}},
        {"information header of 124 bytes", header124, {{g1, g2}}},
        {"palette of 3 colours, rows right after it", fewColours, {{kBlue, kGreen, kRed}}},
        {"biClrUsed beyond 256 means 256", tooManyColours, {{RgbPixel{255, 255, 255}}}},
        {"bytes between the palette and bfOffBits are skipped", gap, {{g5}}},
        {"bit count 280 reads as 24", bitCount280, {{kRed}}},
        {"24 bit with a palette", palette24, {{kRed}}},
        {"index beyond the palette's entries is black",
         [] {
             BmpSpec s = Paletted(8, 2, {kRed, kGreen}, {{1, 7}});
             s.coloursUsed = 2;
             return s;
         }(),
         {{kGreen, kBlack}}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        BmpSpec spec = c.spec;
        if (spec.rows.empty()) spec.rows = {{0, 0, 0}};
        const RgbImage image = Decode(BuildBmp(spec));
        ASSERT_TRUE(image.pixels);
        EXPECT_EQ(image.width, spec.width);
        EXPECT_EQ(image.height, spec.height);
        EXPECT_EQ(Rows(image), c.want);
    }
}

TEST(BitmapReader, Reads24BitRowsPaddedToFourBytesBottomRowFirst) {
    for (int width = 1; width <= 5; ++width) {
        SCOPED_TRACE(width);
        std::vector<RgbPixel> top, bottom;
        for (int x = 0; x < width; ++x) {
            top.push_back(RgbPixel{x, 10 + x, 20 + x});
            bottom.push_back(RgbPixel{100 + x, 110 + x, 120 + x});
        }
        const std::vector<std::uint8_t> file = Build24BitBmp({top, bottom});
        const std::size_t rowSize = (3 * width + 3) / 4 * 4;
        ASSERT_EQ(file.size(), 54 + 2 * rowSize);
        EXPECT_EQ(file[54], 120);  // the first row in the file is the bottom one, blue first
        const RgbImage image = Decode(file);
        ASSERT_TRUE(image.pixels);
        EXPECT_EQ(Rows(image), (std::vector<std::vector<RgbPixel>>{top, bottom}));
    }
}

TEST(BitmapReader, IgnoresBytesAfterTheLastRow) {
    std::vector<std::uint8_t> file = Build24BitBmp({{kRed}});
    file.insert(file.end(), {1, 2, 3, 4, 5, 6, 7});
    const RgbImage image = Decode(file);
    ASSERT_TRUE(image.pixels);
    EXPECT_EQ(Rows(image), (std::vector<std::vector<RgbPixel>>{{kRed}}));
}

TEST(BitmapReader, FileCutInsideTheRowsKeepsItsSizeWithMissingPixelsBlack) {
    const RgbPixel a{10, 20, 30}, b{40, 50, 60}, c{70, 80, 90}, d{1, 2, 3};
    const std::vector<std::uint8_t> whole = Build24BitBmp({{a, b}, {c, d}});  // rows of 8 bytes
    struct Cut {
        std::size_t bytes;
        std::vector<std::vector<RgbPixel>> want;
    };
    const Cut cuts[] = {
        {54 + 1, {{kBlack, kBlack}, {kBlack, kBlack}}},  // one byte of a pixel: black as a whole
        {54 + 5, {{kBlack, kBlack}, {c, kBlack}}},       // the second pixel cut inside its bytes
        {54 + 6, {{kBlack, kBlack}, {c, d}}},            // cut in the padding
        {54 + 8 + 3, {{a, kBlack}, {c, d}}},             // cut inside the top row
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.bytes);
        const RgbImage image = Decode(std::vector<std::uint8_t>(whole.begin(), whole.begin() + cut.bytes));
        ASSERT_TRUE(image.pixels);
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(Rows(image), cut.want);
    }
    // A paletted file cut inside a row, too.
    std::vector<std::uint8_t> paletted = BuildBmp(Paletted(8, 3, Grays(256), {{1, 2, 3}}));
    paletted.resize(paletted.size() - 3);
    const RgbImage image = Decode(paletted);
    ASSERT_TRUE(image.pixels);
    EXPECT_EQ(Rows(image), (std::vector<std::vector<RgbPixel>>{{RgbPixel{1, 1, 1}, kBlack, kBlack}}));
}

TEST(BitmapReader, RefusesWhatItCannotRead) {
    auto with = [](auto change) {
        BmpSpec spec = Paletted(8, 2, Grays(256), {{1, 2}});
        change(spec);
        return BuildBmp(spec);
    };
    auto cut = [](std::vector<std::uint8_t> bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    const std::vector<std::uint8_t> good = with([](BmpSpec&) {});  // palette ends at 1078
    struct Refusal {
        const char* what;
        std::vector<std::uint8_t> file;
    };
    const std::vector<Refusal> refusals = {
        {"an empty file", {}},
        {"28 bytes", cut(good, 28)},
        {"the file ends inside the information header", cut(good, 50)},
        {"the file ends inside the palette", cut(good, 600)},
        {"the file ends exactly at bfOffBits", cut(good, 1078)},
        {"OS/2 header of 12 bytes", with([](BmpSpec& s) { s.headerSize = 12; })},
        {"header of 39 bytes", with([](BmpSpec& s) { s.headerSize = 39; })},
        {"2 bits per pixel", with([](BmpSpec& s) { s.bits = 2; })},
        {"16 bits per pixel", with([](BmpSpec& s) { s.bits = 16; })},
        {"32 bits per pixel", with([](BmpSpec& s) { s.bits = 32; })},
        {"RLE8", with([](BmpSpec& s) { s.compression = 1; })},
        {"bit fields", with([](BmpSpec& s) { s.compression = 3; })},
        {"width 0", with([](BmpSpec& s) { s.width = 0; })},
        {"negative width", with([](BmpSpec& s) { s.width = -2; })},
        {"height 0", with([](BmpSpec& s) { s.height = 0; })},
        {"top-down (negative height)", with([](BmpSpec& s) { s.height = -1; })},
        {"bfOffBits inside the palette", with([](BmpSpec& s) { s.pixelOffset = 1077; })},
        {"24 bit, bfOffBits inside the information header",
         [] {
             BmpSpec s;
             s.pixelOffset = 53;
             return BuildBmp(s);
         }()},
        {"a buffer beyond 2^32 - 1 bytes", with([](BmpSpec& s) {
             s.width = 65536;
             s.height = 5462;  // 65536 * 5462 * 12 bytes = 2^32 + 524288
         })},
        {"width times height beyond any memory", with([](BmpSpec& s) {
             s.width = 0x7FFFFFFF;
             s.height = 0x7FFFFFFF;
         })},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        const RgbImage image = Decode(r.file);
        EXPECT_FALSE(image.pixels);
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
    }
}

TEST(PixelBuffer, RefusesBuffersBeyondTheLimitOfThe32BitProgram) {
    EXPECT_FALSE(AllocatePixels(65536, 5462));
    EXPECT_FALSE(AllocatePixels(0x7FFFFFFF, 0x7FFFFFFF));
    EXPECT_FALSE(AllocatePixels(0, 5));
    EXPECT_FALSE(AllocatePixels(5, -1));
    const PixelBuffer small = AllocatePixels(3, 2);
    ASSERT_TRUE(small);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(small[i] == kBlack);
}

#ifndef _WIN32
TEST(BitmapReader, AReadErrorIsARefusal) {
    TempDir dir;  // reading a folder opened as a file fails with an error, not an end of file
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(dir.Path().c_str(), "rb"), std::fclose);
    ASSERT_TRUE(stream);
    EXPECT_FALSE(ReadBitmap(stream.get()).pixels);
}
#endif

}  // namespace
