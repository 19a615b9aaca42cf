// The rows of a bitmap file that can be read at any offset, converted without holding the picture.
#pragma once

#include <cstdint>
#include <cstdio>

#include "bitmap_layout.h"
#include "pnm_encoder.h"
#include "rastrel/conversion_outcome.h"

// Hands every row of the picture to encoder, top row first. The rows are read from the end of
// the file towards its start (a bitmap stores its bottom row first), in blocks of whole rows
// with one seek and one read each, and decoded into one reused row of pixels; rows wider than a
// block come in several reads. file holds the bitmap from offset start on, fileBytes of it;
// every pixel beyond its end is black. Returns None, or ReadError with errno's value in
// systemError (0 when the file ended sooner than its size said).
ConversionFailure StreamRows(std::FILE* file, std::uint64_t start, std::uint64_t fileBytes,
                             const BitmapLayout& layout, PnmEncoder& encoder, int& systemError);
