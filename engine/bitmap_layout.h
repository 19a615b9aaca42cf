// The headers and the palette of a bitmap file, and what they say about where its rows lie.
#pragma once

#include <cstdint>

#include "byte_source.h"
#include "rastrel/bitmap_kinds.h"
#include "rastrel/conversion_outcome.h"
#include "rastrel/image.h"

// The sizes of information header read, defined here alone: the manual page and the read-me say
// the same. The default kinds take any size from kInfoHeaderSize on (the Windows headers of 40,
// 108 and 124 bytes, whose fields beyond the first 40 are passed over but for colour masks); all
// kinds also take OS/2's, kCoreHeaderSize exactly and any from kOs2HeaderMin on.
inline constexpr std::uint32_t kInfoHeaderSize = 40;  // the Windows header; later ones extend it
inline constexpr std::uint32_t kCoreHeaderSize = 12;  // OS/2 1.x: 16-bit sizes, 3-byte palette entries
inline constexpr std::uint32_t kOs2HeaderMin =
    16;  // OS/2 2.x: the Windows fields, cut anywhere from 16 bytes

// The colours of a 1-, 4- or 8-bit bitmap; indices beyond the entries the file holds stay black.
struct Palette {
    RgbPixel entries[256] = {};
};

// How the pixels of a row are stored.
enum class PixelCoding {
    Indexed,    // 1, 4 or 8 bits, an index into the palette
    Bgr,        // 24 bits: blue, green, red
    BitFields,  // 16 or 32 bits, a little-endian value whose colour masks give the channels
    Rle8,       // run-length coded 8-bit indices
    Rle4,       // run-length coded 4-bit indices
};

// One channel of a bit-field pixel: the bits (value >> shift) & ((1 << bits) - 1).
struct ColourField {
    unsigned shift = 0;
    unsigned bits = 0;
};

// Where the rows of a readable bitmap lie: from pixelOffset on, bottom row first (top row first
// when topDown), each row rowBytes of pixel data padded to rowStride (a multiple of 4). An RLE
// bitmap's data runs from pixelOffset to its end-of-bitmap code instead.
struct BitmapLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;  // always positive; topDown says which row comes first
    unsigned bitCount = 0;    // 1, 4, 8, 16, 24 or 32
    PixelCoding coding = PixelCoding::Indexed;
    bool topDown = false;
    Palette palette;
    ColourField red, green, blue;   // for BitFields
    std::uint64_t pixelOffset = 0;  // from the start of the file
    std::uint64_t rowBytes = 0;
    std::uint64_t rowStride = 0;

    bool RunLength() const { return coding == PixelCoding::Rle8 || coding == PixelCoding::Rle4; }
};

// Reads the file header, the information header and the palette from source, which stands at
// the file's first byte, and leaves it just after the palette. Returns None and fills layout for
// a bitmap of the kinds accepted, otherwise the reason it is refused (with its detail in
// outcome).
ConversionFailure ReadBitmapLayout(ByteSource& source, BitmapLayout& layout, ConversionOutcome& outcome,
                                   BitmapKinds kinds = BitmapKinds::Default);

// The one judgement of a bitmap before anything is allocated or written: its headers and palette
// as ReadBitmapLayout reads them (a read error first), then whether the file holds any of its
// rows. That is told by fileBytes, the size from source's first byte on, where it is known (the
// rows are then read at their offsets); otherwise source is read on to the first row and left
// there. Returns the first bad field's reason, or None. A refusal of the default kinds says in
// outcome whether all kinds read the file, judged by their rules; a file that does not begin
// with "BM" and is read by neither is NotBmpFile.
ConversionFailure ValidateBitmap(ByteSource& source, BitmapLayout& layout, ConversionOutcome& outcome,
                                 BitmapKinds kinds, const std::uint64_t* fileBytes);

// How many rows, in the order the file stores them, a file of fileBytes holds in full (their
// pixel data; the padding may be missing). Not for RLE bitmaps.
std::int32_t RowsSuppliedWhole(const BitmapLayout& layout, std::uint64_t fileBytes);
