#include "pixel_rows.h"

#include <cstddef>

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

PixelBuffer Read1BitPixels(std::int32_t width, std::int32_t height, const Palette& palette, ByteSource& source) {
    PixelBuffer pixels = AllocatePixels(width, height);
    if (!pixels) return pixels;
    const std::size_t w = static_cast<std::size_t>(width);
    const RgbPixel colours[2] = {palette.entries[0], palette.entries[1]};
    ForEachRow(width, height, (static_cast<std::uint64_t>(width) + 7) / 8, 1, pixels.get(), source,
               [&](const std::uint8_t* bytes, std::size_t count, std::size_t first, RgbPixel* row) {
                   std::size_t x = first * 8;
                   for (std::size_t j = 0; j < count; ++j) {
                       const unsigned b = bytes[j];
                       const std::size_t end = x + 8 < w ? x + 8 : w;
                       for (unsigned bit = 7; x < end; ++x, --bit) row[x] = colours[(b >> bit) & 1];
                   }
               });
    return pixels;
}

PixelBuffer Read4BitPixels(std::int32_t width, std::int32_t height, const Palette& palette, ByteSource& source) {
    PixelBuffer pixels = AllocatePixels(width, height);
    if (!pixels) return pixels;
    const std::size_t w = static_cast<std::size_t>(width);
    ForEachRow(width, height, (static_cast<std::uint64_t>(width) + 1) / 2, 1, pixels.get(), source,
               [&](const std::uint8_t* bytes, std::size_t count, std::size_t first, RgbPixel* row) {
                   std::size_t x = first * 2;
                   for (std::size_t j = 0; j < count; ++j, x += 2) {
                       row[x] = palette.entries[bytes[j] >> 4];
                       if (x + 1 < w) row[x + 1] = palette.entries[bytes[j] & 15];
                   }
               });
    return pixels;
}

PixelBuffer Read8BitPixels(std::int32_t width, std::int32_t height, const Palette& palette, ByteSource& source) {
    PixelBuffer pixels = AllocatePixels(width, height);
    if (!pixels) return pixels;
    ForEachRow(width, height, static_cast<std::uint64_t>(width), 1, pixels.get(), source,
               [&](const std::uint8_t* bytes, std::size_t count, std::size_t first, RgbPixel* row) {
                   RgbPixel* out = row + first;
                   for (std::size_t j = 0; j < count; ++j) out[j] = palette.entries[bytes[j]];
               });
    return pixels;
}

PixelBuffer Read24BitPixels(std::int32_t width, std::int32_t height, ByteSource& source) {
    PixelBuffer pixels = AllocatePixels(width, height);
    if (!pixels) return pixels;
    ForEachRow(width, height, static_cast<std::uint64_t>(width) * 3, 3, pixels.get(), source,
               [](const std::uint8_t* bytes, std::size_t count, std::size_t first, RgbPixel* row) {
                   RgbPixel* out = row + first / 3;
                   for (std::size_t j = 0; j < count; j += 3, ++out) {
                       out->red = bytes[j + 2];
                       out->green = bytes[j + 1];
                       out->blue = bytes[j];
                   }
               });
    return pixels;
}
