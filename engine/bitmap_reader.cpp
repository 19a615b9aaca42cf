// A bitmap file is a 14-byte file header, an information header of biSize bytes (40 or more), a
// palette of 4-byte entries (blue, green, red, unused) for 1, 4 and 8 bits per pixel, and the
// pixel rows from bfOffBits on, bottom row first. Only uncompressed files are read.
#include "bitmap_reader.h"

#include <cstdint>

#include "byte_source.h"
#include "pixel_rows.h"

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

bool IsReadable(const BitmapHeader& header) {
    const unsigned bits = header.bitCount;
    return header.headerSize >= kInfoHeaderSize && (bits == 1 || bits == 4 || bits == 8 || bits == 24) &&
           header.compression == 0 && header.width >= 1 && header.height >= 1;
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

PixelBuffer ReadPixels(const BitmapHeader& header, const Palette& palette, ByteSource& source) {
    switch (header.bitCount) {
        case 1:
            return Read1BitPixels(header.width, header.height, palette, source);
        case 4:
            return Read4BitPixels(header.width, header.height, palette, source);
        case 8:
            return Read8BitPixels(header.width, header.height, palette, source);
        default:
            return Read24BitPixels(header.width, header.height, source);
    }
}

}  // namespace

RgbImage ReadBitmap(std::FILE* stream) {
    ByteSource source(stream);
    BitmapHeader header;
    if (!ReadHeader(source, header) || !IsReadable(header)) return RgbImage();

    // Whatever the information header holds beyond its first 40 bytes (colour masks, colour
    // space) is passed over; the palette follows it.
    if (!source.Skip(header.headerSize - kInfoHeaderSize)) return RgbImage();
    const std::uint32_t entries = PaletteEntries(header);
    Palette palette;
    if (!ReadPalette(source, entries, palette)) return RgbImage();

    // The rows start at bfOffBits, which may leave a gap after the palette but cannot lie
    // inside it. A file that ends before its first row holds no picture at all.
    const std::uint64_t paletteEnd = std::uint64_t{kFileHeaderSize} + header.headerSize + 4u * entries;
    if (header.pixelOffset < paletteEnd) return RgbImage();
    if (!source.Skip(header.pixelOffset - paletteEnd) || source.Peek(1) == 0) return RgbImage();

    RgbImage image;
    image.pixels = ReadPixels(header, palette, source);
    if (!image.pixels || source.ReadFailed()) return RgbImage();
    image.width = header.width;
    image.height = header.height;
    return image;
}
