#include "row_decoder.h"

#include <algorithm>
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

RowDecoder::RowDecoder(const BitmapLayout& layout) : bitCount_(layout.bitCount) {
    const RgbPixel* palette = layout.palette.entries;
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

void RowDecoder::Decode(const std::uint8_t* bytes, std::uint64_t available, std::size_t count,
                        RgbPixel* out) const {
    // The pixels whose bytes are all there.
    const std::uint64_t whole = bitCount_ == 24 ? available / 3 : available * 8 / bitCount_;
    const std::size_t supplied = whole < count ? static_cast<std::size_t>(whole) : count;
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
