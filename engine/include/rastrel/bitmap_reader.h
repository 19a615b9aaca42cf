// Decoding a whole bitmap into memory: by default uncompressed BMP files of 1, 4, 8 and 24 bits
// per pixel, or every kind of BitmapKinds::All.
#pragma once

#include <cstdio>

#include "rastrel/bitmap_kinds.h"
#include "rastrel/image.h"

// Reads one bitmap from stream (opened in binary mode, at the file's first byte), strictly
// forwards, and leaves it open. Returns the picture, or the empty image when the file is not a
// bitmap that Rastrel reads: header shorter than 40 bytes, a bit count other than 1, 4, 8 or 24,
// compressed rows, a width or height below 1 (so also top-down files), pixel data that would
// start inside the headers or the palette, no pixel data at all, a picture too big to hold, or a
// read error. Rows cut short by the end of the file leave their missing pixels black. kinds All
// takes the other kinds too (see BitmapKinds).
RgbImage ReadBitmap(std::FILE* stream, BitmapKinds kinds = BitmapKinds::Default);
