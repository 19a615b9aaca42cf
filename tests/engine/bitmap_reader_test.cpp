#include "rastrel/bitmap_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bitmap_fixtures.h"
#include "rastrel/unique_file.h"
#include "temp_dir.h"

namespace {

using namespace fixtures;

RgbImage Decode(const std::vector<std::uint8_t>& bytes) {
    TempDir dir;
    const std::string file = dir.Write("in.bmp", bytes);
    UniqueFile stream(std::fopen(file.c_str(), "rb"));
    return ReadBitmap(stream.get());
}

// The decoded image as rows of pixels, top row first.
std::vector<std::vector<RgbPixel>> Rows(const RgbImage& image) {
    std::vector<std::vector<RgbPixel>> rows;
    for (int y = 0; y < image.height; ++y)
        rows.emplace_back(image.pixels.get() + y * image.width, image.pixels.get() + (y + 1) * image.width);
    return rows;
}

TEST(BitmapReader, DecodesEveryBitDepthWithItsRowLayout) {
    for (const DecodeCase& c : DecodeCases()) {
        SCOPED_TRACE(c.what);
        const BmpRecipe& recipe = c.recipe;
        const RgbImage image = Decode(BuildBmp(recipe));
        ASSERT_TRUE(image.pixels);
        EXPECT_EQ(image.width, recipe.width);
        EXPECT_EQ(image.height, recipe.height);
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
    const std::vector<std::uint8_t> whole = CutSource();
    for (const Cut& cut : Cuts()) {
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
    for (const Refusal& r : Refusals()) {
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
    UniqueFile stream(std::fopen(dir.Path().c_str(), "rb"));
    ASSERT_TRUE(stream);
    EXPECT_FALSE(ReadBitmap(stream.get()).pixels);
}
#endif

}  // namespace
