#include "pixel_rows.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace {

// Bytes handed to a decoder at a time: within the source's buffer, and a whole number of 24-bit
// pixels so that a pixel never straddles two runs.
constexpr std::size_t kRun = 21 * 1024 * 3;
static_assert(kRun <= ByteSource::kCapacity);

// Walks the rows of the file, bottom row first, handing each run of a row's data bytes to
// decode(bytes, count, firstByteOfRun, row) and dropping the padding. unit is the size of the
// smallest piece decode can use (3 for a 24-bit pixel): a piece cut by the end of the file is
// not decoded. Returns false when the file ended before the last row.
template <class DecodeRun>
bool ForEachRow(std::int32_t width, std::int32_t height, std::uint64_t dataBytes, std::size_t unit,
                RgbPixel* pixels, ByteSource& source, DecodeRun decode) {
    const std::uint64_t padding = (4 - dataBytes % 4) % 4;
    for (std::int32_t y = height - 1; y >= 0; --y) {
        RgbPixel* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        std::uint64_t done = 0;
        while (done < dataBytes) {
            const std::uint64_t left = dataBytes - done;
            const std::size_t wanted = left < kRun ? static_cast<std::size_t>(left) : kRun;
            const std::size_t got = source.Peek(wanted);
            const std::size_t usable = got - got % unit;
            decode(source.Data(), usable, static_cast<std::size_t>(done), row);
            source.Advance(got);
            if (got < wanted) return false;
            done += got;
        }
        if (!source.Skip(padding)) return false;
    }
    return true;
}

}  // namespace

// The pixels that each value of a byte stands for: copying them whole beats picking them out
// bit by bit or nibble by nibble.
template <int kPixels>
struct PixelsOfByte {
    RgbPixel pixels[256][kPixels];
};

PixelBuffer Read1BitPixels(std::int32_t width, std::int32_t height, const Palette& palette,
                           ByteSource& source) {
    PixelBuffer pixels = AllocatePixels(width, height);
    if (!pixels) return pixels;
    const std::size_t w = static_cast<std::size_t>(width);
    PixelsOfByte<8> table;
    for (unsigned b = 0; b < 256; ++b) {
        for (unsigned k = 0; k < 8; ++k)
            table.pixels[b][k] = palette.entries[(b >> (7 - k)) & 1];
    }
    ForEachRow(width, height, (static_cast<std::uint64_t>(width) + 7) / 8, 1, pixels.get(), source,
               [&](const std::uint8_t* bytes, std::size_t count, std::size_t first, RgbPixel* row) {
                   // Bytes that lie wholly inside the row, then the one the row's end cuts.
                   const std::size_t wholeEnd = w / 8;
                   const std::size_t end = first + count;
                   std::size_t j = first;
                   for (; j < end && j < wholeEnd; ++j) {
                       std::memcpy(row + 8 * j, table.pixels[bytes[j - first]], sizeof table.pixels[0]);
                   }
                   for (; j < end; ++j) {
                       for (std::size_t x = 8 * j; x < w; ++x)
                           row[x] = table.pixels[bytes[j - first]][x - 8 * j];
                   }
               });
    return pixels;
}

PixelBuffer Read4BitPixels(std::int32_t width, std::int32_t height, const Palette& palette,
                           ByteSource& source) {
    PixelBuffer pixels = AllocatePixels(width, height);
    if (!pixels) return pixels;
    const std::size_t w = static_cast<std::size_t>(width);
    PixelsOfByte<2> table;
    for (unsigned b = 0; b < 256; ++b) {
        table.pixels[b][0] = palette.entries[b >> 4];
        table.pixels[b][1] = palette.entries[b & 15];
    }
    ForEachRow(width, height, (static_cast<std::uint64_t>(width) + 1) / 2, 1, pixels.get(), source,
               [&](const std::uint8_t* bytes, std::size_t count, std::size_t first, RgbPixel* row) {
                   // Bytes that lie wholly inside the row, then the half one of an odd width.
                   const std::size_t wholeEnd = w / 2;
                   const std::size_t end = first + count;
                   std::size_t j = first;
                   for (; j < end && j < wholeEnd; ++j) {
                       std::memcpy(row + 2 * j, table.pixels[bytes[j - first]], sizeof table.pixels[0]);
                   }
                   if (j < end) row[2 * j] = table.pixels[bytes[j - first]][0];
               });
    return pixels;
}

PixelBuffer Read8BitPixels(std::int32_t width, std::int32_t height, const Palette& palette,
                           ByteSource& source) {
    PixelBuffer pixels = AllocatePixels(width, height);
    if (!pixels) return pixels;
    ForEachRow(width, height, static_cast<std::uint64_t>(width), 1, pixels.get(), source,
               [&](const std::uint8_t* bytes, std::size_t count, std::size_t first, RgbPixel* row) {
                   RgbPixel* out = row + first;
                   for (std::size_t j = 0; j < count; ++j)
                       out[j] = palette.entries[bytes[j]];
               });
    return pixels;
}

namespace {

std::uint32_t LoadWord(const std::uint8_t* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Puts two channels, first and second, into the eight bytes at out.
void StorePair(char* out, std::uint32_t first, std::uint32_t second) {
    const std::uint64_t pair = first | static_cast<std::uint64_t>(second) << 32;
    std::memcpy(out, &pair, sizeof pair);
}

// Blue, green, red bytes to pixels. On little-endian machines (every build so far) four pixels
// go at a time: their 12 bytes as three words, their 12 channels as six pairs, a third of the
// loads and half the stores of going channel by channel.
void DecodeBgr(const std::uint8_t* bytes, std::size_t count, RgbPixel* out) {
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 4 <= count; i += 4, bytes += 12) {
            const std::uint32_t w0 = LoadWord(bytes);      // b0 g0 r0 b1
            const std::uint32_t w1 = LoadWord(bytes + 4);  // g1 r1 b2 g2
            const std::uint32_t w2 = LoadWord(bytes + 8);  // r2 b3 g3 r3
            char* o = reinterpret_cast<char*>(out + i);
            StorePair(o, w0 >> 16 & 255, w0 >> 8 & 255);
            StorePair(o + 8, w0 & 255, w1 >> 8 & 255);
            StorePair(o + 16, w1 & 255, w0 >> 24);
            StorePair(o + 24, w2 & 255, w1 >> 24);
            StorePair(o + 32, w1 >> 16 & 255, w2 >> 24);
            StorePair(o + 40, w2 >> 16 & 255, w2 >> 8 & 255);
        }
    }
    for (; i < count; ++i, bytes += 3)
        out[i] = RgbPixel{bytes[2], bytes[1], bytes[0]};
}

}  // namespace

PixelBuffer Read24BitPixels(std::int32_t width, std::int32_t height, ByteSource& source) {
    PixelBuffer pixels = AllocatePixels(width, height);
    if (!pixels) return pixels;
    ForEachRow(width, height, static_cast<std::uint64_t>(width) * 3, 3, pixels.get(), source,
               [](const std::uint8_t* bytes, std::size_t count, std::size_t first, RgbPixel* row) {
                   DecodeBgr(bytes, count / 3, row + first / 3);
               });
    return pixels;
}
