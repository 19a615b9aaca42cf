// Decoding a whole bitmap into memory: by default uncompressed BMP files of 1, 4, 8 and 24 bits
// per pixel, or every kind of BitmapKinds::All.
#pragma once

#include <cstdio>

#include "bitmap_layout.h"
#include "byte_source.h"
#include "conversion_outcome.h"
#include "image.h"

// Reads one bitmap from stream (opened in binary mode, at the file's first byte), strictly
// forwards, and leaves it open. Returns the picture, or the empty image when the file is not a
// bitmap that Rastrel reads: header shorter than 40 bytes, a bit count other than 1, 4, 8 or 24,
// compressed rows, a width or height below 1 (so also top-down files), pixel data that would
// start inside the headers or the palette, no pixel data at all, a picture too big to hold, or a
// read error. Rows cut short by the end of the file leave their missing pixels black. kinds All
// takes the other kinds too (see BitmapKinds).
RgbImage ReadBitmap(std::FILE* stream, BitmapKinds kinds = BitmapKinds::Default);

// The rest of ReadBitmap once ValidateBitmap, without a size, has left source at the first row:
// the rows, read forwards,
// into a picture of its own. Returns the empty image and says why in outcome, or the picture
// with outcome's height and rowsSupplied set.
RgbImage ReadPicture(ByteSource& source, const BitmapLayout& layout, ConversionOutcome& outcome);
