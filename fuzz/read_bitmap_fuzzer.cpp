// Any bytes, read as a bitmap file, of the default kinds and of all kinds. Beyond what the
// sanitizers catch (reads and writes outside a buffer, undefined arithmetic, leaks), every input
// must give one of the two results the reader promises: the empty image, or a picture of at least
// 1 x 1 whose buffer stays within the 32-bit program's limit, with every channel in 0..255 and,
// in the default kinds, the pixels the file is too short to reach still black. All kinds read
// whatever the default kinds read, into the same pixels.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "claimed_size.h"
#include "memory_file.h"
#include "rastrel/bitmap_reader.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "read_bitmap_fuzzer: %s\n", what);
    std::abort();
}

bool InByteRange(std::int32_t value) {
    return value >= 0 && value <= 255;
}

void CheckSize(const RgbImage& image) {
    if (image.width < 1 || image.height < 1) Fail("a picture without width or height");
    const std::uint64_t count =
        static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height);
    if (count * sizeof(RgbPixel) > 0xFFFFFFFFu) Fail("a pixel buffer beyond 2^32 - 1 bytes");
}

void CheckPicture(const RgbImage& image, std::size_t fileSize) {
    CheckSize(image);

    // Rows come bottom row first, and a byte gives at most eight pixels (one bit each): in that
    // order only the first 8 x fileSize pixels can hold anything from the file. Visiting just
    // those keeps a huge, mostly untouched picture cheap.
    const std::uint64_t reachable = 8 * static_cast<std::uint64_t>(fileSize);
    const std::uint64_t width = static_cast<std::uint64_t>(image.width);
    std::uint64_t visited = 0;
    for (std::int64_t y = image.height - 1; y >= 0 && visited < reachable; --y) {
        const RgbPixel* row = image.pixels.get() + static_cast<std::uint64_t>(y) * width;
        for (std::uint64_t x = 0; x < width && visited < reachable; ++x, ++visited) {
            if (!InByteRange(row[x].red) || !InByteRange(row[x].green) || !InByteRange(row[x].blue))
                Fail("a channel outside 0..255");
        }
    }
    // The top-left pixel comes last in the file; when the file cannot reach it, it is black.
    if ((static_cast<std::uint64_t>(image.height) - 1) * width >= reachable &&
        !(image.pixels[0] == RgbPixel{0, 0, 0}))
        Fail("a pixel the file never reached is not black");
}

// Of all kinds, where RLE codes set hundreds of pixels a byte and top-down rows come first: every
// pixel in range.
void CheckEveryPixel(const RgbImage& image) {
    CheckSize(image);
    const std::uint64_t count =
        static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height);
    for (std::uint64_t i = 0; i < count; ++i) {
        const RgbPixel& p = image.pixels[i];
        if (!InByteRange(p.red) || !InByteRange(p.green) || !InByteRange(p.blue))
            Fail("a channel outside 0..255");
    }
}

RgbImage Read(const std::uint8_t* data, std::size_t size, BitmapKinds kinds) {
    UniqueStream stream = OpenMemory(data, size);
    if (!stream) Fail("cannot open the input in memory");
    return ReadBitmap(stream.get(), kinds);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // 64 Ki pixels (768 KiB) and less: a bigger picture costs a millisecond or more under
    // AddressSanitizer, its pages touched and checked, where most executions take a tenth of
    // that. The fuzzers' build cuts rows into runs of a few bytes, so these pictures still cross
    // every seam of the reader (stream_seams.h).
    if (ClaimsCostlyPicture(data, size, 1u << 16)) return -1;
    const RgbImage image = Read(data, size, BitmapKinds::Default);
    if (!image.pixels) {
        if (image.width != 0 || image.height != 0) Fail("an empty image with a size");
    } else {
        CheckPicture(image, size);
    }
    const RgbImage all = Read(data, size, BitmapKinds::All);
    if (!all.pixels) {
        if (all.width != 0 || all.height != 0) Fail("an empty image with a size");
        if (image.pixels) Fail("all kinds refused what the default kinds read");
        return 0;
    }
    CheckEveryPixel(all);
    if (image.pixels) {
        if (all.width != image.width || all.height != image.height) Fail("all kinds read another size");
        const std::size_t count = static_cast<std::size_t>(all.width) * static_cast<std::size_t>(all.height);
        for (std::size_t i = 0; i < count; ++i) {
            if (!(all.pixels[i] == image.pixels[i])) Fail("all kinds read other pixels");
        }
    }
    return 0;
}
