// Which bitmaps a conversion accepts.
#pragma once

// Default: uncompressed, bottom-up, 1, 4, 8 or 24 bits per pixel, a header of 40 bytes or more;
// what the window reads. All: also 16 and 32 bits per pixel (bit fields too), RLE8 and RLE4,
// top-down rows and OS/2 headers.
enum class BitmapKinds { Default, All };
