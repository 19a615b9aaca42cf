// Bitmaps for the companion's tests, each named after what it shows, and the bytes the engine
// makes of them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "rastrel/convert_file.h"
#include "rastrel/output_path.h"
#include "temp_dir.h"

// A 3 x 2 picture of distinct colours, some gray levels on either side of 128.
inline std::vector<std::uint8_t> ColourPicture() {
    return Build24BitBmp(
        {{{0, 0, 0}, {127, 127, 127}, {255, 0, 0}}, {{0, 255, 0}, {0, 0, 255}, {200, 100, 50}}});
}

// A bitmap of 16000 x 16000 pixels that is all hole but for its headers (768 MB of black on
// disk that takes no room): converting it takes long enough for a run to be stopped in the middle.
inline std::string BigSparseBitmap(const TempDir& folder, const std::string& name) {
    BmpRecipe recipe;
    recipe.width = 16000;
    recipe.height = 16000;
    const std::string path = folder.Write(name, BuildBmp(recipe));
    std::filesystem::resize_file(path, 54 + 3ull * 16000 * 16000);
    return path;
}

// A 2 x 3 picture whose file holds only its bottom row.
inline std::vector<std::uint8_t> EndsAfterOneOfThreeRows() {
    BmpRecipe recipe;
    recipe.width = 2;
    recipe.height = 3;
    recipe.rows = {{0xFF, 0xFF, 0xFF, 0x80, 0x80, 0x80}};
    return BuildBmp(recipe);
}

inline std::vector<std::uint8_t> Rle8Compressed() {
    BmpRecipe recipe;
    recipe.bits = 8;
    recipe.compression = 1;
    recipe.palette = {{0, 0, 0}, {255, 255, 255}};
    recipe.coloursUsed = 2;
    recipe.rows = {{0x01, 0x01, 0x00, 0x01}};  // one run of one pixel, then the end of the picture
    return BuildBmp(recipe);
}

inline std::vector<std::uint8_t> ThirtyTwoBits() {
    BmpRecipe recipe;
    recipe.bits = 32;
    recipe.rows = {{1, 2, 3, 0}};
    return BuildBmp(recipe);
}

// A bitmap long enough for any header whose biSize says 12, as in an OS/2 bitmap.
inline std::vector<std::uint8_t> TwelveByteHeader() {
    std::vector<std::uint8_t> file = ColourPicture();
    file[14] = 12;
    return file;
}

inline std::vector<std::uint8_t> TopDownRows() {
    BmpRecipe recipe;
    recipe.height = -1;
    recipe.rows = {{1, 2, 3}};
    return BuildBmp(recipe);
}

inline std::vector<std::uint8_t> ZeroWidth() {
    BmpRecipe recipe;
    recipe.width = 0;
    recipe.rows = {{}};
    return BuildBmp(recipe);
}

// What the engine's ConvertFile, which the window uses, writes for bitmap: the bytes the
// companion must write too, whichever way it is asked.
inline std::vector<std::uint8_t> EngineOutput(const std::vector<std::uint8_t>& bitmap, int format,
                                              int threshold) {
    TempDir scratch;
    const std::string input = scratch.Write("picture.bmp", bitmap);
    if (ConvertFile(input.c_str(), format, threshold) != 1) return {};
    return ReadBytes(OutputPathFor(input.c_str(), format));
}
