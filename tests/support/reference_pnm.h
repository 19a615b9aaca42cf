// The bytes a conversion must produce for a decoded picture, spelled out the plain way (one
// value at a time into a growing string) as an independent check on the engine's buffered
// writers and their decimal formatter. Its expected values come from nothing but this model of
// the output rules (README.md and tests/data/bmpsuite/README.md: the gray level, the headers,
// values a line, the PBM bits): it shares no code with the engine, whose only part here is the
// picture's type, and no result of the engine was copied into it. The engine's writers are
// checked against it in tests/engine/pnm_writers_test.cpp, the fuzzed conversions in
// fuzz/convert_file_fuzzer.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "rastrel/image.h"

inline void AppendDecimal(std::string& out, int value) {
    if (value >= 100) out += static_cast<char>('0' + value / 100);
    if (value >= 10) out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

inline int ReferenceGray(const RgbPixel& p) {
    return (60 * p.red + 117 * p.green + 23 * p.blue) / 200;
}

// format and threshold as ConvertFile takes them: out-of-range values mean 2 and 128.
inline std::string ReferencePnm(const RgbImage& image, int format, int threshold) {
    if (format < 1 || format > 6) format = 2;
    if (threshold < 0 || threshold > 255) threshold = 128;
    const bool text = format <= 3;
    const std::string lineEnd = text ? "\r\n" : "\n";
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) of "P" + std::to_string(...).
    std::string out = "P";
    out += std::to_string(format) + lineEnd + std::to_string(image.width) + " " +
           std::to_string(image.height) + lineEnd;
    if (format != 1 && format != 4) out += "255" + lineEnd;

    out.reserve(out.size() +
                12 * static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    const int perLine = format == 1 ? 34 : format == 2 ? 17 : 5;
    std::uint64_t i = 0;
    for (std::int32_t y = 0; y < image.height; ++y) {
        unsigned bits = 0;
        int bitCount = 0;
        for (std::int32_t x = 0; x < image.width; ++x, ++i) {
            const RgbPixel& p = image.pixels[static_cast<std::size_t>(y) * image.width + x];
            const bool black = ReferenceGray(p) <= threshold;  // standard PBM: 1 is black
            switch (format) {
                case 1:
                    out += black ? "1" : "0";
                    break;
                case 2:
                    AppendDecimal(out, ReferenceGray(p));
                    break;
                case 3:
                    AppendDecimal(out, p.red);
                    out += ' ';
                    AppendDecimal(out, p.green);
                    out += ' ';
                    AppendDecimal(out, p.blue);
                    break;
                case 4:
                    bits = bits << 1 | (black ? 1 : 0);
                    if (++bitCount == 8) {
                        out += static_cast<char>(bits);
                        bits = 0;
                        bitCount = 0;
                    }
                    break;
                case 5:
                    out += static_cast<char>(ReferenceGray(p));
                    break;
                case 6:
                    out += static_cast<char>(p.red);
                    out += static_cast<char>(p.green);
                    out += static_cast<char>(p.blue);
                    break;
            }
            if (text) out += i % perLine == static_cast<std::uint64_t>(perLine - 1) ? "\r\n" : " ";
        }
        if (format == 4 && bitCount > 0) out += static_cast<char>(bits << (8 - bitCount));
    }
    return out;
}
