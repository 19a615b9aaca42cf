// A bitmap file is a 14-byte file header, an information header of biSize bytes, perhaps colour
// masks, a palette for 1, 4 and 8 bits per pixel, and the pixel rows from bfOffBits on. The
// default kinds are the uncompressed, bottom-up files of 1, 4, 8 or 24 bits with a header of 40
// bytes or more; all kinds add the rest of what is in use (see BitmapKinds).
#include "bitmap_layout.h"

#include <bit>

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kMaskedHeaderSize = 52;  // the first header that holds the colour masks
constexpr std::uint32_t kAlphaHeaderSize = 56;   // and the alpha mask

std::uint32_t Uint16At(const std::uint8_t* bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8;
}

std::uint32_t Uint32At(const std::uint8_t* bytes, std::size_t offset) {
    return Uint16At(bytes, offset) | Uint16At(bytes, offset + 2) << 16;
}

// The fields Rastrel reads; every other header field is ignored.
struct BitmapHeader {
    std::uint32_t pixelOffset = 0;  // bfOffBits
    std::uint32_t headerSize = 0;   // biSize
    std::int32_t width = 0;         // biWidth
    std::int32_t height = 0;        // biHeight; negative for top-down files
    unsigned bitCount = 0;          // low byte of biBitCount
    std::uint32_t compression = 0;  // biCompression
    std::uint32_t coloursUsed = 0;  // biClrUsed
};

// The file header and biSize: false when the file is shorter.
bool ReadFileHeader(ByteSource& source, BitmapHeader& header) {
    std::uint8_t bytes[kFileHeaderSize + 4];
    if (!source.Read(bytes, sizeof bytes)) return false;
    header.pixelOffset = Uint32At(bytes, 10);
    header.headerSize = Uint32At(bytes, 14);
    return true;
}

// The fields of the information header after biSize, as far as its size is one Rastrel knows:
// 12 bytes, or 16 and more (fields beyond a short OS/2 2.x header are 0). False when the file
// ends first, or when the size is none of these and nothing was read.
bool ReadInfoFields(ByteSource& source, BitmapHeader& header) {
    std::uint8_t bytes[kInfoHeaderSize - 4] = {};
    if (header.headerSize == kCoreHeaderSize) {
        if (!source.Read(bytes, 8)) return false;
        header.width = static_cast<std::int32_t>(Uint16At(bytes, 0));
        header.height = static_cast<std::int32_t>(Uint16At(bytes, 2));
        header.bitCount = bytes[6];
        return true;
    }
    if (header.headerSize < kOs2HeaderMin) return false;
    const std::uint32_t wanted = header.headerSize < kInfoHeaderSize ? header.headerSize - 4 : sizeof bytes;
    if (!source.Read(bytes, wanted)) return false;
    header.width = static_cast<std::int32_t>(Uint32At(bytes, 0));
    header.height = static_cast<std::int32_t>(Uint32At(bytes, 4));
    header.bitCount = bytes[10];
    header.compression = Uint32At(bytes, 12);
    header.coloursUsed = Uint32At(bytes, 28);
    return true;
}

// Whether the kinds take an information header of this size: the default kinds from 40 bytes
// on, all kinds also OS/2's (12 bytes, or 16 and more).
bool TakesHeaderSize(BitmapKinds kinds, std::uint32_t size) {
    if (kinds == BitmapKinds::Default) return size >= kInfoHeaderSize;
    return size == kCoreHeaderSize || size >= kOs2HeaderMin;
}

// Whether the kinds take the bit count. Under all kinds a JPEG or PNG inside is refused as such
// whatever its bit count says.
bool TakesBitCount(BitmapKinds kinds, const BitmapHeader& header) {
    const unsigned bits = header.bitCount;
    if (bits == 1 || bits == 4 || bits == 8 || bits == 24) return true;
    if (kinds == BitmapKinds::Default) return false;
    return header.compression == 4 || header.compression == 5 || bits == 16 || bits == 32;
}

// How the kinds read the rows of the header's compression and bit count; false when they do not.
bool CodingOf(BitmapKinds kinds, const BitmapHeader& header, PixelCoding& coding) {
    const unsigned bits = header.bitCount;
    const std::uint32_t compression = header.compression;
    const bool masked = bits == 16 || bits == 32;
    if (compression == 0) {
        coding = masked ? PixelCoding::BitFields : bits == 24 ? PixelCoding::Bgr : PixelCoding::Indexed;
        return true;
    }
    if (kinds == BitmapKinds::Default) return false;
    if (compression == 1 && bits == 8) {
        coding = PixelCoding::Rle8;
    } else if (compression == 2 && bits == 4) {
        coding = PixelCoding::Rle4;
    } else if ((compression == 3 || compression == 6) && masked) {
        coding = PixelCoding::BitFields;
    } else {
        return false;
    }
    return true;
}

// Whether the kinds take top-down rows of the coding: only all kinds, and run-length data has
// no top-down form.
bool TakesTopDown(BitmapKinds kinds, PixelCoding coding) {
    return kinds == BitmapKinds::All && coding != PixelCoding::Rle8 && coding != PixelCoding::Rle4;
}

// The one judgement of the header's fields, in the order of their first refusal: why the kinds
// do not read the bitmap it describes, or None with its coding.
ConversionFailure JudgeHeader(BitmapKinds kinds, const BitmapHeader& header, ConversionOutcome& outcome,
                              PixelCoding& coding) {
    if (!TakesHeaderSize(kinds, header.headerSize)) {
        outcome.detail = header.headerSize;
        return ConversionFailure::UnsupportedHeader;
    }
    if (kinds == BitmapKinds::All) {
        // OS/2 2.x gives two codes other meanings: 3 in a 1-bit file, 4 in a 24-bit one.
        if (header.compression == 3 && header.bitCount == 1) return ConversionFailure::HuffmanCompression;
        if (header.compression == 4 && header.bitCount == 24) return ConversionFailure::Rle24Compression;
    }
    if (!TakesBitCount(kinds, header)) {
        outcome.detail = header.bitCount;
        return ConversionFailure::UnsupportedBitCount;
    }
    if (!CodingOf(kinds, header, coding)) {
        outcome.detail = header.compression;
        return ConversionFailure::Compressed;
    }
    if (header.width < 1) {
        outcome.detail = header.width;
        return ConversionFailure::BadWidth;
    }
    if (header.height == 0) return ConversionFailure::ZeroHeight;
    if (header.height < 0 && !TakesTopDown(kinds, coding)) return ConversionFailure::TopDown;
    const std::uint64_t rows = header.height < 0
                                   ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(header.height))
                                   : static_cast<std::uint64_t>(header.height);
    const std::uint64_t pixels = static_cast<std::uint64_t>(header.width) * rows;
    if (pixels > kMaxPicturePixels) {
        outcome.detail = static_cast<std::int64_t>(pixels);
        return ConversionFailure::PictureTooBig;
    }
    return ConversionFailure::None;
}

// The refusals that all kinds lift for some files.
bool IsKindRefusal(ConversionFailure failure) {
    return failure == ConversionFailure::UnsupportedHeader ||
           failure == ConversionFailure::UnsupportedBitCount || failure == ConversionFailure::Compressed ||
           failure == ConversionFailure::TopDown;
}

// A mask's channel: its lowest set bit and how many bits run on from it; false for an empty mask
// or one with a gap.
bool FieldOfMask(std::uint32_t mask, ColourField& field) {
    if (mask == 0) return false;
    field.shift = static_cast<unsigned>(std::countr_zero(mask));
    field.bits = static_cast<unsigned>(std::countr_one(mask >> field.shift));
    return (std::uint64_t{mask} >> field.shift >> field.bits) == 0;  // 32 bits for a mask of all ones
}

// The channels of a bit-field bitmap from its masks (alpha 0 when there is none): refused when
// a colour mask is empty or has a gap, when two masks share a bit, or when one reaches past the
// pixel's bits.
bool SetColourFields(const std::uint32_t masks[4], unsigned bitCount, BitmapLayout& layout) {
    const std::uint32_t pixelBits = bitCount == 32 ? 0xFFFFFFFFu : (1u << bitCount) - 1;
    std::uint32_t seen = 0;
    for (int i = 0; i < 4; ++i) {
        if ((masks[i] & seen) != 0 || (masks[i] & ~pixelBits) != 0) return false;
        seen |= masks[i];
    }
    return FieldOfMask(masks[0], layout.red) && FieldOfMask(masks[1], layout.green) &&
           FieldOfMask(masks[2], layout.blue);
}

// The colour masks of a bit-field bitmap: those the coding implies without biCompression 3 or 6,
// or those of the information header once it holds them, or else the three DWORDs (four with
// alpha, code 6) that follow it. Leaves source after the information header and the masks;
// maskBytes says how many bytes followed it.
ConversionFailure ReadMasks(ByteSource& source, const BitmapHeader& header, std::uint32_t masks[4],
                            std::uint32_t& maskBytes) {
    maskBytes = 0;
    std::uint64_t headerLeft = header.headerSize > kInfoHeaderSize ? header.headerSize - kInfoHeaderSize : 0;
    if (header.compression == 0) {
        const bool sixteen = header.bitCount == 16;
        masks[0] = sixteen ? 0x7C00 : 0xFF0000;
        masks[1] = sixteen ? 0x03E0 : 0x00FF00;
        masks[2] = sixteen ? 0x001F : 0x0000FF;
        masks[3] = 0;
        return source.Skip(headerLeft) ? ConversionFailure::None : ConversionFailure::EndsInsideHeaders;
    }
    std::uint8_t bytes[16] = {};
    if (header.headerSize >= kMaskedHeaderSize) {
        const std::uint32_t held = header.headerSize >= kAlphaHeaderSize ? 16 : 12;
        if (!source.Read(bytes, held)) return ConversionFailure::EndsInsideHeaders;
        headerLeft -= held;
        if (!source.Skip(headerLeft)) return ConversionFailure::EndsInsideHeaders;
    } else {
        if (!source.Skip(headerLeft)) return ConversionFailure::EndsInsideHeaders;
        maskBytes = header.compression == 6 ? 16 : 12;
        if (!source.Read(bytes, maskBytes)) return ConversionFailure::EndsInsideHeaders;
    }
    for (int i = 0; i < 4; ++i)
        masks[i] = Uint32At(bytes, 4 * static_cast<std::size_t>(i));
    return ConversionFailure::None;
}

// How many palette entries a file holds: for an indexed or run-length coding, biClrUsed when it
// is 1 to 2^bits, otherwise 2^bits; an OS/2 1.x file, which has no biClrUsed, as many of the
// 2^bits as lie before the pixels. Other codings keep no palette (one that is there is passed by).
std::uint32_t PaletteEntries(const BitmapHeader& header, PixelCoding coding) {
    if (coding == PixelCoding::Bgr || coding == PixelCoding::BitFields) return 0;
    const std::uint32_t full = 1u << header.bitCount;
    if (header.headerSize == kCoreHeaderSize) {
        const std::uint32_t start = kFileHeaderSize + kCoreHeaderSize;
        const std::uint32_t room = header.pixelOffset > start ? (header.pixelOffset - start) / 3 : 0;
        return room < full ? room : full;
    }
    return header.coloursUsed >= 1 && header.coloursUsed <= full ? header.coloursUsed : full;
}

bool ReadPalette(ByteSource& source, std::uint32_t entries, std::uint32_t entryBytes, Palette& palette) {
    for (std::uint32_t i = 0; i < entries; ++i) {
        std::uint8_t entry[4];
        if (!source.Read(entry, entryBytes)) return false;
        palette.entries[i] = RgbPixel{entry[2], entry[1], entry[0]};
    }
    return true;
}

// The rest of the layout once the header is accepted with its coding: masks, palette, offset.
ConversionFailure ReadRest(ByteSource& source, const BitmapHeader& header, PixelCoding coding,
                           BitmapLayout& layout, ConversionOutcome& outcome) {
    std::uint32_t maskBytes = 0;
    if (coding == PixelCoding::BitFields) {
        std::uint32_t masks[4];
        if (const ConversionFailure failure = ReadMasks(source, header, masks, maskBytes);
            failure != ConversionFailure::None)
            return failure;
        if (!SetColourFields(masks, header.bitCount, layout)) return ConversionFailure::BadColourMasks;
    } else if (header.headerSize > kInfoHeaderSize && !source.Skip(header.headerSize - kInfoHeaderSize)) {
        // Whatever the information header holds beyond its first 40 bytes (colour masks, colour
        // space) is passed over; the palette follows it.
        return ConversionFailure::EndsInsideHeaders;
    }
    const std::uint32_t entries = PaletteEntries(header, coding);
    const std::uint32_t entryBytes = header.headerSize == kCoreHeaderSize ? 3 : 4;
    if (!ReadPalette(source, entries, entryBytes, layout.palette))
        return ConversionFailure::EndsInsidePalette;

    // The rows start at bfOffBits, which may leave a gap after the palette but cannot lie
    // inside it.
    const std::uint64_t paletteEnd =
        std::uint64_t{kFileHeaderSize} + header.headerSize + maskBytes + std::uint64_t{entryBytes} * entries;
    if (header.pixelOffset < paletteEnd) {
        outcome.detail = header.pixelOffset;
        return ConversionFailure::PixelsInsideHeaders;
    }
    layout.width = header.width;
    layout.topDown = header.height < 0;
    layout.height = layout.topDown ? -header.height : header.height;
    layout.bitCount = header.bitCount;
    layout.coding = coding;
    layout.pixelOffset = header.pixelOffset;
    if (!layout.RunLength()) {
        layout.rowBytes = (static_cast<std::uint64_t>(header.width) * header.bitCount + 7) / 8;
        layout.rowStride = (layout.rowBytes + 3) / 4 * 4;
    }
    return ConversionFailure::None;
}

}  // namespace

ConversionFailure ReadBitmapLayout(ByteSource& source, BitmapLayout& layout, ConversionOutcome& outcome,
                                   BitmapKinds kinds) {
    BitmapHeader header;
    if (!ReadFileHeader(source, header)) return ConversionFailure::EndsInsideHeaders;
    if (!ReadInfoFields(source, header)) {
        // A header the kinds do not take is refused as such, however long the file.
        if (TakesHeaderSize(kinds, header.headerSize)) return ConversionFailure::EndsInsideHeaders;
        outcome.detail = header.headerSize;
        return ConversionFailure::UnsupportedHeader;
    }
    PixelCoding coding = PixelCoding::Indexed;
    const ConversionFailure refusal = JudgeHeader(kinds, header, outcome, coding);
    if (refusal == ConversionFailure::None) return ReadRest(source, header, coding, layout, outcome);
    if (kinds == BitmapKinds::Default && IsKindRefusal(refusal)) {
        // Whether all kinds would read the file, as far as its headers and palette tell.
        ConversionOutcome scratch;
        BitmapLayout whole;
        outcome.allBitmapsReadsIt =
            JudgeHeader(BitmapKinds::All, header, scratch, coding) == ConversionFailure::None &&
            ReadRest(source, header, coding, whole, scratch) == ConversionFailure::None;
    }
    return refusal;
}

ConversionFailure ValidateBitmap(ByteSource& source, BitmapLayout& layout, ConversionOutcome& outcome,
                                 BitmapKinds kinds, const std::uint64_t* fileBytes) {
    const ConversionFailure failure = ReadBitmapLayout(source, layout, outcome, kinds);
    if (source.ReadFailed()) {
        outcome = ConversionOutcome();
        outcome.systemError = source.ReadError();
        return ConversionFailure::ReadError;
    }
    if (failure != ConversionFailure::None) return failure;
    // A file that ends before its first row holds no picture at all.
    if (fileBytes != nullptr)
        return *fileBytes <= layout.pixelOffset ? ConversionFailure::NoPixelData : ConversionFailure::None;
    if (!source.Skip(layout.pixelOffset - source.Position()) || source.Peek(1) == 0)
        return source.ReadFailed() ? ConversionFailure::ReadError : ConversionFailure::NoPixelData;
    return ConversionFailure::None;
}

std::int32_t RowsSuppliedWhole(const BitmapLayout& layout, std::uint64_t fileBytes) {
    if (fileBytes < layout.pixelOffset + layout.rowBytes) return 0;
    const std::uint64_t rows = (fileBytes - layout.pixelOffset - layout.rowBytes) / layout.rowStride + 1;
    return rows < static_cast<std::uint64_t>(layout.height) ? static_cast<std::int32_t>(rows) : layout.height;
}
