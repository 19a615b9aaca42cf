// The bitmap builder's tables of fixtures: the pictures the reader must decode, files cut short,
// and files it must refuse. The reader's tests check each against what it should give; the
// differential test converts every one of them both streamed and as a whole picture.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "bmp_builder.h"
#include "rastrel/conversion_outcome.h"

namespace fixtures {

constexpr RgbPixel kBlack{0, 0, 0};
constexpr RgbPixel kWhite{255, 255, 255};
constexpr RgbPixel kRed{255, 0, 0};
constexpr RgbPixel kGreen{0, 255, 0};
constexpr RgbPixel kBlue{0, 0, 255};

inline std::vector<RgbPixel> Grays(int count) {  // palette entries (i, i, i)
    std::vector<RgbPixel> palette;
    for (int i = 0; i < count; ++i)
        palette.push_back(RgbPixel{i, i, i});
    return palette;
}

inline BmpRecipe Paletted(std::uint16_t bits, int width, std::vector<RgbPixel> palette,
                          std::vector<std::vector<std::uint8_t>> rows) {
    BmpRecipe recipe;
    recipe.bits = bits;
    recipe.width = width;
    recipe.height = static_cast<std::int32_t>(rows.size());
    recipe.palette = std::move(palette);
    recipe.rows = std::move(rows);
    return recipe;
}

struct DecodeCase {
    const char* what;
    BmpRecipe recipe;
    std::vector<std::vector<RgbPixel>> want;  // top row first
};

// Pictures of every bit depth and row layout, with the pixels each must give.
inline std::vector<DecodeCase> DecodeCases() {
    const RgbPixel g1{1, 1, 1}, g2{2, 2, 2}, g3{3, 3, 3}, g4{4, 4, 4}, g5{5, 5, 5};
    BmpRecipe header124 = Paletted(8, 2, Grays(256), {{1, 2}});
    header124.headerSize = 124;
    BmpRecipe fewColours = Paletted(8, 3, {kRed, kGreen, kBlue}, {{2, 1, 0}});
    fewColours.coloursUsed = 3;
    BmpRecipe tooManyColours = Paletted(8, 1, Grays(256), {{255}});
    tooManyColours.coloursUsed = 300;  // more than 8 bits can index: the full 256 are there
    BmpRecipe gap = Paletted(4, 1, Grays(16), {{0x50}});
    gap.gapBeforePixels = 9;
    BmpRecipe bitCount280;
    bitCount280.bits = 280;  // only the low byte counts
    bitCount280.rows = {{0, 0, 255}};
    BmpRecipe palette24 = bitCount280;
    palette24.bits = 24;
    palette24.palette = {kGreen, kGreen};  // a 24-bit file's palette is passed over
    palette24.coloursUsed = 2;

    std::vector<DecodeCase> cases = {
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
        {"24 bit, width 1", BmpRecipe{}, {{kBlack}}},
        {"information header of 124 bytes", header124, {{g1, g2}}},
        {"palette of 3 colours, rows right after it", fewColours, {{kBlue, kGreen, kRed}}},
        {"biClrUsed beyond 256 means 256", tooManyColours, {{RgbPixel{255, 255, 255}}}},
        {"bytes between the palette and bfOffBits are skipped", gap, {{g5}}},
        {"bit count 280 reads as 24", bitCount280, {{kRed}}},
        {"24 bit with a palette", palette24, {{kRed}}},
        {"index beyond the palette's entries is black",
         [] {
             BmpRecipe s = Paletted(8, 2, {kRed, kGreen}, {{1, 7}});
             s.coloursUsed = 2;
             return s;
         }(),
         {{kGreen, kBlack}}},
    };
    for (DecodeCase& c : cases) {
        if (c.recipe.rows.empty()) c.recipe.rows = {{0, 0, 0}};
    }
    return cases;
}

// A 2 x 2 24-bit file cut at several points, with the picture each cut leaves.
struct Cut {
    std::size_t bytes;
    std::vector<std::vector<RgbPixel>> want;
};
inline std::vector<std::uint8_t> CutSource() {
    const RgbPixel a{10, 20, 30}, b{40, 50, 60}, c{70, 80, 90}, d{1, 2, 3};
    return Build24BitBmp({{a, b}, {c, d}});  // rows of 8 bytes
}
inline std::vector<Cut> Cuts() {
    const RgbPixel a{10, 20, 30}, c{70, 80, 90}, d{1, 2, 3};
    const Cut cuts[] = {
        {54 + 1, {{kBlack, kBlack}, {kBlack, kBlack}}},  // one byte of a pixel: black as a whole
        {54 + 5, {{kBlack, kBlack}, {c, kBlack}}},       // the second pixel cut inside its bytes
        {54 + 6, {{kBlack, kBlack}, {c, d}}},            // cut in the padding
        {54 + 8 + 3, {{a, kBlack}, {c, d}}},             // cut inside the top row
    };
    return {std::begin(cuts), std::end(cuts)};
}

struct Refusal {
    const char* what;
    std::vector<std::uint8_t> file;
    ConversionFailure reason;
};
// Files the reader refuses, with the reason a conversion gives.
inline std::vector<Refusal> Refusals() {
    auto with = [](auto change) {
        BmpRecipe recipe = Paletted(8, 2, Grays(256), {{1, 2}});
        change(recipe);
        return BuildBmp(recipe);
    };
    auto cut = [](std::vector<std::uint8_t> bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    const std::vector<std::uint8_t> good = with([](BmpRecipe&) {});  // palette ends at 1078
    const std::vector<Refusal> refusals = {
        {"an empty file", {}, ConversionFailure::NotBmpFile},
        {"28 bytes", cut(good, 28), ConversionFailure::EndsInsideHeaders},
        {"the file ends inside the information header", cut(good, 50), ConversionFailure::EndsInsideHeaders},
        {"the file ends inside the palette", cut(good, 600), ConversionFailure::EndsInsidePalette},
        {"the file ends exactly at bfOffBits", cut(good, 1078), ConversionFailure::NoPixelData},
        {"OS/2 header of 12 bytes", with([](BmpRecipe& s) { s.headerSize = 12; }),
         ConversionFailure::UnsupportedHeader},
        {"an OS/2 1.x bitmap of 40 bytes", cut(with([](BmpRecipe& s) { s.headerSize = 12; }), 40),
         ConversionFailure::UnsupportedHeader},
        {"header of 39 bytes", with([](BmpRecipe& s) { s.headerSize = 39; }),
         ConversionFailure::UnsupportedHeader},
        {"2 bits per pixel", with([](BmpRecipe& s) { s.bits = 2; }), ConversionFailure::UnsupportedBitCount},
        {"16 bits per pixel", with([](BmpRecipe& s) { s.bits = 16; }),
         ConversionFailure::UnsupportedBitCount},
        {"32 bits per pixel", with([](BmpRecipe& s) { s.bits = 32; }),
         ConversionFailure::UnsupportedBitCount},
        {"RLE8", with([](BmpRecipe& s) { s.compression = 1; }), ConversionFailure::Compressed},
        {"bit fields in an 8-bit file", with([](BmpRecipe& s) { s.compression = 3; }),
         ConversionFailure::CompressionUnfit},
        {"width 0", with([](BmpRecipe& s) { s.width = 0; }), ConversionFailure::BadWidth},
        {"negative width", with([](BmpRecipe& s) { s.width = -2; }), ConversionFailure::BadWidth},
        {"height 0", with([](BmpRecipe& s) { s.height = 0; }), ConversionFailure::ZeroHeight},
        {"top-down (negative height)", with([](BmpRecipe& s) { s.height = -1; }), ConversionFailure::TopDown},
        {"bfOffBits inside the palette", with([](BmpRecipe& s) { s.pixelOffset = 1077; }),
         ConversionFailure::PixelsInsideHeaders},
        {"24 bit, bfOffBits inside the information header",
         [] {
             BmpRecipe s;
             s.pixelOffset = 53;
             return BuildBmp(s);
         }(),
         ConversionFailure::PixelsInsideHeaders},
        {"a buffer beyond 2^32 - 1 bytes", with([](BmpRecipe& s) {
             s.width = 65536;
             s.height = 5462;  // 65536 * 5462 * 12 bytes = 2^32 + 524288
         }),
         ConversionFailure::PictureTooBig},
        {"width times height beyond any memory", with([](BmpRecipe& s) {
             s.width = 0x7FFFFFFF;
             s.height = 0x7FFFFFFF;
         }),
         ConversionFailure::PictureTooBig},
    };
    return refusals;
}

}  // namespace fixtures
