// The bitmap's row decoder: the bytes of one row, or of a stretch of it, to pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmap_layout.h"
#include "image.h"

// Decodes the rows of one bitmap, whatever its bit count, through a table made once per file.
// The whole-picture reader and the streamed conversion both decode through this one class.
class RowDecoder {
public:
    explicit RowDecoder(const BitmapLayout& layout);

    // Where pixel x of a row begins within the row's bytes; x a multiple of 8.
    std::uint64_t ByteOfPixel(std::uint64_t x) const { return x * bitCount_ / 8; }
    // How many whole pixels the first bytes of a row hold.
    std::uint64_t PixelsIn(std::uint64_t bytes) const {
        return bitCount_ == 24 ? bytes / 3 : bytes * 8 / bitCount_;
    }

    // Puts count pixels of a row, from pixel first (a multiple of 8) on, at out. bytes are the
    // row's bytes from ByteOfPixel(first) on, of which the file supplied available: every pixel
    // whose bytes are not all there is black, so a 24-bit pixel cut inside its three bytes too.
    void Decode(const std::uint8_t* bytes, std::uint64_t available, std::size_t count, RgbPixel* out) const;

private:
    unsigned bitCount_;
    // The pixels each value of a byte stands for, 8 of them a byte for 1 bit and 2 for 4 bits:
    // copying them whole beats picking them out bit by bit or nibble by nibble. For 8 bits, the
    // palette itself.
    std::vector<RgbPixel> table_;
};
