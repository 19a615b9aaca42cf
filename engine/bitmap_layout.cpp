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
constexpr std::uint32_t kOs2HeaderMax = 64;      // OS/2 2.x in full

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

// Whether an information header of this size is OS/2's: 12 bytes (1.x), or 16 to 64 (2.x, whose
// 64 bytes may be cut anywhere) but for the sizes of the Windows headers among them.
bool IsOs2Header(std::uint32_t size) {
    if (size == kCoreHeaderSize) return true;
    return size >= kOs2HeaderMin && size <= kOs2HeaderMax && size != kInfoHeaderSize &&
           size != kMaskedHeaderSize && size != kAlphaHeaderSize;
}

// What the header's compression code means for its kind of header. OS/2 defines codes 0 to 4,
// and gives 3 and 4 meanings of its own.
Compression CompressionOf(const BitmapHeader& header) {
    const bool os2 = IsOs2Header(header.headerSize);
    switch (header.compression) {
        case 0:
            return Compression::None;
        case 1:
            return Compression::Rle8;
        case 2:
            return Compression::Rle4;
        case 3:
            return os2 ? Compression::Huffman1D : Compression::BitFields;
        case 4:
            return os2 ? Compression::Rle24 : Compression::Jpeg;
        case 5:
            return os2 ? Compression::Unknown : Compression::Png;
        case 6:
            return os2 ? Compression::Unknown : Compression::AlphaBitFields;
        default:
            return Compression::Unknown;
    }
}

// Whether a compression can hold pixels of the bit count at all, in any kind of bitmap: each
// coding is defined for its own bit counts, and uncompressed rows for those in use.
bool FitsBitCount(Compression compression, unsigned bits) {
    switch (compression) {
        case Compression::None:
            return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
        case Compression::Rle8:
            return bits == 8;
        case Compression::Rle4:
            return bits == 4;
        case Compression::BitFields:
        case Compression::AlphaBitFields:
            return bits == 16 || bits == 32;
        case Compression::Huffman1D:
            return bits == 1;
        case Compression::Rle24:
            return bits == 24;
        case Compression::Jpeg:
        case Compression::Png:
        case Compression::Unknown:
            break;
    }
    return true;  // their bit count says nothing of them
}

bool IsRunLength(Compression compression) {
    return compression == Compression::Rle8 || compression == Compression::Rle4;
}

// A refusal that names the compression, with its detail.
ConversionFailure RefusedCompression(ConversionFailure failure, Compression compression, std::int64_t detail,
                                     ConversionOutcome& outcome) {
    outcome.compression = compression;
    outcome.detail = detail;
    return failure;
}

// Why no kind of bitmap reads the compression with the bit count and the row order, or None.
ConversionFailure JudgeCoding(const BitmapHeader& header, Compression compression,
                              ConversionOutcome& outcome) {
    const unsigned bits = header.bitCount;
    switch (compression) {
        case Compression::Jpeg:
        case Compression::Png:
        case Compression::Unknown:
            return RefusedCompression(ConversionFailure::Compressed, compression, header.compression,
                                      outcome);
        default:
            break;
    }
    if (!FitsBitCount(compression, bits)) {
        if (compression == Compression::None) {
            outcome.detail = bits;
            return ConversionFailure::UnsupportedBitCount;
        }
        return RefusedCompression(ConversionFailure::CompressionUnfit, compression, bits, outcome);
    }
    if (compression == Compression::Huffman1D) {
        outcome.detail = header.compression;
        return ConversionFailure::HuffmanCompression;
    }
    if (compression == Compression::Rle24) {
        outcome.detail = header.compression;
        return ConversionFailure::Rle24Compression;
    }
    // Run-length codes build the picture from its bottom row; they have no top-down form.
    if (IsRunLength(compression) && header.height < 0)
        return RefusedCompression(ConversionFailure::RunLengthTopDown, compression, 0, outcome);
    return ConversionFailure::None;
}

// How the rows of a compression that fits its bit count are read.
PixelCoding CodingOf(Compression compression, unsigned bits) {
    switch (compression) {
        case Compression::Rle8:
            return PixelCoding::Rle8;
        case Compression::Rle4:
            return PixelCoding::Rle4;
        case Compression::BitFields:
        case Compression::AlphaBitFields:
            return PixelCoding::BitFields;
        default:
            break;
    }
    if (bits == 16 || bits == 32) return PixelCoding::BitFields;
    return bits == 24 ? PixelCoding::Bgr : PixelCoding::Indexed;
}

// The one judgement of the header's fields, in the order of their first refusal: why the kinds
// do not read the bitmap it describes, or None with its coding. What no kind reads (a coding
// that cannot be, or is not read at all) is told before what only the default kinds refuse.
ConversionFailure JudgeHeader(BitmapKinds kinds, const BitmapHeader& header, ConversionOutcome& outcome,
                              PixelCoding& coding) {
    if (!TakesHeaderSize(kinds, header.headerSize)) {
        outcome.detail = header.headerSize;
        return ConversionFailure::UnsupportedHeader;
    }
    const Compression compression = CompressionOf(header);
    if (const ConversionFailure failure = JudgeCoding(header, compression, outcome);
        failure != ConversionFailure::None)
        return failure;
    if (kinds == BitmapKinds::Default) {
        if (header.bitCount == 16 || header.bitCount == 32) {
            outcome.detail = header.bitCount;
            return ConversionFailure::UnsupportedBitCount;
        }
        if (compression != Compression::None)
            return RefusedCompression(ConversionFailure::Compressed, compression, header.compression,
                                      outcome);
    }
    coding = CodingOf(compression, header.bitCount);
    if (header.width < 1) {
        outcome.detail = header.width;
        return ConversionFailure::BadWidth;
    }
    if (header.height == 0) return ConversionFailure::ZeroHeight;
    if (header.height < 0 && kinds == BitmapKinds::Default) return ConversionFailure::TopDown;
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

// Once the header is accepted with its coding, the rest of the layout: reads the colour masks
// and the palette, and places the rows at bfOffBits, which must lie beyond them.
ConversionFailure ReadMasksPaletteAndRowStart(ByteSource& source, const BitmapHeader& header,
                                              PixelCoding coding, BitmapLayout& layout,
                                              ConversionOutcome& outcome) {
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

// The file header and the information header's fields. A header the kinds do not take is
// refused as such, however long the file.
ConversionFailure ReadHeaders(ByteSource& source, BitmapKinds kinds, BitmapHeader& header,
                              ConversionOutcome& outcome) {
    if (!ReadFileHeader(source, header)) return ConversionFailure::EndsInsideHeaders;
    if (ReadInfoFields(source, header)) return ConversionFailure::None;
    if (TakesHeaderSize(kinds, header.headerSize)) return ConversionFailure::EndsInsideHeaders;
    outcome.detail = header.headerSize;
    return ConversionFailure::UnsupportedHeader;
}

// Whether the file holds any of the layout's rows: told by fileBytes where it is known,
// otherwise by reading source on to the first row (and leaving it there).
ConversionFailure CheckRowsPresent(ByteSource& source, const BitmapLayout& layout,
                                   const std::uint64_t* fileBytes) {
    // A file that ends before its first row holds no picture at all.
    if (fileBytes != nullptr)
        return *fileBytes <= layout.pixelOffset ? ConversionFailure::NoPixelData : ConversionFailure::None;
    if (!source.Skip(layout.pixelOffset - source.Position()) || source.Peek(1) == 0)
        return ConversionFailure::NoPixelData;
    return ConversionFailure::None;
}

// The whole judgement of the file under kinds once its headers are read: fields, masks,
// palette and rows.
ConversionFailure JudgeAfterHeaders(ByteSource& source, const BitmapHeader& header, BitmapKinds kinds,
                                    BitmapLayout& layout, ConversionOutcome& outcome,
                                    const std::uint64_t* fileBytes) {
    PixelCoding coding = PixelCoding::Indexed;
    ConversionFailure failure = JudgeHeader(kinds, header, outcome, coding);
    if (failure == ConversionFailure::None)
        failure = ReadMasksPaletteAndRowStart(source, header, coding, layout, outcome);
    if (failure == ConversionFailure::None) failure = CheckRowsPresent(source, layout, fileBytes);
    return failure;
}

// Whether the file begins with the signature of a bitmap, "BM"; source stays where it is.
bool BeginsWithSignature(ByteSource& source) {
    return source.Peek(2) == 2 && source.Data()[0] == 'B' && source.Data()[1] == 'M';
}

}  // namespace

ConversionFailure ReadBitmapLayout(ByteSource& source, BitmapLayout& layout, ConversionOutcome& outcome,
                                   BitmapKinds kinds) {
    BitmapHeader header;
    if (const ConversionFailure failure = ReadHeaders(source, kinds, header, outcome);
        failure != ConversionFailure::None)
        return failure;
    PixelCoding coding = PixelCoding::Indexed;
    const ConversionFailure refusal = JudgeHeader(kinds, header, outcome, coding);
    if (refusal != ConversionFailure::None) return refusal;
    return ReadMasksPaletteAndRowStart(source, header, coding, layout, outcome);
}

ConversionFailure ValidateBitmap(ByteSource& source, BitmapLayout& layout, ConversionOutcome& outcome,
                                 BitmapKinds kinds, const std::uint64_t* fileBytes) {
    const bool signature = BeginsWithSignature(source);
    BitmapHeader header;
    ConversionFailure failure = ReadHeaders(source, kinds, header, outcome);
    const bool headersRead = failure == ConversionFailure::None;
    const std::uint64_t judged = source.Position();
    if (headersRead) failure = JudgeAfterHeaders(source, header, kinds, layout, outcome, fileBytes);
    if (source.ReadFailed()) {
        outcome = ConversionOutcome();
        outcome.systemError = source.ReadError();
        return ConversionFailure::ReadError;
    }
    if (failure == ConversionFailure::None) return failure;
    if (kinds == BitmapKinds::Default && headersRead && IsKindRefusal(failure) &&
        source.Position() == judged) {
        // Whether all kinds read the file is told by judging it under their rules from the
        // headers on: the default kinds refuse a kind by the headers' fields alone, before
        // reading any further. A read that fails here makes the answer no.
        BitmapLayout whole;
        ConversionOutcome scratch;
        outcome.allBitmapsReadsIt = JudgeAfterHeaders(source, header, BitmapKinds::All, whole, scratch,
                                                      fileBytes) == ConversionFailure::None &&
                                    !source.ReadFailed();
    }
    // The signature is not asked of a file laid out as a bitmap; one that is neither is no
    // bitmap at all, whatever its bytes happen to say as fields.
    if (!signature && !outcome.allBitmapsReadsIt) {
        outcome = ConversionOutcome();
        return ConversionFailure::NotBmpFile;
    }
    return failure;
}

std::int32_t RowsSuppliedWhole(const BitmapLayout& layout, std::uint64_t fileBytes) {
    if (fileBytes < layout.pixelOffset + layout.rowBytes) return 0;
    const std::uint64_t rows = (fileBytes - layout.pixelOffset - layout.rowBytes) / layout.rowStride + 1;
    return rows < static_cast<std::uint64_t>(layout.height) ? static_cast<std::int32_t>(rows) : layout.height;
}
