// Any bytes, read as a bitmap file. Beyond what the sanitizers catch (reads and writes outside
// a buffer, undefined arithmetic, leaks), every input must give one of the two results the
// reader promises: the empty image, or a picture of at least 1 x 1 whose buffer stays within
// the 32-bit program's limit, with every channel it could have decoded in 0..255 and the
// pixels the file is too short to reach still black.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bitmap_reader.h"
#include "claimed_size.h"
#include "memory_file.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "read_bitmap_fuzzer: %s\n", what);
    std::abort();
}

bool InByteRange(std::int32_t value) {
    return value >= 0 && value <= 255;
}

void CheckPicture(const RgbImage& image, std::size_t fileSize) {
    if (image.width < 1 || image.height < 1) Fail("a picture without width or height");
    const std::uint64_t count =
        static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height);
    if (count * sizeof(RgbPixel) > 0xFFFFFFFFu) Fail("a pixel buffer beyond 2^32 - 1 bytes");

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // 1 Mi pixels (12 MiB) and less: a few milliseconds at most under AddressSanitizer, and still
    // rows far longer than the reader's buffer.
    if (ClaimsCostlyPicture(data, size, 1u << 20)) return -1;
    UniqueStream stream = OpenMemory(data, size);
    if (!stream) Fail("cannot open the input in memory");
    const RgbImage image = ReadBitmap(stream.get());
    if (!image.pixels) {
        if (image.width != 0 || image.height != 0) Fail("an empty image with a size");
    } else {
        CheckPicture(image, size);
    }
    return 0;
}
