// The headers and the palette of a bitmap file, and what they say about where its rows lie.
#pragma once

#include <cstdint>

#include "byte_source.h"
#include "conversion_outcome.h"
#include "image.h"

// The colours of a 1-, 4- or 8-bit bitmap; indices beyond the entries the file holds stay black.
struct Palette {
    RgbPixel entries[256] = {};
};

// Where the rows of a readable bitmap lie: from pixelOffset on, bottom row first, each row
// rowBytes of pixel data padded to rowStride (a multiple of 4).
struct BitmapLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    unsigned bitCount = 0;  // 1, 4, 8 or 24
    Palette palette;
    std::uint64_t pixelOffset = 0;  // from the start of the file
    std::uint64_t rowBytes = 0;
    std::uint64_t rowStride = 0;
};

// Reads the file header, the information header and the palette from source, which stands at
// the file's first byte, and leaves it just after the palette. Returns None and fills layout for
// a bitmap Rastrel reads, otherwise the reason it is refused (with its detail in outcome).
ConversionFailure ReadBitmapLayout(ByteSource& source, BitmapLayout& layout, ConversionOutcome& outcome);

// How many rows, bottom row first, a file of fileBytes holds in full (their pixel data; the
// padding may be missing).
std::int32_t RowsSuppliedWhole(const BitmapLayout& layout, std::uint64_t fileBytes);
