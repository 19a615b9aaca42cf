// The six variants share one writing loop; each differs only in its header, in the samples a
// pixel becomes and in how samples are written. P1, P2 and P3 end every line with CR LF, P4, P5
// and P6 their header lines with LF, on every platform: the file is written in binary mode and
// the line ends are our own.
#include "pnm_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "pixel_kernels.h"
#include "rastrel/gray_levels.h"
#include "rastrel/pnm_variants.h"
#include "stream_seams.h"

namespace {

// What the widest stores may write past the last byte that counts (four-byte decimal copies, the
// eight-byte copies of a palette's samples).
constexpr std::size_t kSlack = 32;
// The most bytes one pixel can take in any variant: "255 255 255 " and part of a line's end (P3).
constexpr std::size_t kWidestPixelBytes = 13;
// The pixels taken at a time: their samples (three bytes each at most) stay in the first-level
// cache between the two steps. A multiple of 8, so that every chunk but a part's last fills whole
// binary PBM bytes; and never more than the smallest drained output buffer holds, however small
// the buffer is made (the fuzzers' build).
constexpr std::size_t kChunkPixels =
    std::min<std::size_t>(2048, (kLeastOutputDrainBytes - kSlack) / kWidestPixelBytes / 8 * 8);
static_assert(kChunkPixels % 8 == 0 && kChunkPixels > 0);
static_assert(kChunkPixels * kWidestPixelBytes + kSlack <= kLeastOutputDrainBytes);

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

// How a variant writes its samples.
enum class Writing {
    Raw,          // P5 and P6: the samples are the bytes
    Bits,         // P4: eight pixels a byte, 1 for black (a gray level at or below the threshold)
    TextBits,     // P1: the same bits as the digits 0 and 1
    TextDecimal,  // P2 and P3: each sample in decimal
};

// How the file stores the pixels handed over as they are.
enum class Stored {
    None,      // decoded first
    Channels,  // whole-byte channels
    Indices1,  // palette indices, eight a byte, the first in the most significant bit
    Indices4,  // two a byte, the first in the high half
    Indices8,  // one a byte
};

// The indices of every byte value: two of 4 bits, the high half first, and eight of 1 bit, the
// most significant first, as they lie in memory.
constexpr std::array<std::array<std::uint8_t, 2>, 256> MakeNibbleIndices() {
    std::array<std::array<std::uint8_t, 2>, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        table[b] = {static_cast<std::uint8_t>(b >> 4), static_cast<std::uint8_t>(b & 15)};
    return table;
}
constexpr std::array<std::array<std::uint8_t, 8>, 256> MakeBitIndices() {
    std::array<std::array<std::uint8_t, 8>, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        for (unsigned k = 0; k < 8; ++k)
            table[b][k] = static_cast<std::uint8_t>(b >> (7 - k) & 1);
    }
    return table;
}
constexpr auto kNibbleIndices = MakeNibbleIndices();
constexpr auto kBitIndices = MakeBitIndices();

// count indices from bytes of two (of eight) each, unpacked into scratch.
const std::uint8_t* IndicesOfNibbles(const std::uint8_t* bytes, std::size_t count, std::uint8_t* scratch) {
    for (std::size_t j = 0; j < count / 2; ++j)
        std::memcpy(scratch + 2 * j, kNibbleIndices[bytes[j]].data(), 2);
    if (count % 2 != 0) scratch[count - 1] = kNibbleIndices[bytes[count / 2]][0];
    return scratch;
}
const std::uint8_t* IndicesOfBits(const std::uint8_t* bytes, std::size_t count, std::uint8_t* scratch) {
    for (std::size_t j = 0; j < count / 8; ++j)
        std::memcpy(scratch + 8 * j, kBitIndices[bytes[j]].data(), 8);
    if (count % 8 != 0) std::memcpy(scratch + count / 8 * 8, kBitIndices[bytes[count / 8]].data(), count % 8);
    return scratch;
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

// The most bytes one pixel of the variant takes, separators and line ends included.
std::size_t MostBytesOfPixel(const PnmVariant& variant) {
    if (variant.binary) return variant.encoding == PixelEncoding::Rgb ? 3 : 1;
    return variant.encoding == PixelEncoding::Rgb ? kWidestPixelBytes : 5;
}

// About how many bytes the variant's pixels of a picture take: exactly for the binary variants;
// for text, as if each sample took three digits and its separator, as most of a photograph's do.
std::uint64_t ExpectedPixelBytes(const PnmVariant& variant, std::int32_t width, std::int32_t height) {
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    const std::uint64_t samples = variant.encoding == PixelEncoding::Rgb ? 3 * pixels : pixels;
    if (!variant.binary) return UsesThreshold(variant) ? 2 * pixels : 4 * samples;
    if (UsesThreshold(variant))
        return (static_cast<std::uint64_t>(width) + 7) / 8 * static_cast<std::uint64_t>(height);
    return samples;
}

}  // namespace

std::size_t PixelsOfPieceText(int format) {
    return kPieceTextBytes / MostBytesOfPixel(VariantOf(format));
}

class PnmEncoder::Samples {
public:
    Samples(const PnmVariant& variant, std::int32_t threshold, const RgbPixel* palette)
        : rgb(variant.encoding == PixelEncoding::Rgb),
          perPixel(rgb ? 3 : 1),
          threshold(static_cast<std::uint8_t>(std::clamp(threshold, 0, 255))),
          kernels(Kernels()) {
        if (variant.binary) {
            writing = UsesThreshold(variant) ? Writing::Bits : Writing::Raw;
        } else {
            writing = UsesThreshold(variant) ? Writing::TextBits : Writing::TextDecimal;
        }
        maxBytes = writing == Writing::Raw    ? perPixel
                   : writing == Writing::Bits ? 1
                   : rgb                      ? kWidestPixelBytes
                                              : 5;
        pixelsPerLine = static_cast<std::size_t>(variant.valuesPerLine);
        UsePalette(palette);
    }

    // The variant's one rule for what pixels become: the gray level of each, or its channels.
    void OfPixels(const RgbPixel* pixels, std::size_t count, std::uint8_t* out) const {
        if (!rgb) {
            PutGrayLevels(pixels, count, out);
            return;
        }
        for (std::size_t i = 0; i < count; ++i, out += 3) {
            out[0] = static_cast<std::uint8_t>(pixels[i].red);
            out[1] = static_cast<std::uint8_t>(pixels[i].green);
            out[2] = static_cast<std::uint8_t>(pixels[i].blue);
        }
    }

    void OfChannels(const std::uint8_t* bytes, std::size_t count, std::uint8_t* out) const {
        if (rgb) {
            kernels.rgbOfBytes(bytes, count, channels, out);
        } else {
            kernels.graysOfBytes(bytes, count, channels, out);
        }
    }

    // From one-byte indices; the four-byte copies write one byte past each pixel's three.
    void OfIndices(const std::uint8_t* indices, std::size_t count, std::uint8_t* out) const {
        if (!rgb) {
            for (std::size_t i = 0; i < count; ++i)
                out[i] = grays[indices[i]];
            return;
        }
        for (std::size_t i = 0; i < count; ++i)
            std::memcpy(out + 3 * i, &colours[indices[i]], 4);
    }

    // From bytes of two indices each; the eight-byte copies write past the six that count.
    void OfNibbles(const std::uint8_t* bytes, std::size_t count, std::uint8_t* out) const {
        const std::size_t whole = count / 2;
        if (!rgb) {
            for (std::size_t j = 0; j < whole; ++j)
                std::memcpy(out + 2 * j, &grayPairs[bytes[j]], 2);
            if (count % 2 != 0) out[count - 1] = grays[bytes[whole] >> 4];
            return;
        }
        for (std::size_t j = 0; j < whole; ++j)
            std::memcpy(out + 6 * j, &colourPairs[bytes[j]], 8);
        if (count % 2 != 0) std::memcpy(out + 6 * whole, &colours[bytes[whole] >> 4], 4);
    }

    // From bytes of eight indices each.
    void OfBits(const std::uint8_t* bytes, std::size_t count, std::uint8_t* out) const {
        const std::size_t whole = count / 8;
        const std::size_t rest = count % 8;
        if (!rgb) {
            for (std::size_t j = 0; j < whole; ++j)
                std::memcpy(out + 8 * j, &grayEights[bytes[j]], 8);
            if (rest != 0) std::memcpy(out + 8 * whole, &grayEights[bytes[whole]], rest);
            return;
        }
        for (std::size_t j = 0; j < whole; ++j)
            std::memcpy(out + 24 * j, colourEights[bytes[j]].data(), 24);
        if (rest != 0) std::memcpy(out + 24 * whole, colourEights[bytes[whole]].data(), 3 * rest);
    }

    // A binary PBM's bytes straight from indices, for count pixels (whole bytes but for a part's
    // last): each index's bit, and the bits of every byte of 4- or 1-bit indices, were worked out
    // from the palette's gray levels by the same threshold as the samples' (UsePalette).
    char* BitsOfIndices(const std::uint8_t* indices, std::size_t count, char* out) const {
        const std::size_t whole = count / 8;
        for (std::size_t j = 0; j < whole; ++j, indices += 8) {
            unsigned byte = 0;
            for (std::size_t k = 0; k < 8; ++k)
                byte = byte << 1 | blackOf[indices[k]];
            out[j] = static_cast<char>(byte);
        }
        return LastBits(out + whole, count % 8, [&](std::size_t k) { return blackOf[indices[k]]; });
    }
    char* BitsOfNibbles(const std::uint8_t* bytes, std::size_t count, char* out) const {
        const std::size_t whole = count / 8;
        kernels.packIndexBlacks(bytes, whole, blackNibbles, reinterpret_cast<std::uint8_t*>(out));
        bytes += 4 * whole;
        return LastBits(out + whole, count % 8, [&](std::size_t k) {
            return blackOf[k % 2 == 0 ? bytes[k / 2] >> 4 : bytes[k / 2] & 15];
        });
    }
    char* BitsOfBits(const std::uint8_t* bytes, std::size_t count, char* out) const {
        const std::size_t whole = count / 8;
        // Every bit goes its own way: to the bit of index 1 where it is set, of index 0 where not.
        // As a formula, not a table, the loop takes 16 or 32 bytes at a time.
        const std::uint8_t ones = blackEights[255], zeros = blackEights[0];
        const std::uint8_t* __restrict in = bytes;
        std::uint8_t* __restrict to = reinterpret_cast<std::uint8_t*>(out);
        for (std::size_t j = 0; j < whole; ++j)
            to[j] = static_cast<std::uint8_t>((in[j] & ones) | (~in[j] & zeros));
        return LastBits(out + whole, count % 8,
                        [&](std::size_t k) { return blackOf[bytes[whole] >> (7 - k) & 1]; });
    }

    // The line of text as it stands after pixels pixels of the file.
    void ContinueAt(std::uint64_t pixels) {
        column_ = pixelsPerLine == 0 ? 0 : static_cast<std::size_t>(pixels % pixelsPerLine) * (rgb ? 3 : 1);
    }

    // Writes the samples of count pixels at out and returns the moved cursor.
    char* Write(const std::uint8_t* samples, std::size_t count, char* out) {
        return WriteSamples(samples, count, out, column_);
    }

    // For ASCII PPM: count pixels given as indices, each the text of its entry.
    char* WriteEntries(const std::uint8_t* indices, std::size_t count, char* out) {
        const auto entry = [this](std::uint8_t index, char* o) {
            const EntryText& e = entryTexts[index];
            std::memcpy(o, e.text, sizeof e.text);
            return o + e.length;
        };
        // The line counts values, three a pixel.
        std::size_t pixels = column_ / 3;
        out = PutLines<VariantOf(AsciiPpm).valuesPerLine>(indices, count, out, entry, pixels);
        column_ = 3 * pixels;
        return out;
    }

    // ASCII PPM: a pixel's three values are one copy of its entry's text. (For P1 and P2 the
    // entry's text is the value's own, and the table of values is the smaller and the faster.)
    bool WritesEntries() const { return writing == Writing::TextDecimal && rgb; }

    // The samples of count pixels at out, column the values on the text line so far; returns
    // the moved cursor.
    char* WriteSamples(const std::uint8_t* samples, std::size_t count, char* out, std::size_t& column) const {
        switch (writing) {
            case Writing::Raw:
                std::memcpy(out, samples, count * perPixel);
                return out + count * perPixel;
            case Writing::Bits: {
                kernels.packBlacks(samples, count, threshold, reinterpret_cast<std::uint8_t*>(out));
                return out + (count + 7) / 8;
            }
            case Writing::TextBits:
                // Arithmetic, not a branch: in a dithered picture a branch on each pixel would be
                // mispredicted every other time.
                return PutLines<VariantOf(AsciiPbm).valuesPerLine>(
                    samples, count, out,
                    [this](std::uint8_t level, char* o) {
                        o[0] = static_cast<char>('0' + (level <= threshold ? 1 : 0));
                        o[1] = ' ';
                        return o + 2;
                    },
                    column);
            case Writing::TextDecimal:
                break;
        }
        const auto decimal = [](std::uint8_t value, char* o) {
            const Decimal& d = kDecimals[value];
            std::memcpy(o, d.text, sizeof d.text);
            return o + d.length;
        };
        // A PPM line holds its pixels' three values each.
        return rgb ? PutLines<3 * VariantOf(AsciiPpm).valuesPerLine>(samples, 3 * count, out, decimal, column)
                   : PutLines<VariantOf(AsciiPgm).valuesPerLine>(samples, count, out, decimal, column);
    }

    const bool rgb;
    const std::size_t perPixel;  // samples
    const std::uint8_t threshold;
    const PixelKernels& kernels;
    Writing writing;
    std::size_t maxBytes = 0;       // that one pixel can take, separators and line ends included
    std::size_t pixelsPerLine = 0;  // text
    Stored stored = Stored::None;
    ChannelBytes channels{3, 2, 1, 0};
    alignas(16) std::uint8_t chunk[3 * kChunkPixels + kSlack];

private:
    // The text variants put a line end after every perLine-th value of the file, counting on
    // across rows, and a space after every other value, the last one included. The values are
    // written with their spaces; a line end then takes the place of the last space.
    // The whole lines in the middle of a run go in a loop of a fixed count, which the compiler
    // unrolls: no branch to mispredict at the end of every line.
    template <std::size_t perLine, class PutOne>
    static char* PutLines(const std::uint8_t* values, std::size_t count, char* out, PutOne put,
                          std::size_t& column) {
        std::size_t i = 0;
        if (column != 0) {  // the rest of the line the last run began
            const std::size_t lineLeft = perLine - column;
            const std::size_t n = count < lineLeft ? count : lineLeft;
            for (; i < n; ++i)
                out = put(values[i], out);
            column += n;
            if (column < perLine) return out;
            column = 0;
            out[-1] = '\r';
            *out++ = '\n';
        }
        for (; count - i >= perLine; i += perLine) {
            for (std::size_t k = 0; k < perLine; ++k)
                out = put(values[i + k], out);
            out[-1] = '\r';
            *out++ = '\n';
        }
        column = count - i;
        for (; i < count; ++i)
            out = put(values[i], out);
        return out;
    }

    // The row's last byte of a binary PBM, of rest pixels (none: no byte), the bits past them 0.
    template <class BlackAt>
    static char* LastBits(char* out, std::size_t rest, BlackAt blackAt) {
        if (rest == 0) return out;
        unsigned byte = 0;
        for (std::size_t k = 0; k < rest; ++k)
            byte = byte << 1 | blackAt(k);
        *out = static_cast<char>(byte << (8 - rest));
        return out + 1;
    }

    // The palette's entries through the same rule, and the samples of every byte of 4- and
    // 1-bit indices made from them.
    void UsePalette(const RgbPixel* palette) {
        static const RgbPixel kBlack[256] = {};
        std::uint8_t entries[3 * 256];
        OfPixels(palette ? palette : kBlack, 256, entries);
        for (unsigned i = 0; i < 256; ++i) {
            if (rgb) {
                const std::uint8_t bytes[4] = {entries[3 * i], entries[3 * i + 1], entries[3 * i + 2], 0};
                std::memcpy(&colours[i], bytes, 4);
            } else {
                grays[i] = entries[i];
            }
        }
        for (unsigned b = 0; b < 256; ++b) {
            const std::uint8_t pair[2] = {static_cast<std::uint8_t>(b >> 4),
                                          static_cast<std::uint8_t>(b & 15)};
            std::uint8_t eight[8];
            for (unsigned k = 0; k < 8; ++k)
                eight[k] = static_cast<std::uint8_t>(b >> (7 - k) & 1);
            // Room for the four-byte copies past the last pixel's samples, gray or colour.
            std::uint8_t two[8] = {}, all[32] = {};
            OfIndices(pair, 2, two);
            OfIndices(eight, 8, all);
            if (rgb) {
                std::memcpy(&colourPairs[b], two, 8);
                std::memcpy(colourEights[b].data(), all, 24);
            } else {
                std::memcpy(&grayPairs[b], two, 2);
                std::memcpy(&grayEights[b], all, 8);
            }
        }
        if (!rgb) {
            for (unsigned i = 0; i < 256; ++i)
                blackOf[i] = grays[i] <= threshold ? 1 : 0;
            blackNibbles = 0;
            for (unsigned e = 0; e < 16; ++e)
                blackNibbles = static_cast<std::uint16_t>(blackNibbles | blackOf[e] << e);
            for (unsigned b = 0; b < 256; ++b) {
                unsigned byte = 0;
                for (unsigned k = 0; k < 8; ++k)
                    byte = byte << 1 | blackOf[b >> (7 - k) & 1];
                blackEights[b] = static_cast<std::uint8_t>(byte);
            }
        }
        // Each entry's text, written by the variant's own writer from the entry's samples.
        if (!WritesEntries()) return;
        for (unsigned i = 0; i < 256; ++i) {
            const std::uint8_t index = static_cast<std::uint8_t>(i);
            std::uint8_t samples[3 + kSlack];
            OfIndices(&index, 1, samples);
            char text[3 * 4 + 2 + kSlack] = {};
            std::size_t column = 0;
            entryTexts[i].length = static_cast<std::uint32_t>(WriteSamples(samples, 1, text, column) - text);
            std::memcpy(entryTexts[i].text, text, sizeof entryTexts[i].text);
        }
    }

    std::size_t column_ = 0;  // text: values on the line so far
    std::uint8_t grays[256] = {};
    std::uint32_t colours[256] = {};  // each entry's three bytes as they are written, and one more
    std::uint16_t grayPairs[256] = {};
    std::uint64_t grayEights[256] = {};
    std::uint64_t colourPairs[256] = {};
    std::array<std::uint8_t, 24> colourEights[256] = {};
    std::uint8_t blackOf[256] = {};  // 1 for an entry at or below the threshold
    struct EntryText {
        char text[16];  // the text of a pixel of the entry, its last space included, and padding
        std::uint32_t length;
    };
    EntryText entryTexts[256] = {};      // for the text variants
    std::uint16_t blackNibbles = 0;      // bit e for an entry e of 4-bit indices that is black
    std::uint8_t blackEights[256] = {};  // the eight bits of a byte of 1-bit indices
};

PnmEncoder::PnmEncoder(PnmOutput& output, int format, std::int32_t threshold, const BitmapLayout& layout)
    : output_(output),
      samples_(std::make_unique<Samples>(VariantOf(format), threshold, layout.palette.entries)),
      format_(format),
      threshold_(threshold),
      layout_(&layout),
      width_(layout.width),
      height_(layout.height) {
    output_.Append(Header(VariantOf(format), layout.width, layout.height));
    output_.Expect(ExpectedPixelBytes(VariantOf(format), layout.width, layout.height));
    Samples& s = *samples_;
    if (layout.coding == PixelCoding::Indexed) {
        s.stored = layout.bitCount == 1   ? Stored::Indices1
                   : layout.bitCount == 4 ? Stored::Indices4
                   : layout.bitCount == 8 ? Stored::Indices8
                                          : Stored::None;
    } else if (layout.coding == PixelCoding::Bgr && layout.bitCount == 24) {
        s.stored = Stored::Channels;
        s.channels = ChannelBytes{3, 2, 1, 0};
    } else if (layout.coding == PixelCoding::BitFields && layout.bitCount == 32) {
        const ColourField fields[3] = {layout.red, layout.green, layout.blue};
        const bool wholeBytes = std::all_of(std::begin(fields), std::end(fields), [](const ColourField& f) {
            return f.bits == 8 && f.shift % 8 == 0 && f.shift <= 24;
        });
        if (wholeBytes) {
            s.stored = Stored::Channels;
            s.channels = ChannelBytes{4, layout.red.shift / 8, layout.green.shift / 8, layout.blue.shift / 8};
        }
    }
}

PnmEncoder::PnmEncoder(PnmOutput& output, int format, std::int32_t threshold, std::int32_t width,
                       std::int32_t height)
    : output_(output),
      samples_(std::make_unique<Samples>(VariantOf(format), threshold, nullptr)),
      format_(format),
      threshold_(threshold),
      width_(width),
      height_(height) {
    output_.Append(Header(VariantOf(format), width, height));
    output_.Expect(ExpectedPixelBytes(VariantOf(format), width, height));
}

std::unique_ptr<PnmEncoder> PnmEncoder::TwinInto(PnmOutput& output) const {
    if (layout_) return std::make_unique<PnmEncoder>(output, format_, threshold_, *layout_);
    return std::make_unique<PnmEncoder>(output, format_, threshold_, width_, height_);
}

PnmEncoder::~PnmEncoder() = default;

void PnmEncoder::ContinueAt(std::uint64_t pixelsBefore) {
    samples_->ContinueAt(pixelsBefore);
}

template <class SamplesOf>
void PnmEncoder::PutChunksOfSamples(std::size_t count, SamplesOf samplesOf) {
    Samples& s = *samples_;
    for (std::size_t x = 0; x < count; x += kChunkPixels) {
        const std::size_t n = count - x < kChunkPixels ? count - x : kChunkPixels;
        char* out = output_.Cursor();
        if (output_.Room(out) < n * s.maxBytes + kSlack) out = output_.Drain(out);
        if (s.writing == Writing::Raw) {
            // The samples are the output's bytes: put them there at once.
            samplesOf(x, n, reinterpret_cast<std::uint8_t*>(out));
            out += n * s.perPixel;
        } else {
            samplesOf(x, n, s.chunk);
            out = s.Write(s.chunk, n, out);
        }
        output_.Done(out);
    }
}

template <class BitsOf>
void PnmEncoder::PutChunksOfBits(std::size_t count, BitsOf bitsOf) {
    for (std::size_t x = 0; x < count; x += kChunkPixels) {
        const std::size_t n = count - x < kChunkPixels ? count - x : kChunkPixels;
        char* out = output_.Cursor();
        if (output_.Room(out) < n / 8 + kSlack) out = output_.Drain(out);
        output_.Done(bitsOf(x, n, out));
    }
}

void PnmEncoder::PutRowPart(const RgbPixel* pixels, std::size_t count) {
    PutChunksOfSamples(count, [&](std::size_t x, std::size_t n, std::uint8_t* out) {
        samples_->OfPixels(pixels + x, n, out);
    });
}

template <class IndicesOf>
void PnmEncoder::PutChunksOfEntries(std::size_t count, IndicesOf indicesOf) {
    Samples& s = *samples_;
    for (std::size_t x = 0; x < count; x += kChunkPixels) {
        const std::size_t n = count - x < kChunkPixels ? count - x : kChunkPixels;
        char* out = output_.Cursor();
        if (output_.Room(out) < n * s.maxBytes + kSlack) out = output_.Drain(out);
        output_.Done(s.WriteEntries(indicesOf(x, n, s.chunk), n, out));
    }
}

template <class SamplesOf, class BitsOf, class IndicesOf>
void PnmEncoder::PutChunksOfIndices(std::size_t count, SamplesOf samplesOf, BitsOf bitsOf,
                                    IndicesOf indicesOf) {
    if (samples_->writing == Writing::Bits) {
        PutChunksOfBits(count, bitsOf);
    } else if (samples_->WritesEntries()) {
        PutChunksOfEntries(count, indicesOf);
    } else {
        PutChunksOfSamples(count, samplesOf);
    }
}

void PnmEncoder::PutIndexedRowPart(const std::uint8_t* indices, std::size_t count) {
    const Samples& s = *samples_;
    PutChunksOfIndices(
        count, [&](std::size_t x, std::size_t n, std::uint8_t* out) { s.OfIndices(indices + x, n, out); },
        [&](std::size_t x, std::size_t n, char* out) { return s.BitsOfIndices(indices + x, n, out); },
        [&](std::size_t x, std::size_t, std::uint8_t*) { return indices + x; });
}

bool PnmEncoder::StoresRowsAsTheyAre() const {
    return samples_->stored != Stored::None;
}

void PnmEncoder::PutStoredRowPart(const std::uint8_t* bytes, std::size_t count) {
    const Samples& s = *samples_;
    switch (s.stored) {
        case Stored::Channels:
            PutChunksOfSamples(count, [&](std::size_t x, std::size_t n, std::uint8_t* out) {
                s.OfChannels(bytes + x * s.channels.stride, n, out);
            });
            return;
        case Stored::Indices8:
            PutIndexedRowPart(bytes, count);
            return;
        case Stored::Indices4:
            PutChunksOfIndices(
                count,
                [&](std::size_t x, std::size_t n, std::uint8_t* out) { s.OfNibbles(bytes + x / 2, n, out); },
                [&](std::size_t x, std::size_t n, char* out) {
                    return s.BitsOfNibbles(bytes + x / 2, n, out);
                },
                [&](std::size_t x, std::size_t n, std::uint8_t* scratch) {
                    return IndicesOfNibbles(bytes + x / 2, n, scratch);
                });
            return;
        case Stored::Indices1:
            PutChunksOfIndices(
                count,
                [&](std::size_t x, std::size_t n, std::uint8_t* out) { s.OfBits(bytes + x / 8, n, out); },
                [&](std::size_t x, std::size_t n, char* out) { return s.BitsOfBits(bytes + x / 8, n, out); },
                [&](std::size_t x, std::size_t n, std::uint8_t* scratch) {
                    return IndicesOfBits(bytes + x / 8, n, scratch);
                });
            return;
        case Stored::None:
            break;
    }
}

void PnmEncoder::PutPicture(const RgbImage& picture) {
    const std::size_t width = picture.width > 0 ? static_cast<std::size_t>(picture.width) : 0;
    const std::size_t height = picture.height > 0 ? static_cast<std::size_t>(picture.height) : 0;
    for (std::size_t y = 0; y < height; ++y)
        PutRowPart(picture.pixels.get() + y * width, width);
}
