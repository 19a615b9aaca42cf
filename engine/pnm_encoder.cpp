// The six variants share one writing loop; each differs only in its header and in how it puts
// down a pixel. P1, P2 and P3 end every line with CR LF, P4, P5 and P6 their header lines with
// LF, on every platform: the file is written in binary mode and the line ends are our own.
#include "pnm_encoder.h"

#include "rastrel/gray_levels.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <variant>

#include "rastrel/pnm_variants.h"

namespace {

// A number 0 to 255 in decimal followed by one space, padded to four bytes so that it can always
// be copied whole: "7 " is four bytes of which the first two count.
struct Decimal {
    char text[4];
    unsigned length;
};

constexpr std::array<Decimal, 256> MakeDecimals() {
    std::array<Decimal, 256> table{};
    for (unsigned v = 0; v < 256; ++v) {
        Decimal& d = table[v];
        if (v >= 100) d.text[d.length++] = static_cast<char>('0' + v / 100);
        if (v >= 10) d.text[d.length++] = static_cast<char>('0' + v / 10 % 10);
        d.text[d.length++] = static_cast<char>('0' + v % 10);
        d.text[d.length++] = ' ';
    }
    return table;
}
constexpr std::array<Decimal, 256> kDecimals = MakeDecimals();

char* PutDecimalAndSpace(char* out, int value) {
    const Decimal& d = kDecimals[static_cast<unsigned>(value)];
    std::memcpy(out, d.text, sizeof d.text);
    return out + d.length;
}

// GrayLevel(pixel) <= threshold, without the division: the weighted sum is below 200 x
// (threshold + 1) exactly when its quotient by 200 is at most threshold.
struct BlackTest {
    explicit BlackTest(std::int32_t threshold) : limit(kGrayDivisor * (threshold + 1)) {}
    bool operator()(const RgbPixel& p) const { return GrayWeightedSum(p) < limit; }
    std::int32_t limit;
};

// Each pixel encoder takes a run of pixels of one row and puts them at out, returning the moved
// cursor. kMaxBytes bounds what one pixel can take (separators and the four-byte decimal copies
// included); a run may be cut anywhere, except that runs of the binary PBM stay whole multiples
// of kPixelsPerUnit until the row ends.
//
// A palette picture's run may come as indices instead (PutIndexedRun): UsePalette has then
// worked out once what each of the 256 entries becomes, by the same rule a pixel follows, so
// that a pixel is a lookup and not a sum. The bytes are the same either way.

// The text variants put a line end after every perLine-th value of the file, counting on across
// rows, and a space after every other value, the last one included. The values are written with
// their spaces; a line end then takes the place of the last space.
template <int perLine>
class TextLines {
protected:
    // Writes count values with put(index, out), breaking the lines where they fall.
    template <class PutOne>
    char* PutLines(std::size_t count, char* out, PutOne put) {
        std::size_t i = 0;
        while (i < count) {
            const std::size_t lineLeft = static_cast<std::size_t>(perLine - column_);
            const std::size_t n = count - i < lineLeft ? count - i : lineLeft;
            for (const std::size_t end = i + n; i < end; ++i)
                out = put(i, out);
            column_ += static_cast<int>(n);
            if (column_ == perLine) {
                column_ = 0;
                out[-1] = '\r';
                *out++ = '\n';
            }
        }
        return out;
    }

public:
    static constexpr std::size_t kPixelsPerUnit = 1;

private:
    int column_ = 0;
};

// Each palette entry's gray level.
struct PaletteGrays {
    void Use(const RgbPixel* entries) {
        for (int i = 0; i < 256; ++i)
            of[i] = static_cast<std::uint8_t>(GrayLevel(entries[i]));
    }
    std::uint8_t of[256] = {};
};

// Each palette entry: 1 when black, 0 when white.
struct PaletteBlacks {
    void Use(const RgbPixel* entries, const BlackTest& isBlack) {
        for (int i = 0; i < 256; ++i)
            of[i] = isBlack(entries[i]) ? 1 : 0;
    }
    std::uint8_t of[256] = {};
};

struct AsciiPbmPixels : TextLines<VariantOf(AsciiPbm).valuesPerLine> {
    static constexpr std::size_t kMaxBytes = 3;
    explicit AsciiPbmPixels(std::int32_t threshold) : isBlack(threshold) {}
    char* PutRun(const RgbPixel* pixels, std::size_t count, char* out) {
        // Arithmetic, not a branch: in a dithered picture a branch on each pixel would be
        // mispredicted every other time.
        return PutLines(count, out, [&](std::size_t i, char* o) { return PutBit(o, isBlack(pixels[i])); });
    }
    void UsePalette(const RgbPixel* entries) { blacks.Use(entries, isBlack); }
    char* PutIndexedRun(const std::uint8_t* indices, std::size_t count, char* out) {
        return PutLines(count, out, [&](std::size_t i, char* o) { return PutBit(o, blacks.of[indices[i]]); });
    }
    static char* PutBit(char* o, unsigned black) {
        o[0] = static_cast<char>('0' + black);
        o[1] = ' ';
        return o + 2;
    }
    BlackTest isBlack;
    PaletteBlacks blacks;
};

struct AsciiPgmPixels : TextLines<VariantOf(AsciiPgm).valuesPerLine> {
    static constexpr std::size_t kMaxBytes = 5;
    char* PutRun(const RgbPixel* pixels, std::size_t count, char* out) {
        return PutLines(count, out,
                        [&](std::size_t i, char* o) { return PutDecimalAndSpace(o, GrayLevel(pixels[i])); });
    }
    void UsePalette(const RgbPixel* entries) { grays.Use(entries); }
    char* PutIndexedRun(const std::uint8_t* indices, std::size_t count, char* out) {
        return PutLines(count, out,
                        [&](std::size_t i, char* o) { return PutDecimalAndSpace(o, grays.of[indices[i]]); });
    }
    PaletteGrays grays;
};

struct AsciiPpmPixels : TextLines<VariantOf(AsciiPpm).valuesPerLine> {
    static constexpr std::size_t kMaxBytes = 13;
    char* PutRun(const RgbPixel* pixels, std::size_t count, char* out) {
        return PutLines(count, out, [&](std::size_t i, char* o) { return PutPixel(o, pixels[i]); });
    }
    void UsePalette(const RgbPixel* entries) { std::copy(entries, entries + 256, palette); }
    char* PutIndexedRun(const std::uint8_t* indices, std::size_t count, char* out) {
        return PutLines(count, out, [&](std::size_t i, char* o) { return PutPixel(o, palette[indices[i]]); });
    }
    static char* PutPixel(char* o, const RgbPixel& pixel) {
        o = PutDecimalAndSpace(o, pixel.red);
        o = PutDecimalAndSpace(o, pixel.green);
        return PutDecimalAndSpace(o, pixel.blue);
    }
    RgbPixel palette[256] = {};
};

// Eight pixels a byte, the leftmost in the most significant bit; every row starts a new byte and
// the bits past a row's last pixel are 0.
struct BinaryPbmPixels {
    static constexpr std::size_t kMaxBytes = 1;
    static constexpr std::size_t kPixelsPerUnit = 8;
    explicit BinaryPbmPixels(std::int32_t threshold) : isBlack(threshold) {}
    char* PutRun(const RgbPixel* pixels, std::size_t count, char* out) {
        return PackBits(count, out, [&](std::size_t i) { return isBlack(pixels[i]) ? 1u : 0u; });
    }
    void UsePalette(const RgbPixel* entries) { blacks.Use(entries, isBlack); }
    char* PutIndexedRun(const std::uint8_t* indices, std::size_t count, char* out) {
        return PackBits(count, out, [&](std::size_t i) { return unsigned{blacks.of[indices[i]]}; });
    }
    // The bits blackAt(0) ... blackAt(count - 1), eight a byte.
    template <class BlackAt>
    static char* PackBits(std::size_t count, char* out, BlackAt blackAt) {
        const std::size_t whole = count / 8;
        for (std::size_t j = 0; j < whole; ++j) {
            unsigned byte = 0;
            for (std::size_t k = 0; k < 8; ++k)
                byte = byte << 1 | blackAt(8 * j + k);
            *out++ = static_cast<char>(byte);
        }
        // Only the row's last run leaves pixels over; they make the row's last byte.
        const std::size_t rest = count % 8;
        if (rest > 0) {
            unsigned byte = 0;
            for (std::size_t k = 0; k < rest; ++k)
                byte = byte << 1 | blackAt(8 * whole + k);
            *out++ = static_cast<char>(byte << (8 - rest));
        }
        return out;
    }
    BlackTest isBlack;
    PaletteBlacks blacks;
};

struct BinaryPgmPixels {
    static constexpr std::size_t kMaxBytes = 1;
    static constexpr std::size_t kPixelsPerUnit = 1;
    char* PutRun(const RgbPixel* __restrict pixels, std::size_t count, char* __restrict out) {
        PutGrayLevels(pixels, count, reinterpret_cast<std::uint8_t*>(out));
        return out + count;
    }
    void UsePalette(const RgbPixel* entries) { grays.Use(entries); }
    char* PutIndexedRun(const std::uint8_t* __restrict indices, std::size_t count, char* __restrict out) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<char>(grays.of[indices[i]]);
        return out + count;
    }
    PaletteGrays grays;
};

struct BinaryPpmPixels {
    static constexpr std::size_t kMaxBytes = 3;
    static constexpr std::size_t kPixelsPerUnit = 1;
    char* PutRun(const RgbPixel* __restrict pixels, std::size_t count, char* __restrict out) {
        for (std::size_t i = 0; i < count; ++i) {
            out[3 * i] = static_cast<char>(pixels[i].red);
            out[3 * i + 1] = static_cast<char>(pixels[i].green);
            out[3 * i + 2] = static_cast<char>(pixels[i].blue);
        }
        return out + 3 * count;
    }
    void UsePalette(const RgbPixel* entries) {
        for (int i = 0; i < 256; ++i) {
            const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(entries[i].red),
                                           static_cast<std::uint8_t>(entries[i].green),
                                           static_cast<std::uint8_t>(entries[i].blue), 0};
            std::memcpy(&colours[i], bytes, sizeof bytes);
        }
    }
    // Four bytes a pixel, each store overlapping the next pixel's by one, but for the last pixel,
    // which takes its three alone: the run never writes past its own bytes.
    char* PutIndexedRun(const std::uint8_t* __restrict indices, std::size_t count, char* __restrict out) {
        if (count == 0) return out;
        for (std::size_t i = 0; i + 1 < count; ++i)
            std::memcpy(out + 3 * i, &colours[indices[i]], 4);
        std::memcpy(out + 3 * (count - 1), &colours[indices[count - 1]], 3);
        return out + 3 * count;
    }
    std::uint32_t colours[256] = {};  // each entry's three bytes as they are written, and one more
};

using AnyPixels = std::variant<AsciiPbmPixels, AsciiPgmPixels, AsciiPpmPixels, BinaryPbmPixels,
                               BinaryPgmPixels, BinaryPpmPixels>;

AnyPixels PixelsFor(const PnmVariant& variant, std::int32_t threshold) {
    switch (variant.encoding) {
        case PixelEncoding::BlackOrWhite:
            return variant.binary ? AnyPixels(BinaryPbmPixels(threshold))
                                  : AnyPixels(AsciiPbmPixels(threshold));
        case PixelEncoding::Rgb:
            return variant.binary ? AnyPixels(BinaryPpmPixels()) : AnyPixels(AsciiPpmPixels());
        case PixelEncoding::Gray:
            break;
    }
    return variant.binary ? AnyPixels(BinaryPgmPixels()) : AnyPixels(AsciiPgmPixels());
}

std::string Header(const PnmVariant& variant, std::int32_t width, std::int32_t height) {
    const char* lineEnd = variant.binary ? "\n" : "\r\n";
    std::string header = variant.magic;
    header += lineEnd;
    header += std::to_string(width);
    header += ' ';
    header += std::to_string(height);
    header += lineEnd;
    if (!UsesThreshold(variant)) {
        header += "255";  // the greatest sample value
        header += lineEnd;
    }
    return header;
}

// Runs as long as the output buffer has room for: the encoders' inner loops never stop to look
// at the buffer. putRun(x, n, out) puts pixels x to x + n of the part.
template <class Encoder, class PutRun>
void PutRuns(PnmOutput& output, std::size_t count, PutRun putRun) {
    char* out = output.Cursor();
    std::size_t x = 0;
    while (x < count) {
        std::size_t fit = output.Room(out) / Encoder::kMaxBytes;
        fit -= fit % Encoder::kPixelsPerUnit;
        if (fit == 0) {
            out = output.Drain(out);
            continue;
        }
        const std::size_t n = count - x < fit ? count - x : fit;
        out = putRun(x, n, out);
        x += n;
    }
    output.Done(out);
}

}  // namespace

class PnmEncoder::Pixels {
public:
    explicit Pixels(AnyPixels pixels) : any(pixels) {}
    AnyPixels any;
};

PnmEncoder::PnmEncoder(PnmOutput& output, int format, std::int32_t threshold, std::int32_t width,
                       std::int32_t height)
    : output_(output), pixels_(std::make_unique<Pixels>(PixelsFor(VariantOf(format), threshold))) {
    output_.Append(Header(VariantOf(format), width, height));
}

PnmEncoder::~PnmEncoder() = default;

template <class PutRun>
void PnmEncoder::PutPart(std::size_t count, PutRun putRun) {
    std::visit(
        [&](auto& encoder) {
            using Encoder = std::decay_t<decltype(encoder)>;
            PutRuns<Encoder>(output_, count, [&](std::size_t x, std::size_t n, char* out) {
                return putRun(encoder, x, n, out);
            });
        },
        pixels_->any);
}

void PnmEncoder::PutRowPart(const RgbPixel* pixels, std::size_t count) {
    PutPart(count, [&](auto& encoder, std::size_t x, std::size_t n, char* out) {
        return encoder.PutRun(pixels + x, n, out);
    });
}

void PnmEncoder::UsePalette(const RgbPixel* entries) {
    std::visit([&](auto& encoder) { encoder.UsePalette(entries); }, pixels_->any);
}

void PnmEncoder::PutIndexedRowPart(const std::uint8_t* indices, std::size_t count) {
    PutPart(count, [&](auto& encoder, std::size_t x, std::size_t n, char* out) {
        return encoder.PutIndexedRun(indices + x, n, out);
    });
}

void PnmEncoder::PutPicture(const RgbImage& picture) {
    const std::size_t width = picture.width > 0 ? static_cast<std::size_t>(picture.width) : 0;
    const std::size_t height = picture.height > 0 ? static_cast<std::size_t>(picture.height) : 0;
    for (std::size_t y = 0; y < height; ++y)
        PutRowPart(picture.pixels.get() + y * width, width);
}
