#include <cstdint>
#include <cstdlib>

#include "image.h"

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {
// The 32-bit program can never hold a bigger picture; the native build refuses the same files
// so that both builds give the same answer for every input.
constexpr std::uint64_t kMaxPixelBytes = 0xFFFFFFFFu;

#ifdef __linux__
// Linux fills a fresh buffer one 4 KiB page at a time, and on these machines each page fault
// costs more than converting the pixels in it: a 6000 x 4000 picture takes 70,000 faults, about
// 200 ms of system time against some 60 ms for the conversion. Asking for transparent huge pages
// makes that 140 faults of 2 MiB. Only the whole 2 MiB stretches inside the buffer become huge
// pages, so the resident size still never exceeds the buffer rounded up to 4 KiB.
constexpr std::size_t kHugePage = 2 * 1024 * 1024;

// Below this size the C library keeps a freed buffer for the next one of its size, so a batch of
// small pictures pays for its page faults once, where mapped memory would pay for them per file.
constexpr std::uint64_t kMappedFrom = 32 * 1024 * 1024;

std::size_t MappedLength(std::size_t bytes) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// Fresh anonymous memory reads as zeros, as calloc's does; the start is put on a 2 MiB boundary
// so that every whole 2 MiB of the buffer can be one huge page.
void* MapPixels(std::size_t bytes) {
    const std::size_t length = MappedLength(bytes);
    if (length > SIZE_MAX - kHugePage) return nullptr;
    void* mapped =
        mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = (base + kHugePage - 1) / kHugePage * kHugePage;
    if (start > base) munmap(mapped, start - base);
    munmap(reinterpret_cast<void*>(start + length), base + kHugePage - start);
    // Only advice: without it (or where the kernel declines) the buffer works the same, slower.
    madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}
#endif

}  // namespace

void PixelBufferRelease::operator()(RgbPixel* pixels) const {
#ifdef __linux__
    if (bytes >= kMappedFrom) {
        munmap(pixels, MappedLength(bytes));
        return;
    }
#endif
    std::free(pixels);
}

PixelBuffer AllocatePixels(std::int32_t width, std::int32_t height) {
    if (width < 1 || height < 1) return PixelBuffer();
    const std::uint64_t count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    const std::uint64_t bytes = count * sizeof(RgbPixel);  // at most (2^31)^2 * 12 < 2^64
    if (bytes > kMaxPixelBytes || bytes > SIZE_MAX) return PixelBuffer();
#ifdef __linux__
    if (bytes >= kMappedFrom) {
        return PixelBuffer(static_cast<RgbPixel*>(MapPixels(static_cast<std::size_t>(bytes))),
                           PixelBufferRelease{static_cast<std::size_t>(bytes)});
    }
#endif
    // calloc hands out large blocks as fresh zero pages from the system, which cost nothing
    // until a row is written into them: a short file claiming a huge picture stays cheap, and
    // every pixel the file does not supply is black (0, 0, 0).
    void* memory = std::calloc(static_cast<std::size_t>(count), sizeof(RgbPixel));
    return PixelBuffer(static_cast<RgbPixel*>(memory), PixelBufferRelease{static_cast<std::size_t>(bytes)});
}
