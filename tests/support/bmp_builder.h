// Builds bitmap files for tests from a few fields.
#pragma once

#include <cstdint>
#include <vector>

#include "rastrel/image.h"

struct BmpRecipe {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bits = 24;
    std::uint32_t headerSize = 40;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;      // biClrUsed as written
    std::vector<RgbPixel> palette;      // entries actually written
    std::uint32_t gapBeforePixels = 0;  // bytes between the palette and the rows
    std::int64_t pixelOffset = -1;      // bfOffBits; -1 puts the rows right after the gap
    // The rows' bytes without padding, top row first; written bottom row first, padded to 4.
    std::vector<std::vector<std::uint8_t>> rows;
};

inline void PutLe(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    // Beyond the eighth byte a 64-bit value has only zeros (and a shift that far is undefined).
    for (int i = 0; i < bytes; ++i)
        out.push_back(i < 8 ? static_cast<std::uint8_t>(value >> (8 * i)) : 0);
}

// Deterministic bytes that are not all alike, for rows, palettes and pixels of any size.
inline std::vector<std::uint8_t> Noise(std::size_t count, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return bytes;
}

inline std::vector<std::uint8_t> BuildBmp(const BmpRecipe& recipe) {
    const std::uint32_t paletteEnd =
        14 + recipe.headerSize + 4 * static_cast<std::uint32_t>(recipe.palette.size());
    const std::uint32_t offset = recipe.pixelOffset >= 0 ? static_cast<std::uint32_t>(recipe.pixelOffset)
                                                         : paletteEnd + recipe.gapBeforePixels;
    std::vector<std::uint8_t> out{'B', 'M'};
    PutLe(out, 0, 4);  // bfSize: not read
    PutLe(out, 0, 4);
    PutLe(out, offset, 4);
    PutLe(out, recipe.headerSize, 4);
    PutLe(out, static_cast<std::uint32_t>(recipe.width), 4);
    PutLe(out, static_cast<std::uint32_t>(recipe.height), 4);
    PutLe(out, 1, 2);
    PutLe(out, recipe.bits, 2);
    PutLe(out, recipe.compression, 4);
    PutLe(out, 0, 4 * 3);
    PutLe(out, recipe.coloursUsed, 4);
    PutLe(out, 0, 4);
    out.resize(14 + recipe.headerSize, 0);
    for (const RgbPixel& c : recipe.palette) {
        out.push_back(static_cast<std::uint8_t>(c.blue));
        out.push_back(static_cast<std::uint8_t>(c.green));
        out.push_back(static_cast<std::uint8_t>(c.red));
        out.push_back(0);
    }
    out.resize(out.size() + recipe.gapBeforePixels, 0xEE);
    for (auto row = recipe.rows.rbegin(); row != recipe.rows.rend(); ++row) {
        out.insert(out.end(), row->begin(), row->end());
        out.resize(out.size() + (4 - row->size() % 4) % 4, 0);
    }
    return out;
}

// A 24-bit bitmap of the given pixels, top row first.
inline std::vector<std::uint8_t> Build24BitBmp(const std::vector<std::vector<RgbPixel>>& pixels) {
    BmpRecipe recipe;
    recipe.height = static_cast<std::int32_t>(pixels.size());
    recipe.width = static_cast<std::int32_t>(pixels.front().size());
    for (const auto& row : pixels) {
        std::vector<std::uint8_t> bytes;
        for (const RgbPixel& p : row) {
            bytes.push_back(static_cast<std::uint8_t>(p.blue));
            bytes.push_back(static_cast<std::uint8_t>(p.green));
            bytes.push_back(static_cast<std::uint8_t>(p.red));
        }
        recipe.rows.push_back(bytes);
    }
    return BuildBmp(recipe);
}
