// A bitmap file is a 14-byte file header, an information header of biSize bytes (40 or more), a
// palette of 4-byte entries (blue, green, red, unused) for 1, 4 and 8 bits per pixel, and the
// pixel rows from bfOffBits on, bottom row first. Only uncompressed files are read.
#include "bitmap_layout.h"

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;  // the oldest Windows header; later ones extend it

std::uint32_t Uint32At(const std::uint8_t* bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

// The fields Rastrel reads; every other header field is ignored.
struct BitmapHeader {
    std::uint32_t pixelOffset;  // bfOffBits
    std::uint32_t headerSize;   // biSize
    std::int32_t width;         // biWidth
    std::int32_t height;        // biHeight; negative for top-down files, which are refused
    unsigned bitCount;          // low byte of biBitCount
    std::uint32_t compression;  // biCompression
    std::uint32_t coloursUsed;  // biClrUsed
};

bool ReadHeader(ByteSource& source, BitmapHeader& header) {
    std::uint8_t bytes[kFileHeaderSize + kInfoHeaderSize];
    if (!source.Read(bytes, sizeof bytes)) return false;
    header.pixelOffset = Uint32At(bytes, 10);
    header.headerSize = Uint32At(bytes, 14);
    header.width = static_cast<std::int32_t>(Uint32At(bytes, 18));
    header.height = static_cast<std::int32_t>(Uint32At(bytes, 22));
    header.bitCount = bytes[28];
    header.compression = Uint32At(bytes, 30);
    header.coloursUsed = Uint32At(bytes, 46);
    return true;
}

// Why the headers describe a bitmap that Rastrel does not read, or None.
ConversionFailure Refusal(const BitmapHeader& header, ConversionOutcome& outcome) {
    const unsigned bits = header.bitCount;
    if (header.headerSize < kInfoHeaderSize) {
        outcome.detail = header.headerSize;
        return ConversionFailure::UnsupportedHeader;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
        outcome.detail = bits;
        return ConversionFailure::UnsupportedBitCount;
    }
    if (header.compression != 0) {
        outcome.detail = header.compression;
        return ConversionFailure::Compressed;
    }
    if (header.width < 1) {
        outcome.detail = header.width;
        return ConversionFailure::BadWidth;
    }
    if (header.height == 0) return ConversionFailure::ZeroHeight;
    if (header.height < 0) return ConversionFailure::TopDown;
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(header.height);
    if (pixels > kMaxPicturePixels) {
        outcome.detail = static_cast<std::int64_t>(pixels);
        return ConversionFailure::PictureTooBig;
    }
    return ConversionFailure::None;
}

// A file may list fewer colours than its bit count allows; 0, or a count beyond that, means all.
std::uint32_t PaletteEntries(const BitmapHeader& header) {
    if (header.bitCount == 24) return 0;
    const std::uint32_t full = 1u << header.bitCount;
    return header.coloursUsed >= 1 && header.coloursUsed <= full ? header.coloursUsed : full;
}

bool ReadPalette(ByteSource& source, std::uint32_t entries, Palette& palette) {
    for (std::uint32_t i = 0; i < entries; ++i) {
        std::uint8_t quad[4];
        if (!source.Read(quad, sizeof quad)) return false;
        palette.entries[i] = RgbPixel{quad[2], quad[1], quad[0]};
    }
    return true;
}

}  // namespace

ConversionFailure ReadBitmapLayout(ByteSource& source, BitmapLayout& layout, ConversionOutcome& outcome) {
    BitmapHeader header;
    if (!ReadHeader(source, header)) return ConversionFailure::EndsInsideHeaders;
    if (const ConversionFailure refusal = Refusal(header, outcome); refusal != ConversionFailure::None)
        return refusal;

    // Whatever the information header holds beyond its first 40 bytes (colour masks, colour
    // space) is passed over; the palette follows it.
    if (!source.Skip(header.headerSize - kInfoHeaderSize)) return ConversionFailure::EndsInsideHeaders;
    const std::uint32_t entries = PaletteEntries(header);
    if (!ReadPalette(source, entries, layout.palette)) return ConversionFailure::EndsInsideHeaders;

    // The rows start at bfOffBits, which may leave a gap after the palette but cannot lie
    // inside it.
    const std::uint64_t paletteEnd = std::uint64_t{kFileHeaderSize} + header.headerSize + 4u * entries;
    if (header.pixelOffset < paletteEnd) {
        outcome.detail = header.pixelOffset;
        return ConversionFailure::PixelsInsideHeaders;
    }
    layout.width = header.width;
    layout.height = header.height;
    layout.bitCount = header.bitCount;
    layout.pixelOffset = header.pixelOffset;
    layout.rowBytes = (static_cast<std::uint64_t>(header.width) * header.bitCount + 7) / 8;
    layout.rowStride = (layout.rowBytes + 3) / 4 * 4;
    return ConversionFailure::None;
}

std::int32_t RowsSuppliedWhole(const BitmapLayout& layout, std::uint64_t fileBytes) {
    if (fileBytes < layout.pixelOffset + layout.rowBytes) return 0;
    const std::uint64_t rows = (fileBytes - layout.pixelOffset - layout.rowBytes) / layout.rowStride + 1;
    return rows < static_cast<std::uint64_t>(layout.height) ? static_cast<std::int32_t>(rows) : layout.height;
}
