// GrayLevel on colours worked out by hand; then the gray levels of a run against GrayLevel one
// pixel at a time, for every colour there is, in runs of every length up to 17 (so that the
// pixels left over after whole groups count too).
#include "rastrel/gray_levels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(GrayLevel, WeighsTheChannels60To117To23) {
    struct Case {
        RgbPixel pixel;
        int gray;
    };
    const Case cases[] = {{{255, 0, 0}, 76}, {{0, 255, 0}, 149},     {{0, 0, 255}, 29}, {{200, 100, 50}, 124},
                          {{0, 0, 0}, 0},    {{255, 255, 255}, 255}, {{1, 1, 1}, 1},    {{77, 77, 77}, 77}};
    for (const Case& c : cases)
        EXPECT_EQ(GrayLevel(c.pixel), c.gray) << c.pixel.red << c.pixel.green;
}

TEST(GrayLevels, EveryColourGivesItsGrayLevel) {
    constexpr std::size_t kRun = 4096;
    std::vector<RgbPixel> pixels(kRun);
    std::vector<std::uint8_t> out(kRun);
    int wrong = 0;
    for (std::uint32_t first = 0; first < (1u << 24); first += kRun) {
        for (std::size_t i = 0; i < kRun; ++i) {
            const std::uint32_t colour = first + static_cast<std::uint32_t>(i);
            pixels[i] = RgbPixel{static_cast<std::int32_t>(colour >> 16),
                                 static_cast<std::int32_t>(colour >> 8 & 255),
                                 static_cast<std::int32_t>(colour & 255)};
        }
        PutGrayLevels(pixels.data(), kRun, out.data());
        for (std::size_t i = 0; i < kRun; ++i) {
            if (out[i] != GrayLevel(pixels[i]) && ++wrong <= 5)
                ADD_FAILURE() << "colour " << std::hex << first + i << ": " << int{out[i]};
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(GrayLevels, RunsOfAnyLengthLeaveWhatFollowsThem) {
    std::vector<RgbPixel> pixels;
    for (int i = 0; i < 17; ++i)
        pixels.push_back(RgbPixel{i * 15, 255 - i * 15, (i * 77) & 255});
    for (std::size_t count = 0; count <= pixels.size(); ++count) {
        SCOPED_TRACE(count);
        std::vector<std::uint8_t> out(pixels.size() + 1, 0xAB);
        PutGrayLevels(pixels.data(), count, out.data());
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(out[i], GrayLevel(pixels[i])) << i;
        for (std::size_t i = count; i < out.size(); ++i)
            EXPECT_EQ(out[i], 0xAB) << "written past the run at " << i;
    }
}

}  // namespace
