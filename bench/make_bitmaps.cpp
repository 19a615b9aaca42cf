// Writes the benchmark's inputs: photo-like bitmaps (smooth gradients with noise on top) at 24, 8,
// 4 and 1 bits per pixel, the same picture at 32 bits (bit fields with alpha, as programs that
// save alpha write it) and in RLE8 codes, and a folder of small 24-bit ones.
//
//   make_bitmaps DIR   creates DIR/big24.bmp, big8.bmp, big4.bmp, big1.bmp, big32.bmp, rle8.bmp
//                      (6000 x 4000) and DIR/folder/small000.bmp ... small099.bmp (640 x 480)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Small, fast and the same on every run, so that every run times the same files.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : state_(seed | 1) {}
    // -amplitude to +amplitude, roughly triangular like sensor noise.
    int Next(int amplitude) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        const int a = static_cast<int>(state_ & 0xFF);
        const int b = static_cast<int>(state_ >> 8 & 0xFF);
        return (a + b - 255) * amplitude / 255;
    }

private:
    std::uint64_t state_;
};

int Clamp(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// A smooth colour field: each channel the sum of a gradient along x and one along y, each a few
// slow waves, so neighbouring pixels are alike as in a photograph. Built from per-column and
// per-row tables, which keeps 24 million pixels quick.
struct Field {
    std::vector<int> column[3];
    std::vector<int> row[3];

    Field(int width, int height) {
        for (int c = 0; c < 3; ++c) {
            column[c].resize(static_cast<std::size_t>(width));
            row[c].resize(static_cast<std::size_t>(height));
            for (int x = 0; x < width; ++x) {
                const double t = static_cast<double>(x) / width;
                column[c][static_cast<std::size_t>(x)] =
                    static_cast<int>(64 + 50 * t + 40 * std::sin(2 * kPi * (t * (c + 1.5) + 0.3 * c)));
            }
            for (int y = 0; y < height; ++y) {
                const double t = static_cast<double>(y) / height;
                row[c][static_cast<std::size_t>(y)] =
                    static_cast<int>(40 * (1 - t) + 35 * std::cos(2 * kPi * (t * (2.5 - c * 0.5) + 0.2 * c)));
            }
        }
    }
    int At(int channel, int x, int y) const {
        return column[channel][static_cast<std::size_t>(x)] + row[channel][static_cast<std::size_t>(y)];
    }
};

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

struct Rgb {
    int r, g, b;
};

// Writes a bitmap with the classic 40-byte header; pixel(x, y) gives the colour (24 bits) or the
// palette index (1, 4, 8 bits) at column x of image row y (0 = top).
template <class PixelAt>
bool WriteBitmap(const std::string& name, int width, int height, int bits, const std::vector<Rgb>& palette,
                 PixelAt pixel) {
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * bits + 31) / 32 * 4;
    const std::uint32_t offset = 14 + 40 + 4 * static_cast<std::uint32_t>(palette.size());
    const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> header;
    header.push_back('B');
    header.push_back('M');
    PutLe(header, offset + imageBytes, 4);
    PutLe(header, 0, 4);
    PutLe(header, offset, 4);
    PutLe(header, 40, 4);
    PutLe(header, static_cast<std::uint32_t>(width), 4);
    PutLe(header, static_cast<std::uint32_t>(height), 4);
    PutLe(header, 1, 2);
    PutLe(header, static_cast<std::uint32_t>(bits), 2);
    PutLe(header, 0, 4);
    PutLe(header, imageBytes, 4);
    PutLe(header, 2835, 4);
    PutLe(header, 2835, 4);
    PutLe(header, static_cast<std::uint32_t>(palette.size()), 4);
    PutLe(header, 0, 4);
    for (const Rgb& c : palette) {
        header.push_back(static_cast<std::uint8_t>(c.b));
        header.push_back(static_cast<std::uint8_t>(c.g));
        header.push_back(static_cast<std::uint8_t>(c.r));
        header.push_back(0);
    }

    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    std::vector<std::uint8_t> row(rowBytes);
    for (int y = height - 1; y >= 0 && ok; --y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = pixel(x, y);
            if (bits == 24) {
                row[3 * static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(v);
                row[3 * static_cast<std::size_t>(x) + 1] = static_cast<std::uint8_t>(v >> 8);
                row[3 * static_cast<std::size_t>(x) + 2] = static_cast<std::uint8_t>(v >> 16);
            } else {
                const std::size_t bit = static_cast<std::size_t>(x) * bits;
                const int shift = 8 - bits - static_cast<int>(bit % 8);
                row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | v << shift);
            }
        }
        ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    return std::fclose(file) == 0 && ok;
}

// The file header and a 124-byte information header: biCompression 3 with the masks of
// red, green, blue and alpha for 32 bits, or 1 for RLE8 with a palette.
std::vector<std::uint8_t> V5Header(int width, int height, int bits, std::uint32_t compression,
                                   const std::vector<Rgb>& palette, std::uint32_t imageBytes) {
    const std::uint32_t offset = 14 + 124 + 4 * static_cast<std::uint32_t>(palette.size());
    std::vector<std::uint8_t> header{'B', 'M'};
    PutLe(header, offset + imageBytes, 4);
    PutLe(header, 0, 4);
    PutLe(header, offset, 4);
    PutLe(header, 124, 4);
    PutLe(header, static_cast<std::uint32_t>(width), 4);
    PutLe(header, static_cast<std::uint32_t>(height), 4);
    PutLe(header, 1, 2);
    PutLe(header, static_cast<std::uint32_t>(bits), 2);
    PutLe(header, compression, 4);
    PutLe(header, imageBytes, 4);
    PutLe(header, 2835, 4);
    PutLe(header, 2835, 4);
    PutLe(header, static_cast<std::uint32_t>(palette.size()), 4);
    PutLe(header, 0, 4);
    const bool masked = compression == 3;
    PutLe(header, masked ? 0x00FF0000 : 0, 4);
    PutLe(header, masked ? 0x0000FF00 : 0, 4);
    PutLe(header, masked ? 0x000000FF : 0, 4);
    PutLe(header, masked ? 0xFF000000 : 0, 4);
    PutLe(header, 0x73524742, 4);  // 'sRGB'
    header.resize(14 + 124, 0);
    for (const Rgb& c : palette) {
        header.push_back(static_cast<std::uint8_t>(c.b));
        header.push_back(static_cast<std::uint8_t>(c.g));
        header.push_back(static_cast<std::uint8_t>(c.r));
        header.push_back(0);
    }
    return header;
}

bool WriteFile(const std::string& name, const std::vector<std::uint8_t>& header,
               const std::vector<std::uint8_t>& body) {
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
                    std::fwrite(body.data(), 1, body.size(), file) == body.size();
    return std::fclose(file) == 0 && ok;
}

// The RLE8 codes of one row of indices: a run for three or more equal indices, absolute runs
// for the rest, an end of line after it.
void EncodeRle8Row(const std::vector<std::uint8_t>& row, std::vector<std::uint8_t>& out) {
    std::size_t x = 0;
    while (x < row.size()) {
        std::size_t run = 1;
        while (x + run < row.size() && run < 255 && row[x + run] == row[x])
            ++run;
        if (run >= 3) {
            out.push_back(static_cast<std::uint8_t>(run));
            out.push_back(row[x]);
            x += run;
            continue;
        }
        // Indices as they are up to the next run of three, at most 255 of them.
        std::size_t end = x;
        while (end < row.size() && end - x < 255 &&
               !(end + 2 < row.size() && row[end] == row[end + 1] && row[end] == row[end + 2]))
            ++end;
        const std::size_t count = end - x;
        if (count < 3) {  // too short for an absolute run: runs of one or two
            for (std::size_t i = x; i < end; ++i) {
                out.push_back(1);
                out.push_back(row[i]);
            }
        } else {
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(count));
            out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(x),
                       row.begin() + static_cast<std::ptrdiff_t>(end));
            if (count % 2 == 1) out.push_back(0);
        }
        x = end;
    }
    out.push_back(0);
    out.push_back(0);
}

// The noisy colour of one pixel, each channel 0 to 255.
Rgb Colour(const Field& field, Noise& noise, int x, int y) {
    return Rgb{Clamp(field.At(0, x, y) + noise.Next(24)), Clamp(field.At(1, x, y) + noise.Next(24)),
               Clamp(field.At(2, x, y) + noise.Next(24))};
}

bool WriteSet(const std::string& dir, const std::string& prefix, int width, int height, bool allDepths,
              std::uint64_t seed) {
    const Field field(width, height);
    Noise noise(seed);
    bool ok = WriteBitmap(dir + "/" + prefix + "24.bmp", width, height, 24, {}, [&](int x, int y) {
        const Rgb c = Colour(field, noise, x, y);
        return static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b);
    });
    if (!allDepths) return ok;

    // 8 bits: all 256 entries, a colour cube of 8 reds, 8 greens and 4 blues.
    std::vector<Rgb> cube;
    for (int i = 0; i < 256; ++i)
        cube.push_back(Rgb{(i >> 5) * 255 / 7, (i >> 2 & 7) * 255 / 7, (i & 3) * 255 / 3});
    ok = ok && WriteBitmap(dir + "/" + prefix + "8.bmp", width, height, 8, cube, [&](int x, int y) {
             const Rgb c = Colour(field, noise, x, y);
             return static_cast<std::uint32_t>((c.r * 8 / 256) << 5 | (c.g * 8 / 256) << 2 | c.b * 4 / 256);
         });

    // 4 bits: sixteen warm-to-cool tones, picked by the pixel's brightness.
    std::vector<Rgb> tones;
    for (int i = 0; i < 16; ++i)
        tones.push_back(Rgb{i * 17, i * 15 + 10, 255 - i * 12});
    ok = ok && WriteBitmap(dir + "/" + prefix + "4.bmp", width, height, 4, tones, [&](int x, int y) {
             const Rgb c = Colour(field, noise, x, y);
             return static_cast<std::uint32_t>((c.r + 2 * c.g + c.b) / 4 * 16 / 256);
         });

    // 1 bit: black and white, the brightness against a noisy threshold, like a dithered photo.
    const std::vector<Rgb> mono = {{0, 0, 0}, {255, 255, 255}};
    ok = ok && WriteBitmap(dir + "/" + prefix + "1.bmp", width, height, 1, mono, [&](int x, int y) {
             const Rgb c = Colour(field, noise, x, y);
             return (c.r + 2 * c.g + c.b) / 4 + noise.Next(96) > 128 ? 1u : 0u;
         });
    // 32 bits: blue, green, red and an alpha that varies across the picture.
    std::vector<std::uint8_t> pixels32;
    pixels32.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = Colour(field, noise, x, y);
            pixels32.insert(pixels32.end(),
                            {static_cast<std::uint8_t>(c.b), static_cast<std::uint8_t>(c.g),
                             static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(x * 255 / width)});
        }
    }
    ok = ok &&
         WriteFile(dir + "/" + prefix + "32.bmp",
                   V5Header(width, height, 32, 3, {}, static_cast<std::uint32_t>(pixels32.size())), pixels32);
    pixels32 = {};

    // RLE8: the 8-bit picture's indices in run-length codes, with the same palette.
    std::vector<std::uint8_t> codes, row(static_cast<std::size_t>(width));
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = Colour(field, noise, x, y);
            row[static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>((c.r * 8 / 256) << 5 | (c.g * 8 / 256) << 2 | c.b * 4 / 256);
        }
        EncodeRle8Row(row, codes);
    }
    codes.push_back(0);
    codes.push_back(1);
    ok =
        ok && WriteFile(dir + "/rle8.bmp",
                        V5Header(width, height, 8, 1, cube, static_cast<std::uint32_t>(codes.size())), codes);

    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_bitmaps DIR\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = WriteSet(dir, "big", 6000, 4000, true, 1);
    for (int i = 0; i < 100 && ok; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "folder/small%03d_", i);
        ok = WriteSet(dir, name, 640, 480, false, static_cast<std::uint64_t>(i) + 2);
    }
    if (!ok) std::fputs("make_bitmaps: cannot write the bitmaps\n", stderr);
    return ok ? 0 : 1;
}
