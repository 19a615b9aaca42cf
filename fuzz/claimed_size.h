// The picture size a bitmap's header claims, read straight from the bytes (biWidth at offset 18,
// biHeight at 22, either sign; 16-bit sizes at 18 and 20 after a 12-byte OS/2 header), so that a fuzzer can
// pass over inputs that would only cost time: under AddressSanitizer every allocation of a big picture costs
// about 0.2 ms a megabyte, even when the pages are never touched, which would slow the search a thousandfold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Width x height as the header gives them; 0 when the file is too short or the width is below 1 or
// the height 0.
inline std::uint64_t ClaimedPixels(const std::uint8_t* data, std::size_t size) {
    if (size < 26) return 0;
    auto field = [&](std::size_t at) {
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
            static_cast<std::uint32_t>(data[at + 2]) << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24);
    };
    if (field(14) == 12) {  // OS/2 1.x
        const std::uint64_t width = data[18] | data[19] << 8, height = data[20] | data[21] << 8;
        return width * height;
    }
    const std::int64_t width = field(18), height = field(22);
    if (width < 1 || height == 0) return 0;
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height < 0 ? -height : height);
}

// Whether the reader would allocate a picture of more than limit pixels for this input (bigger
// claims than the 32-bit program can hold are refused before any allocation and stay cheap).
// RASTREL_FUZZ_MAX_PIXELS overrides limit, for a slow run that covers big pictures too.
inline bool ClaimsCostlyPicture(const std::uint8_t* data, std::size_t size, std::uint64_t limit) {
    if (const char* text = std::getenv("RASTREL_FUZZ_MAX_PIXELS")) limit = std::strtoull(text, nullptr, 10);
    const std::uint64_t pixels = ClaimedPixels(data, size);
    return pixels > limit && pixels * 12 <= 0xFFFFFFFFu;
}
