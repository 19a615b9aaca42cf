// Bitmaps of the kinds only --all-bitmaps reads: bit fields, RLE codes, OS/2 headers. Built on
// the bitmap builder, with the few bytes it does not write put in place afterwards.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bmp_builder.h"

namespace fixtures {

inline void PutLeAt(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A 16- or 32-bit bit-field bitmap (biCompression 3, or 6 with alpha) of the given rows' bytes, its
// masks in a 56-byte header, or, with masksAfterHeader, in the DWORDs after a 40-byte one.
inline std::vector<std::uint8_t> BitFieldBmp(std::uint16_t bits, std::int32_t width,
                                             std::vector<std::vector<std::uint8_t>> rows,
                                             std::vector<std::uint32_t> masks, bool masksAfterHeader = false,
                                             std::uint32_t compression = 3) {
    BmpRecipe recipe;
    recipe.bits = bits;
    recipe.width = width;
    recipe.height = static_cast<std::int32_t>(rows.size());
    recipe.compression = compression;
    recipe.rows = std::move(rows);
    recipe.headerSize = masksAfterHeader ? 40 : 56;
    if (masksAfterHeader) recipe.gapBeforePixels = static_cast<std::uint32_t>(4 * masks.size());
    std::vector<std::uint8_t> bytes = BuildBmp(recipe);
    for (std::size_t i = 0; i < masks.size(); ++i)
        PutLeAt(bytes, 54 + 4 * i, masks[i]);
    return bytes;
}

// An RLE8 (bits 8) or RLE4 (bits 4) bitmap of width x height whose data are codes, with palette.
inline std::vector<std::uint8_t> RleBmp(std::uint16_t bits, std::int32_t width, std::int32_t height,
                                        std::vector<RgbPixel> palette, std::vector<std::uint8_t> codes) {
    BmpRecipe recipe;
    recipe.bits = bits;
    recipe.compression = bits == 8 ? 1 : 2;
    recipe.width = width;
    recipe.height = height;
    recipe.palette = std::move(palette);
    recipe.coloursUsed = static_cast<std::uint32_t>(recipe.palette.size());
    const std::size_t length = codes.size();
    recipe.rows = {std::move(codes)};  // one stretch of bytes, as the codes are
    std::vector<std::uint8_t> bytes = BuildBmp(recipe);
    // Without the padding of a row, which codes lack.
    bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>((4 - length % 4) % 4), bytes.end());
    return bytes;
}

// An OS/2 1.x bitmap: a 12-byte header of 16-bit sizes, palette entries of 3 bytes.
inline std::vector<std::uint8_t> Os2CoreBmp(std::uint16_t bits, std::uint16_t width,
                                            const std::vector<RgbPixel>& palette,
                                            const std::vector<std::vector<std::uint8_t>>& rows) {
    std::vector<std::uint8_t> out{'B', 'M'};
    PutLe(out, 0, 8);
    PutLe(out, 14 + 12 + 3 * palette.size(), 4);
    PutLe(out, 12, 4);
    PutLe(out, width, 2);
    PutLe(out, rows.size(), 2);
    PutLe(out, 1, 2);
    PutLe(out, bits, 2);
    for (const RgbPixel& c : palette) {
        out.push_back(static_cast<std::uint8_t>(c.blue));
        out.push_back(static_cast<std::uint8_t>(c.green));
        out.push_back(static_cast<std::uint8_t>(c.red));
    }
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        out.insert(out.end(), row->begin(), row->end());
        out.resize(out.size() + (4 - row->size() % 4) % 4, 0);
    }
    return out;
}

// Valid RLE codes of every sort for width x height, from a seed: runs, absolute runs, deltas
// within a row and over rows, early ends of line; an end of bitmap last (unless endEarly, then
// the codes stop with an end of bitmap halfway up).
inline std::vector<std::uint8_t> NoisyRleCodes(bool fourBits, std::int32_t width, std::int32_t height,
                                               std::uint32_t seed, bool endEarly = false) {
    auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    std::vector<std::uint8_t> codes;
    for (std::int32_t y = 0; y < height;) {
        if (endEarly && y == height / 2) break;
        std::int64_t x = 0;
        bool rowDone = false;
        while (!rowDone) {
            const std::int64_t room = width - x;
            const std::uint32_t what = next(16);
            if (room == 0 || what == 0) {  // end of line, early or not
                codes.insert(codes.end(), {0, 0});
                ++y;
                rowDone = true;
            } else if (what == 1 && room >= 1) {  // delta: right, and perhaps up
                const std::uint32_t right =
                    next(static_cast<std::uint32_t>(std::min<std::int64_t>(room, 255)) + 1);
                const std::uint32_t up = next(4) == 0 && y + 2 < height ? 1 + next(2) : 0;
                codes.insert(codes.end(),
                             {0, 2, static_cast<std::uint8_t>(right), static_cast<std::uint8_t>(up)});
                x += right;
                if (up > 0) {
                    y += static_cast<std::int32_t>(up);
                    if (y >= height) return codes;
                }
            } else if (what < 8 && room >= 3) {  // absolute run
                const std::uint32_t n =
                    3 + next(static_cast<std::uint32_t>(std::min<std::int64_t>(room, 255) - 2));
                codes.insert(codes.end(), {0, static_cast<std::uint8_t>(n)});
                const std::uint32_t bytes = fourBits ? (n + 1) / 2 : n;
                for (std::uint32_t i = 0; i < bytes; ++i)
                    codes.push_back(static_cast<std::uint8_t>(next(256)));
                if (bytes % 2 == 1) codes.push_back(0);
                x += n;
            } else {  // a run
                const std::uint32_t n =
                    1 + next(static_cast<std::uint32_t>(std::min<std::int64_t>(room, 255)));
                codes.insert(codes.end(),
                             {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(next(256))});
                x += n;
            }
        }
    }
    codes.insert(codes.end(), {0, 1});
    return codes;
}

}  // namespace fixtures
