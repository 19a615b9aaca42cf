// Writes the fuzzers' starting corpus into a folder: small bitmaps of every bit depth, row
// width class (padding 0 to 3 bytes, partly used last bytes), header size, palette size and
// pixel offset the reader honours, some cut short, and a few that it must refuse; and the kinds
// only --all-bitmaps reads: 16 and 32 bits with and without bit fields, top-down rows, RLE8 and
// RLE4 codes of every sort, OS/2 headers. Together with
// the public test suite they start the fuzzers on every path of the reader.
// Pictures whose outputs run past the writers' buffer go to BIG_FOLDER: too slow to fuzz (every
// execution takes milliseconds), they are converted once per run instead, in every format.
//   make_seeds FOLDER BIG_FOLDER
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "all_kinds_fixtures.h"
#include "bmp_builder.h"

namespace {

int written = 0;

void Save(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(folder + "/" + name + ".bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ++written;
}

// Row bytes that vary from pixel to pixel and from row to row.
std::vector<std::vector<std::uint8_t>> Rows(int bits, int width, int height) {
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits + 7) / 8;
    std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (std::size_t j = 0; j < rowBytes; ++j)
            rows[y].push_back(static_cast<std::uint8_t>(37 * j + 91 * y + 5));
    return rows;
}

std::vector<RgbPixel> Palette(int entries) {
    std::vector<RgbPixel> palette;
    for (int i = 0; i < entries; ++i)
        palette.push_back(RgbPixel{(i * 53) & 255, (i * 97) & 255, (255 - i) & 255});
    return palette;
}

BmpRecipe Recipe(int bits, int width, int height) {
    BmpRecipe recipe;
    recipe.bits = static_cast<std::uint16_t>(bits);
    recipe.width = width;
    recipe.height = height;
    if (bits != 24) recipe.palette = Palette(1 << bits);
    recipe.rows = Rows(bits, width, height);
    return recipe;
}

std::string Name(int bits, int width, int height, const char* what) {
    return "b" + std::to_string(bits) + "-" + std::to_string(width) + "x" + std::to_string(height) + "-" +
           what;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: make_seeds FOLDER BIG_FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1], bigFolder = argv[2];
    for (int bits : {1, 4, 8, 24}) {
        for (int width : {1, 2, 3, 4, 5, 7, 8, 9, 17, 31, 32, 33}) {
            for (int height : {1, 2, 3})
                Save(folder, Name(bits, width, height, "plain"), BuildBmp(Recipe(bits, width, height)));
        }
        const BmpRecipe base = Recipe(bits, 6, 3);
        for (std::uint32_t headerSize : {40u, 52u, 56u, 64u, 108u, 124u}) {
            BmpRecipe recipe = base;
            recipe.headerSize = headerSize;
            Save(folder, Name(bits, 6, 3, ("header" + std::to_string(headerSize)).c_str()), BuildBmp(recipe));
        }
        BmpRecipe gap = base;
        gap.gapBeforePixels = 7;
        Save(folder, Name(bits, 6, 3, "gap"), BuildBmp(gap));
        BmpRecipe early = base;  // rows said to start inside the palette (or the header)
        early.pixelOffset = 14 + 40 + 4 * static_cast<std::int64_t>(base.palette.size()) - 2;
        Save(folder, Name(bits, 6, 3, "offset-inside"), BuildBmp(early));
        BmpRecipe rle = base;
        rle.compression = bits == 4 ? 2 : 1;
        Save(folder, Name(bits, 6, 3, "compressed"), BuildBmp(rle));
        BmpRecipe topDown = base;
        topDown.height = -3;
        Save(folder, Name(bits, 6, 3, "top-down"), BuildBmp(topDown));
        if (bits != 24) {
            for (std::uint32_t used : {1u, 2u, 3u, 1u << bits, (1u << bits) + 1}) {
                BmpRecipe recipe = base;
                recipe.coloursUsed = used;
                recipe.palette = Palette(static_cast<int>(used <= (1u << bits) ? used : 1u << bits));
                Save(folder, Name(bits, 6, 3, ("colours" + std::to_string(used)).c_str()), BuildBmp(recipe));
            }
        }
        const std::vector<std::uint8_t> whole = BuildBmp(Recipe(bits, 9, 4));
        for (std::size_t cut : {29u, 40u, 53u, 54u, 60u, 70u, 200u, 1078u, 1090u}) {
            if (cut >= whole.size()) continue;
            Save(folder, Name(bits, 9, 4, ("cut" + std::to_string(cut)).c_str()),
                 std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        }
        BmpRecipe huge = base;  // a tiny file that claims a big picture
        huge.width = 16384;
        huge.height = 16384;
        Save(folder, Name(bits, 16384, 16384, "claimed"), BuildBmp(huge));
    }
    // Pictures whose outputs run past the writers' buffer (hundreds of KiB) in as few input bytes
    // as possible: light colours, so that every text value takes three digits.
    for (const auto& [bits, side] : {std::pair{1, 512}, std::pair{4, 360}, std::pair{8, 255}}) {
        BmpRecipe big = Recipe(bits, side, side);
        big.palette.assign(std::size_t{1} << bits, RgbPixel{255, 254, 253});
        big.palette[0] = RgbPixel{128, 200, 100};
        for (auto& row : big.rows)
            for (auto& byte : row)
                byte = byte % 7 == 0 ? 0 : 0xFF;
        // The conversion fuzzer takes the format from the first byte (the unread signature):
        // 'A' to 'F' give 1 to 6.
        std::vector<std::uint8_t> file = BuildBmp(big);
        for (char format = 'A'; format <= 'F'; ++format) {
            file[0] = static_cast<std::uint8_t>(format);
            Save(bigFolder, Name(bits, side, side, (std::string("past-the-buffer-") + format).c_str()), file);
        }
    }
    BmpRecipe wideBitCount = Recipe(24, 3, 2);
    wideBitCount.bits = 280;  // only the low byte is the bit count
    Save(folder, "b280-3x2", BuildBmp(wideBitCount));
    for (int bits : {0, 2, 16, 32}) {
        BmpRecipe recipe = Recipe(24, 3, 2);
        recipe.bits = static_cast<std::uint16_t>(bits);
        Save(folder, Name(bits, 3, 2, "unread-depth"), BuildBmp(recipe));
    }
    for (int bits : {16, 32}) {
        for (int width : {1, 2, 3, 5})
            Save(folder, Name(bits, width, 2, "plain"), BuildBmp(Recipe(bits, width, 2)));
        const BmpRecipe base = Recipe(bits, 5, 3);
        BmpRecipe topDown = base;
        topDown.height = -3;
        Save(folder, Name(bits, 5, 3, "top-down"), BuildBmp(topDown));
        const std::vector<std::uint32_t> masks =
            bits == 16 ? std::vector<std::uint32_t>{0xF800, 0x07E0, 0x001F, 0}
                       : std::vector<std::uint32_t>{0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000};
        Save(folder, Name(bits, 5, 3, "fields-in-header"), fixtures::BitFieldBmp(bits, 5, base.rows, masks));
        Save(folder, Name(bits, 5, 3, "fields-after-header"),
             fixtures::BitFieldBmp(bits, 5, base.rows, {masks[0], masks[1], masks[2]}, true));
        Save(folder, Name(bits, 5, 3, "fields-alpha"),
             fixtures::BitFieldBmp(bits, 5, base.rows, masks, true, 6));
        std::vector<std::uint8_t> cut = fixtures::BitFieldBmp(bits, 5, base.rows, masks, true, 6);
        cut.resize(cut.size() - 7);
        Save(folder, Name(bits, 5, 3, "fields-cut"), cut);
    }
    for (int bits : {4, 8}) {
        const std::vector<RgbPixel> palette = Palette(1 << bits);
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            const std::vector<std::uint8_t> file =
                fixtures::RleBmp(static_cast<std::uint16_t>(bits), 9, 5, palette,
                                 fixtures::NoisyRleCodes(bits == 4, 9, 5, seed, seed == 3));
            Save(folder, Name(bits, 9, 5, ("rle" + std::to_string(seed)).c_str()), file);
            Save(folder, Name(bits, 9, 5, ("rle-cut" + std::to_string(seed)).c_str()),
                 std::vector<std::uint8_t>(file.begin(), file.end() - 5));
        }
        // Every escape once: a run, a delta over a row, an end of line, an absolute run, the end.
        Save(folder, Name(bits, 4, 3, "rle-escapes"),
             fixtures::RleBmp(static_cast<std::uint16_t>(bits), 4, 3, palette,
                              {2, 1, 0, 2, 1, 1, 1, 2, 0, 0, 0, 3, 3, 2, 1, 0, 0, 1}));
        Save(folder, Name(bits, 3, 2, "rle-overrun"),
             fixtures::RleBmp(static_cast<std::uint16_t>(bits), 3, 2, palette, {9, 1, 0, 2, 5, 5, 0, 1}));
        // Rows wider than the fuzzers' bands of 40 bytes, so each comes in parts.
        Save(folder, Name(bits, 97, 3, "rle-parts"),
             fixtures::RleBmp(static_cast<std::uint16_t>(bits), 97, 3, palette,
                              fixtures::NoisyRleCodes(bits == 4, 97, 3, 4)));
        // The last places codes may move to: a delta to the row's end, a delta to column 0 of the
        // row above the top.
        Save(folder, Name(bits, 2, 2, "rle-edges"),
             fixtures::RleBmp(static_cast<std::uint16_t>(bits), 2, 2, palette,
                              {1, 1, 0, 2, 1, 0, 0, 0, 0, 2, 0, 1, 0, 1}));
    }
    for (int bits : {1, 4, 8, 24}) {
        const BmpRecipe recipe = Recipe(bits, 5, 2);
        Save(folder, Name(bits, 5, 2, "os2-core"),
             fixtures::Os2CoreBmp(static_cast<std::uint16_t>(bits), 5, recipe.palette, recipe.rows));
        for (std::uint32_t headerSize : {16u, 24u, 64u}) {
            BmpRecipe os2 = recipe;
            os2.headerSize = headerSize;
            Save(folder, Name(bits, 5, 2, ("os2-header" + std::to_string(headerSize)).c_str()),
                 BuildBmp(os2));
        }
    }
    std::printf("%d seeds in %s and %s\n", written, folder.c_str(), bigFolder.c_str());
    return 0;
}
