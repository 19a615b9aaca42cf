// The six variants share one writing loop; each differs only in its header and in how it puts
// down a pixel. P1, P2 and P3 end every line with CR LF, P4, P5 and P6 their header lines with
// LF, on every platform: the file is written in binary mode and the line ends are our own.
#include "pnm_writers.h"

#include <array>
#include <cstring>

#include "pnm_output.h"

namespace {

struct Decimal {
    char text[4];  // the digits, padded so that four bytes can always be copied
    unsigned length;
};

constexpr std::array<Decimal, 256> MakeDecimals() {
    std::array<Decimal, 256> table{};
    for (unsigned v = 0; v < 256; ++v) {
        Decimal& d = table[v];
        if (v >= 100) d.text[d.length++] = static_cast<char>('0' + v / 100);
        if (v >= 10) d.text[d.length++] = static_cast<char>('0' + v / 10 % 10);
        d.text[d.length++] = static_cast<char>('0' + v % 10);
    }
    return table;
}
constexpr std::array<Decimal, 256> kDecimals = MakeDecimals();

char* PutDecimal(char* out, int value) {
    const Decimal& d = kDecimals[static_cast<unsigned>(value)];
    std::memcpy(out, d.text, sizeof d.text);
    return out + d.length;
}

bool IsBlack(const RgbPixel& pixel, std::int32_t threshold) { return GrayLevel(pixel) <= threshold; }

// The text variants put a line end after every perLine-th value of the file, counting on across
// rows, and a space after every other value, the last one included.
class TextLines {
public:
    explicit TextLines(int perLine) : perLine_(perLine) {}
    char* Separate(char* out) {
        if (++column_ < perLine_) {
            *out++ = ' ';
            return out;
        }
        column_ = 0;
        *out++ = '\r';
        *out++ = '\n';
        return out;
    }
    char* EndRow(char* out) { return out; }

private:
    int perLine_;
    int column_ = 0;
};

struct AsciiPbmPixels : TextLines {
    explicit AsciiPbmPixels(std::int32_t threshold) : TextLines(34), threshold(threshold) {}
    char* Put(const RgbPixel& pixel, char* out) {
        *out++ = IsBlack(pixel, threshold) ? '1' : '0';
        return Separate(out);
    }
    std::int32_t threshold;
};

struct AsciiPgmPixels : TextLines {
    AsciiPgmPixels() : TextLines(17) {}
    char* Put(const RgbPixel& pixel, char* out) { return Separate(PutDecimal(out, GrayLevel(pixel))); }
};

struct AsciiPpmPixels : TextLines {
    AsciiPpmPixels() : TextLines(5) {}
    char* Put(const RgbPixel& pixel, char* out) {
        out = PutDecimal(out, pixel.red);
        *out++ = ' ';
        out = PutDecimal(out, pixel.green);
        *out++ = ' ';
        out = PutDecimal(out, pixel.blue);
        return Separate(out);
    }
};

// Eight pixels a byte, the leftmost in the most significant bit; every row starts a new byte and
// the bits past a row's last pixel are 0.
struct BinaryPbmPixels {
    explicit BinaryPbmPixels(std::int32_t threshold) : threshold(threshold) {}
    char* Put(const RgbPixel& pixel, char* out) {
        bits = static_cast<unsigned>(bits << 1 | (IsBlack(pixel, threshold) ? 1u : 0u));
        if (++count == 8) {
            *out++ = static_cast<char>(bits);
            bits = 0;
            count = 0;
        }
        return out;
    }
    char* EndRow(char* out) {
        if (count > 0) *out++ = static_cast<char>(bits << (8 - count));
        bits = 0;
        count = 0;
        return out;
    }
    std::int32_t threshold;
    unsigned bits = 0;
    int count = 0;
};

struct BinaryPgmPixels {
    char* Put(const RgbPixel& pixel, char* out) {
        *out++ = static_cast<char>(GrayLevel(pixel));
        return out;
    }
    char* EndRow(char* out) { return out; }
};

struct BinaryPpmPixels {
    char* Put(const RgbPixel& pixel, char* out) {
        out[0] = static_cast<char>(pixel.red);
        out[1] = static_cast<char>(pixel.green);
        out[2] = static_cast<char>(pixel.blue);
        return out + 3;
    }
    char* EndRow(char* out) { return out; }
};

std::string Header(int format, const RgbImage& image) {
    const char* lineEnd = format <= AsciiPpm ? "\r\n" : "\n";
    std::string header(1, 'P');
    header += static_cast<char>('0' + format);
    header += lineEnd;
    header += std::to_string(image.width);
    header += ' ';
    header += std::to_string(image.height);
    header += lineEnd;
    if (format != AsciiPbm && format != BinaryPbm) {
        header += "255";
        header += lineEnd;
    }
    return header;
}

// One pass over the pixels in image order, top row first.
template <class Pixels>
int WritePnm(const char* path, int format, const RgbImage& image, Pixels pixels) {
    PnmOutput output(OutputPathFor(path, format));
    if (!output.Created()) return 0;
    output.Append(Header(format, image).c_str());
    const std::size_t width = image.width > 0 ? static_cast<std::size_t>(image.width) : 0;
    const std::size_t height = image.height > 0 ? static_cast<std::size_t>(image.height) : 0;
    char* out = output.Cursor();
    for (std::size_t y = 0; y < height; ++y) {
        const RgbPixel* row = image.pixels.get() + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            if (output.NeedsDrain(out)) out = output.Drain(out);
            out = pixels.Put(row[x], out);
        }
        out = pixels.EndRow(out);
    }
    output.Done(out);
    return output.Finish();
}

}  // namespace

std::string OutputPathFor(const char* path, int format) {
    const std::size_t length = std::strlen(path);
    if (length < 3) return std::string();
    const char* suffix = "pgm";
    if (format == AsciiPbm || format == BinaryPbm) suffix = "pbm";
    if (format == AsciiPpm || format == BinaryPpm) suffix = "ppm";
    return std::string(path, length - 3) + suffix;
}

int WriteAsciiPbm(const char* path, const RgbImage& image, std::int32_t threshold) {
    return WritePnm(path, AsciiPbm, image, AsciiPbmPixels(threshold));
}
int WriteAsciiPgm(const char* path, const RgbImage& image) {
    return WritePnm(path, AsciiPgm, image, AsciiPgmPixels());
}
int WriteAsciiPpm(const char* path, const RgbImage& image) {
    return WritePnm(path, AsciiPpm, image, AsciiPpmPixels());
}
int WriteBinaryPbm(const char* path, const RgbImage& image, std::int32_t threshold) {
    return WritePnm(path, BinaryPbm, image, BinaryPbmPixels(threshold));
}
int WriteBinaryPgm(const char* path, const RgbImage& image) {
    return WritePnm(path, BinaryPgm, image, BinaryPgmPixels());
}
int WriteBinaryPpm(const char* path, const RgbImage& image) {
    return WritePnm(path, BinaryPpm, image, BinaryPpmPixels());
}
