// The four row decoders of the bitmap reader, one per bit count.
#pragma once

#include <cstdint>

#include "byte_source.h"
#include "image.h"

// The colours of a 1-, 4- or 8-bit bitmap; indices beyond the entries the file holds stay black.
struct Palette {
    RgbPixel entries[256] = {};
};

// Each allocates the width x height picture (none when that is refused) and fills it from the
// rows that follow in source, bottom row first, each padded to a multiple of 4 bytes. Decoding
// stops where the data ends; pixels not supplied in full stay black. The caller has checked that
// width and height are at least 1.
PixelBuffer Read1BitPixels(std::int32_t width, std::int32_t height, const Palette& palette,
                           ByteSource& source);
PixelBuffer Read4BitPixels(std::int32_t width, std::int32_t height, const Palette& palette,
                           ByteSource& source);
PixelBuffer Read8BitPixels(std::int32_t width, std::int32_t height, const Palette& palette,
                           ByteSource& source);
PixelBuffer Read24BitPixels(std::int32_t width, std::int32_t height, ByteSource& source);
