#include "row_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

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

// The four-at-a-time path below writes pixels as raw channel words.
static_assert(sizeof(RgbPixel) == 12 && offsetof(RgbPixel, red) == 0 && offsetof(RgbPixel, green) == 4 &&
                  offsetof(RgbPixel, blue) == 8,
              "DecodeBgr stores pixels as three consecutive 32-bit channels, red first");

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

// count pixels from whole bytes of pixelsPerByte pixels each, then the first pixels of the
// next byte when count does not fill it.
template <std::size_t pixelsPerByte>
void DecodeFromTable(const std::uint8_t* bytes, std::size_t count, const RgbPixel* table, RgbPixel* out) {
    const std::size_t whole = count / pixelsPerByte;
    for (std::size_t j = 0; j < whole; ++j, out += pixelsPerByte)
        std::memcpy(out, table + bytes[j] * pixelsPerByte, pixelsPerByte * sizeof(RgbPixel));
    if (count % pixelsPerByte != 0)
        std::memcpy(out, table + bytes[whole] * pixelsPerByte, count % pixelsPerByte * sizeof(RgbPixel));
}

}  // namespace

// count pixels of 1 or 4 bits, the first in a byte's high bits, each looked up in the palette.
void RowDecoder::DecodeFromPalette(const std::uint8_t* bytes, std::size_t count, const RgbPixel* palette,
                                   RgbPixel* out) const {
    const unsigned perByte = 8 / bitCount_;
    const unsigned mask = (1u << bitCount_) - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned k = static_cast<unsigned>(i % perByte);
        out[i] = palette[bytes[i / perByte] >> (8 - bitCount_ * (k + 1)) & mask];
    }
}

RowDecoder::Channel::Channel(const ColourField& field, bool levels)
    : shift_(field.shift), max_(field.bits >= 32 ? 0xFFFFFFFFu : (1u << field.bits) - 1) {
    if (!levels || field.bits > 16) return;
    scaled_.resize(std::size_t{max_} + 1);
    for (std::uint32_t v = 0; v <= max_; ++v)
        scaled_[v] = static_cast<std::uint8_t>(Scale(v));
}

RowDecoder::RowDecoder(const BitmapLayout& layout) : bitCount_(layout.bitCount), coding_(layout.coding) {
    const RgbPixel* palette = layout.palette.entries;
    if (coding_ == PixelCoding::BitFields) {
        // The tables of levels, and of every 16-bit value, pay for themselves from about as many
        // pixels as they hold; a smaller picture's pixels are each worked out as they come.
        const std::uint64_t pixels =
            static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.height);
        red_ = Channel(layout.red, pixels > (std::uint64_t{1} << layout.red.bits));
        green_ = Channel(layout.green, pixels > (std::uint64_t{1} << layout.green.bits));
        blue_ = Channel(layout.blue, pixels > (std::uint64_t{1} << layout.blue.bits));
        if (bitCount_ == 16 && pixels >= 65536) {
            table_.resize(65536);
            for (std::uint32_t v = 0; v < 65536; ++v)
                table_[v] = RgbPixel{red_.Of(v), green_.Of(v), blue_.Of(v)};
        }
        plainBytes_ = layout.red.bits == 8 && layout.green.bits == 8 && layout.blue.bits == 8;
        redShift_ = layout.red.shift;
        greenShift_ = layout.green.shift;
        blueShift_ = layout.blue.shift;
        return;
    }
    // A byte's pixels in a table pay for themselves from about as many pixels as it holds (2048
    // for 1 bit, 512 for 4); a smaller picture takes each pixel from the palette as it comes.
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.height);
    const std::uint64_t tablePixels = bitCount_ == 1 ? 256 * 8 : bitCount_ == 4 ? 256 * 2 : 0;
    if (tablePixels != 0 && pixels < tablePixels) {
        table_.assign(palette, palette + (std::size_t{1} << bitCount_));
        byPixel_ = true;
        return;
    }
    switch (bitCount_) {
        case 1:
            table_.resize(256 * 8);
            for (unsigned b = 0; b < 256; ++b) {
                for (unsigned k = 0; k < 8; ++k)
                    table_[b * 8 + k] = palette[(b >> (7 - k)) & 1];
            }
            break;
        case 4:
            table_.resize(256 * 2);
            for (unsigned b = 0; b < 256; ++b) {
                table_[b * 2] = palette[b >> 4];
                table_[b * 2 + 1] = palette[b & 15];
            }
            break;
        case 8:
            table_.assign(palette, palette + 256);
            break;
        default:
            break;
    }
}

void RowDecoder::DecodeBitFields(const std::uint8_t* bytes, std::size_t count, RgbPixel* out) const {
    if (bitCount_ == 16) {
        for (std::size_t i = 0; i < count; ++i, bytes += 2) {
            const std::uint32_t v =
                static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8;
            out[i] = table_.empty() ? RgbPixel{red_.Of(v), green_.Of(v), blue_.Of(v)} : table_[v];
        }
        return;
    }
    // Bytes as they are, little-endian whatever the machine.
    auto word = [](const std::uint8_t* b) {
        return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
               static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    };
    if (plainBytes_) {
        // The commonest 32-bit files: each channel a whole byte, no scaling.
        for (std::size_t i = 0; i < count; ++i, bytes += 4) {
            const std::uint32_t v = word(bytes);
            out[i] = RgbPixel{static_cast<std::int32_t>(v >> redShift_ & 255),
                              static_cast<std::int32_t>(v >> greenShift_ & 255),
                              static_cast<std::int32_t>(v >> blueShift_ & 255)};
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i, bytes += 4) {
        const std::uint32_t v = word(bytes);
        out[i] = RgbPixel{red_.Of(v), green_.Of(v), blue_.Of(v)};
    }
}

void RowDecoder::Decode(const std::uint8_t* bytes, std::uint64_t available, std::size_t count,
                        RgbPixel* out) const {
    // The pixels whose bytes are all there.
    const std::uint64_t whole = bitCount_ == 24 ? available / 3 : available * 8 / bitCount_;
    const std::size_t supplied = whole < count ? static_cast<std::size_t>(whole) : count;
    if (coding_ == PixelCoding::BitFields) {
        DecodeBitFields(bytes, supplied, out);
        std::fill(out + supplied, out + count, RgbPixel{0, 0, 0});
        return;
    }
    if (byPixel_) {
        DecodeFromPalette(bytes, supplied, table_.data(), out);
        std::fill(out + supplied, out + count, RgbPixel{0, 0, 0});
        return;
    }
    switch (bitCount_) {
        case 1:
            DecodeFromTable<8>(bytes, supplied, table_.data(), out);
            break;
        case 4:
            DecodeFromTable<2>(bytes, supplied, table_.data(), out);
            break;
        case 8:
            for (std::size_t j = 0; j < supplied; ++j)
                out[j] = table_[bytes[j]];
            break;
        default:
            DecodeBgr(bytes, supplied, out);
            break;
    }
    std::fill(out + supplied, out + count, RgbPixel{0, 0, 0});
}
