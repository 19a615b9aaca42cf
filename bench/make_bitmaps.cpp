// Writes the benchmark's inputs: photo-like bitmaps (smooth gradients with noise on top) at 24, 8,
// 4 and 1 bits per pixel, and a folder of small 24-bit ones.
//
//   make_bitmaps DIR   creates DIR/big24.bmp, big8.bmp, big4.bmp, big1.bmp (6000 x 4000) and
//                      DIR/folder/small000.bmp ... small099.bmp (640 x 480)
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
