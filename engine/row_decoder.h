// The bitmap's row decoder: the bytes of one row, or of a stretch of it, to pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmap_layout.h"
#include "rastrel/image.h"

// Decodes the rows of one uncompressed bitmap, whatever its bit count, through a table made once per file.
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

    // One channel of a bit-field pixel, scaled to 0-255 as round(v x 255 / max).
    class Channel {
    public:
        Channel() = default;
        // With levels, every value's level worked out at once, for fields of up to 16 bits.
        Channel(const ColourField& field, bool levels);
        std::int32_t Of(std::uint32_t value) const {
            const std::uint32_t v = value >> shift_ & max_;
            return scaled_.empty() ? Scale(v) : scaled_[v];
        }

    private:
        std::int32_t Scale(std::uint32_t v) const {
            return static_cast<std::int32_t>((std::uint64_t{v} * 510 + max_) / (2 * std::uint64_t{max_}));
        }
        unsigned shift_ = 0;
        std::uint32_t max_ = 1;
        std::vector<std::uint8_t> scaled_;  // for fields of up to 16 bits, every value's level
    };

private:
    void DecodeBitFields(const std::uint8_t* bytes, std::size_t count, RgbPixel* out) const;
    void DecodeFromPalette(const std::uint8_t* bytes, std::size_t count, const RgbPixel* palette,
                           RgbPixel* out) const;

    unsigned bitCount_;
    PixelCoding coding_;
    Channel red_, green_, blue_;
    bool plainBytes_ = false;  // 32 bits with three 8-bit fields: the channels are bytes as they are
    unsigned redShift_ = 0, greenShift_ = 0, blueShift_ = 0;
    // The pixels each value of a byte stands for, 8 of them a byte for 1 bit and 2 for 4 bits:
    // copying them whole beats picking them out bit by bit or nibble by nibble. For 8 bits, the
    // palette itself; for 16-bit bit fields in a picture of 65536 pixels or more, the pixel of every value.
    // For 1 and 4 bits in a picture smaller than the table, the palette's first 2 or 16 entries.
    std::vector<RgbPixel> table_;
    bool byPixel_ = false;  // 1 or 4 bits, each pixel looked up in the palette
};
