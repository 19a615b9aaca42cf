#include "rastrel/pixel_buffer.h"

#include <cstdint>
#include <cstdlib>

#include "rastrel/image.h"

static_assert(sizeof(RgbPixel) == 12, "the limit on a picture counts 12 bytes a pixel");

void PixelBufferRelease::operator()(RgbPixel* pixels) const {
    std::free(pixels);
}

PixelBuffer AllocatePixels(std::int32_t width, std::int32_t height) {
    if (width < 1 || height < 1) return PixelBuffer();
    const std::uint64_t count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (count > kMaxPicturePixels || count * sizeof(RgbPixel) > SIZE_MAX) return PixelBuffer();
    // calloc hands out large blocks as fresh zero pages from the system, which cost nothing
    // until a row is written into them: a short file claiming a huge picture stays cheap, and
    // every pixel the file does not supply is black (0, 0, 0).
    // Transparent huge pages (madvise) would take a 6000 x 4000 picture in 140 faults instead of
    // 70,000, but on virtual machines that hand free 2 MiB blocks back to their host, as the
    // ones Rastrel is measured on do, the first touch of such a block costs the host's faults
    // instead: 600 ms against 190 ms for small pages, unless the block was freed a moment ago.
    void* memory = std::calloc(static_cast<std::size_t>(count), sizeof(RgbPixel));
    return PixelBuffer(static_cast<RgbPixel*>(memory));
}
