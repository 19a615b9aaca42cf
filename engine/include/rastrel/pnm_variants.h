// The six PNM variants, each described once. Everything that tells one variant from another (its
// magic number, the output name's suffix, text or binary, values a line, what a pixel becomes)
// is in its row; the writers, the output names, the front end and the companion all read it.
#pragma once

#include <cstddef>
#include <iterator>

#include "rastrel/image.h"

// What one pixel becomes in the file.
enum class PixelEncoding {
    BlackOrWhite,  // one sample: its gray level against the threshold
    Gray,          // its gray level
    Rgb,           // red, green and blue
};

struct PnmVariant {
    PnmFormat format;         // the code: the digit of the magic number
    const char* magic;        // "P1" ... "P6"
    const char* suffix;       // what replaces the last three bytes of the input's name
    bool binary;              // raw bytes, header lines ending in LF; else text with CR LF line ends
    PixelEncoding encoding;   //
    int valuesPerLine;        // text: pixels a line, counted on across rows; 0 for binary
    const char* description;  // in plain English, for usage texts
};

// In the order of their codes: row = format - 1.
inline constexpr PnmVariant kPnmVariants[] = {
    {AsciiPbm, "P1", "pbm", false, PixelEncoding::BlackOrWhite, 34, "ASCII PBM"},
    {AsciiPgm, "P2", "pgm", false, PixelEncoding::Gray, 17, "ASCII PGM"},
    {AsciiPpm, "P3", "ppm", false, PixelEncoding::Rgb, 5, "ASCII PPM"},
    {BinaryPbm, "P4", "pbm", true, PixelEncoding::BlackOrWhite, 0, "binary PBM"},
    {BinaryPgm, "P5", "pgm", true, PixelEncoding::Gray, 0, "binary PGM"},
    {BinaryPpm, "P6", "ppm", true, PixelEncoding::Rgb, 0, "binary PPM"},
};
inline constexpr int kPnmVariantCount = static_cast<int>(std::size(kPnmVariants));

// Whether format is the code of a variant.
constexpr bool IsPnmFormat(int format) {
    return format >= 1 && format <= kPnmVariantCount;
}

// The variant of a format code; any other code is the default variant, P2.
constexpr const PnmVariant& VariantOf(int format) {
    return kPnmVariants[(IsPnmFormat(format) ? format : AsciiPgm) - 1];
}

// Whether the variant applies the threshold.
constexpr bool UsesThreshold(const PnmVariant& variant) {
    return variant.encoding == PixelEncoding::BlackOrWhite;
}

static_assert(
    [] {
        for (int i = 0; i < kPnmVariantCount; ++i) {
            if (kPnmVariants[i].format != i + 1 || kPnmVariants[i].magic[1] != '1' + i) return false;
        }
        return true;
    }(),
    "a variant's row is its code less one, and its magic number ends in that code");
