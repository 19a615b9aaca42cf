// Every version of the vector kernels this processor has, forced one after the other: first each
// kernel against the plain one and the gray rule on runs of every length around the vector
// widths, then whole conversions of every bitmap kind the encoder takes as stored, in every
// variant and width class, against the reference encoder.
#include "pixel_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "all_kinds_fixtures.h"
#include "bmp_builder.h"
#include "file_bytes.h"
#include "rastrel/bitmap_reader.h"
#include "rastrel/convert_file.h"
#include "rastrel/gray_levels.h"
#include "rastrel/output_path.h"
#include "rastrel/unique_file.h"
#include "reference_pnm.h"
#include "temp_dir.h"

namespace {

// Puts each available level in force for the scope, and the run's own back afterwards.
class EachLevel {
public:
    // Notes the level in force before anything changes it and collects the available ones. It
    // switches nothing itself: the tests call UseKernelLevel for each entry of Levels().
    EachLevel() : before_(ActiveKernelLevel()) {
        std::string names;
        for (const KernelLevel level : kKernelLevels) {
            if (!KernelLevelAvailable(level)) continue;
            levels_.push_back(level);
            names += std::string(" ") + KernelLevelName(level);
        }
        ::testing::Test::RecordProperty("levels", names);
#if defined(__x86_64__) || defined(__i386__)
        // Every x86-64 processor has SSE2, and the 32-bit program asks for it.
        EXPECT_TRUE(KernelLevelAvailable(KernelLevel::Sse2));
#endif
    }
    ~EachLevel() {
        // Runs also when a failed ASSERT returns from the test early, so a forced level does not
        // stay in force for the tests that follow.
        UseKernelLevel(before_);
    }
    const std::vector<KernelLevel>& Levels() const {
        return levels_;
    }

private:
    KernelLevel before_;
    // In the order of kKernelLevels, without those this processor lacks.
    std::vector<KernelLevel> levels_;
};

// Runs from one pixel to past two 32-pixel steps, and a few long ones.
std::vector<std::size_t> RunLengths() {
    // Length 0 is in the list too: an empty run must write nothing, which the guard bytes in the
    // test check. The lengths up to 100 leave every possible remainder after steps of 8, 16 or 32
    // pixels.
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 100; ++n)
        lengths.push_back(n);
    for (std::size_t n : {255u, 256u, 257u, 1000u, 2047u, 2048u, 2049u})
        lengths.push_back(n);
    return lengths;
}

// Bytes per pixel, then the places of red, green and blue within the pixel: 3, 2, 1, 0 is the
// blue, green, red order of 24-bit bitmap rows. The last layout has its channels in no regular
// order and byte 2 unused, so a kernel cannot pass by assuming that they are neighbours.
const ChannelBytes kLayouts[] = {{3, 2, 1, 0}, {4, 2, 1, 0}, {4, 0, 1, 2}, {4, 3, 2, 1}, {4, 1, 3, 0}};

TEST(PixelKernels, EveryLevelGivesThePlainBytesAndTheGrayRule) {
    EachLevel each;
    ASSERT_TRUE(KernelLevelAvailable(KernelLevel::Plain));
    UseKernelLevel(KernelLevel::Plain);
    // A copy, not a reference, so that it keeps the plain kernels when the loop below puts other
    // levels in force.
    const PixelKernels plain = Kernels();
    for (const KernelLevel level : each.Levels()) {
        SCOPED_TRACE(KernelLevelName(level));
        ASSERT_TRUE(UseKernelLevel(level));
        ASSERT_EQ(ActiveKernelLevel(), level);
        // Fetched after the switch, since Kernels() gives those of the level in force.
        const PixelKernels& k = Kernels();
        for (const std::size_t n : RunLengths()) {
            SCOPED_TRACE(n);
            for (const ChannelBytes& where : kLayouts) {
                // Noise, then the extremes of every channel, where a lane's sum would overflow.
                for (const std::uint8_t fill : {0, 1, 255}) {
                    // A fill of 1 stands for noise, with a seed that changes with the length; 0
                    // and 255 replace every byte. At 255 the weighted sum is 255 * (60 + 117 + 23)
                    // = 51,000, which fits an unsigned 16-bit lane but not a signed one, whose
                    // limit is 32,767.
                    std::vector<std::uint8_t> bytes =
                        Noise(n * where.stride, static_cast<std::uint32_t>(n) + fill);
                    if (fill != 1) bytes.assign(bytes.size(), fill);
                    // One byte more than the run needs, filled with 0xAA, shows a kernel that
                    // writes past its end.
                    std::vector<std::uint8_t> grays(n + 1, 0xAA), rgb(3 * n + 1, 0xAA);
                    k.graysOfBytes(bytes.data(), n, where, grays.data());
                    k.rgbOfBytes(bytes.data(), n, where, rgb.data());
                    EXPECT_EQ(grays[n], 0xAA) << "written past the run";
                    EXPECT_EQ(rgb[3 * n], 0xAA) << "written past the run";
                    // Mismatches are counted and reported once per run, so a broken kernel does
                    // not give a message for every pixel.
                    int wrong = 0;
                    for (std::size_t i = 0; i < n; ++i) {
                        const std::uint8_t* p = bytes.data() + i * where.stride;
                        const RgbPixel pixel{p[where.red], p[where.green], p[where.blue]};
                        wrong += grays[i] != GrayLevel(pixel);
                        wrong += rgb[3 * i] != pixel.red || rgb[3 * i + 1] != pixel.green ||
                                 rgb[3 * i + 2] != pixel.blue;
                    }
                    EXPECT_EQ(wrong, 0) << "stride " << where.stride << ", red at " << where.red;
                }
            }
            const std::vector<std::uint8_t> levels = Noise(n, 7 * static_cast<std::uint32_t>(n));
            // 127 and 128 lie on both sides of the point where a byte compared as signed changes
            // sign; 0 and 255 are the ends, where only level 0 and every level are black.
            for (const int threshold : {0, 1, 127, 128, 254, 255}) {
                // Rounded up to whole bytes, plus one guard byte: 9 pixels need 2 bytes and get 3.
                // Comparing the whole vectors also covers the unused bits of the last pixel byte.
                std::vector<std::uint8_t> bits((n + 7) / 8 + 1, 0xAA), expected((n + 7) / 8 + 1, 0xAA);
                k.packBlacks(levels.data(), n, static_cast<std::uint8_t>(threshold), bits.data());
                plain.packBlacks(levels.data(), n, static_cast<std::uint8_t>(threshold), expected.data());
                EXPECT_EQ(bits, expected) << "threshold " << threshold;
                // Checks the rule itself as well, since two kernels could agree on a wrong answer.
                // Pixel 10, for example, is bit 5 of byte 1.
                for (std::size_t i = 0; i < n; ++i)
                    ASSERT_EQ(bits[i / 8] >> (7 - i % 8) & 1, levels[i] <= threshold ? 1 : 0) << i;
            }
            // n bytes of PBM from 4-bit indices: no entry black, all, and mixes.
            const std::vector<std::uint8_t> indices = Noise(4 * n, 11 * static_cast<std::uint32_t>(n));
            // Bit k of blacks says whether palette entry k is black, so 0x0001 marks entry 0 alone
            // and 0x8000 entry 15 alone. Four bytes hold eight indices and give one byte of PBM.
            for (const std::uint16_t blacks : {0x0000, 0xFFFF, 0x0001, 0x8000, 0x5A3C}) {
                std::vector<std::uint8_t> bits(n + 1, 0xAA), expected(n + 1, 0xAA);
                k.packIndexBlacks(indices.data(), n, blacks, bits.data());
                plain.packIndexBlacks(indices.data(), n, blacks, expected.data());
                EXPECT_EQ(bits, expected) << "entries " << blacks;
                for (std::size_t i = 0; i < 8 * n; ++i) {
                    // The high half of a byte is the left pixel. For the byte 0xA3 the indices are
                    // 10 and 3; with blacks 0x5A3C, bit 10 is 0 and bit 3 is 1, so the pixels come
                    // out white, then black.
                    const unsigned index = i % 2 == 0 ? indices[i / 2] >> 4 : indices[i / 2] & 15;
                    ASSERT_EQ(bits[i / 8] >> (7 - i % 8) & 1, blacks >> index & 1) << i;
                }
            }
        }
    }
}

// One sort of bitmap for the conversion test. The field kinds goes both to ReadBitmap and to
// ConvertFileTo, so that the two accept the same files; make is a plain function pointer, so the
// lambdas in kKinds can capture nothing.
struct Kind {
    const char* what;
    BitmapKinds kinds;
    std::vector<std::uint8_t> (*make)(std::int32_t width, std::int32_t height, std::uint32_t seed);
};

// Takes three noise bytes for each entry; with 0 entries the palette is empty, as the 24-bit kind
// needs.
std::vector<RgbPixel> NoisyPalette(std::size_t entries, std::uint32_t seed) {
    const std::vector<std::uint8_t> bytes = Noise(3 * entries, seed);
    std::vector<RgbPixel> palette;
    for (std::size_t i = 0; i < entries; ++i)
        palette.push_back({bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]});
    return palette;
}

// A bitmap of bits per pixel whose rows are noise; a palette of paletteEntries before them.
std::vector<std::uint8_t> NoisyBmp(std::uint16_t bits, std::size_t paletteEntries, std::int32_t width,
                                   std::int32_t height, std::uint32_t seed) {
    // A row has its bits rounded up to whole bytes: 3 pixels of 4 bits are 12 bits, so 2 bytes.
    // The 4 bits left over are noise too and must not reach the output. Row seeds start at seed +
    // 1, so no row repeats the palette's noise.
    BmpRecipe recipe;
    recipe.bits = bits;
    recipe.width = width;
    recipe.height = height;
    recipe.palette = NoisyPalette(paletteEntries, seed);
    recipe.coloursUsed = static_cast<std::uint32_t>(paletteEntries);
    for (std::int32_t y = 0; y < height; ++y)
        recipe.rows.push_back(Noise((static_cast<std::size_t>(width) * bits + 7) / 8, seed + 1 + y));
    return BuildBmp(recipe);
}

// Four bytes a pixel, for the 32-bit kinds; each row has a seed of its own.
std::vector<std::vector<std::uint8_t>> NoisyRows(std::int32_t width, std::int32_t height,
                                                 std::uint32_t seed) {
    std::vector<std::vector<std::uint8_t>> rows;
    for (std::int32_t y = 0; y < height; ++y)
        rows.push_back(Noise(4 * static_cast<std::size_t>(width), seed + y));
    return rows;
}

// Palettes of 13 and 200 colours are shorter than their indices can reach, so noise rows may also
// hold indices with no entry, such as 13 to 15 in 4 bits. Those must come out as ReadBitmap reads
// them.
const Kind kKinds[] = {
    {"1 bit", BitmapKinds::Default,
     [](std::int32_t w, std::int32_t h, std::uint32_t s) { return NoisyBmp(1, 2, w, h, s); }},
    {"4 bits, 13 colours", BitmapKinds::Default,
     [](std::int32_t w, std::int32_t h, std::uint32_t s) { return NoisyBmp(4, 13, w, h, s); }},
    {"8 bits, 200 colours", BitmapKinds::Default,
     [](std::int32_t w, std::int32_t h, std::uint32_t s) { return NoisyBmp(8, 200, w, h, s); }},
    {"24 bits", BitmapKinds::Default,
     [](std::int32_t w, std::int32_t h, std::uint32_t s) { return NoisyBmp(24, 0, w, h, s); }},
    {"32 bits, red in the third byte", BitmapKinds::All,
     [](std::int32_t w, std::int32_t, std::uint32_t s) {
         return fixtures::BitFieldBmp(32, w, NoisyRows(w, 3, s), {0x00FF0000, 0x0000FF00, 0x000000FF});
     }},
    {"32 bits, red in the first byte", BitmapKinds::All,
     [](std::int32_t w, std::int32_t, std::uint32_t s) {
         // Pixels are stored lowest byte first, so these masks put red in byte 0, green in byte 2
         // and blue in byte 3, with byte 1 unused between them.
         return fixtures::BitFieldBmp(32, w, NoisyRows(w, 3, s), {0x000000FF, 0x00FF0000, 0xFF000000});
     }},
    {"32 bits of 10-bit fields", BitmapKinds::All,
     [](std::int32_t w, std::int32_t, std::uint32_t s) {
         // Fields of 10 bits cross byte borders, so no ChannelBytes can describe this layout and
         // the samples have to be brought down to 8 bits.
         return fixtures::BitFieldBmp(32, w, NoisyRows(w, 3, s), {0x3FF00000, 0x000FFC00, 0x000003FF});
     }},
    {"RLE8", BitmapKinds::All,
     [](std::int32_t w, std::int32_t h, std::uint32_t s) {
         return fixtures::RleBmp(8, w, h, NoisyPalette(256, s), fixtures::NoisyRleCodes(false, w, h, s));
     }},
};

TEST(PixelKernels, EveryLevelConvertsEveryKindWidthAndVariantAsTheReference) {
    EachLevel each;
    const std::int32_t widths[] = {1,  2,  3,  5,  7,  8,  9,  15, 16, 17,  31,
                                   32, 33, 47, 48, 49, 63, 64, 65, 97, 2049};
    TempDir dir;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        for (const std::int32_t width : widths) {
            SCOPED_TRACE("width " + std::to_string(width));
            const std::string input =
                dir.Write("in.bmp", kind.make(width, 3, static_cast<std::uint32_t>(width)));
            // Opened anew for each width and closed at the end of the loop body, before in.bmp is
            // written again. The picture read here is what the reference encoder works from for
            // every level and format.
            UniqueFile stream(std::fopen(input.c_str(), "rb"));
            const RgbImage picture = ReadBitmap(stream.get(), kind.kinds);
            ASSERT_TRUE(picture.pixels);
            for (const KernelLevel level : each.Levels()) {
                SCOPED_TRACE(KernelLevelName(level));
                ASSERT_TRUE(UseKernelLevel(level));
                for (int format = AsciiPbm; format <= BinaryPpm; ++format) {
                    SCOPED_TRACE(format);
                    // With formats numbered 1 to 6 this gives 40 to 240, all within 0 to 255, so
                    // no threshold is brought to 128.
                    const int threshold = 40 * format;
                    // The ASCII and binary variants of a type share one name, so each output has
                    // to be compared before the next format replaces it.
                    const std::string output = OutputPathFor(input.c_str(), format);
                    ASSERT_TRUE(ConvertFileTo(input.c_str(), output.c_str(), format, threshold, kind.kinds)
                                    .Converted());
                    const std::string expected = ReferencePnm(picture, format, threshold);
                    ASSERT_TRUE(ReadBytes(output) ==
                                std::vector<std::uint8_t>(expected.begin(), expected.end()));
                }
            }
        }
    }
}

}  // namespace
