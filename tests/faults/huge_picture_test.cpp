// Enormous pictures. Tiny files whose headers claim them either fail at once, creating nothing,
// or convert into a complete output; a full-size sparse file of 16000 x 16000 pixels converts
// exactly, also in the 32-bit program, which could never hold it in memory. Either way the
// conversion runs in rastrel-convert, and its peak memory, as the system reports it, stays a few
// MiB: the conversion streams, and its memory does not grow with the picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "shell_quote.h"

#include "fault_fixtures.h"
#include "rastrel/convert_file.h"

namespace {

struct HugeClaim {
    const char* what;
    std::uint16_t bits;
    std::int32_t width;
    std::int32_t height;
    bool withinLimit;  // at most (2^32 - 1) / 12 pixels, which converts
};

const HugeClaim kClaims[] = {
    {"24 bit, 16384 x 16384: 3 GiB of pixels", 24, 16384, 16384, true},
    {"1 bit, 65535 x 65535: 48 GiB", 1, 65535, 65535, false},
    {"8 bit, 46341 x 46341: over 2^31 pixels", 8, 46341, 46341, false},
    {"24 bit, 2^31 - 1 x 1", 24, 2147483647, 1, false},
    {"4 bit, 1 x 2^31 - 1", 4, 1, 2147483647, false},
};

// What a conversion may hold at once, whatever the picture, its helper threads included (one a
// processor but one, at most 8, each holding a piece of the picture and its text). Under Wine a
// thread costs some 2 MiB more of the system's own; AddressSanitizer's shadow memory and
// quarantine come on top.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kPeakLimit = 256ull << 20;
#elif defined(_WIN32)
constexpr std::uint64_t kPeakLimit = (8ull << 20) + 8 * (2ull << 20);
#else
constexpr std::uint64_t kPeakLimit = 8ull << 20;
#endif

// Under Wine every process carries some 13 MiB of the system's own DLLs before it does anything;
// there the limit is on what the conversion adds to rastrel-convert doing nothing (--version).
std::uint64_t SystemBaseline(const TempDir& dir) {
#ifdef _WIN32
    static const std::uint64_t baseline = [&] {
        const ProgramRun run = RunProgram({RASTREL_CONVERT_PATH, "--version"}, dir.File("version.txt"));
        std::filesystem::remove(dir.File("version.txt"));
        EXPECT_GT(run.peakKiB, 0) << "the system did not tell the peak";
        return static_cast<std::uint64_t>(run.peakKiB) * 1024;
    }();
    return baseline;
#else
    (void)dir;
    return 0;
#endif
}

void ExpectLittleMemory(const ProgramRun& run, const TempDir& dir) {
    const std::uint64_t peak = static_cast<std::uint64_t>(run.peakKiB) * 1024;
    EXPECT_GT(peak, 0u) << "the system did not tell the peak";
    EXPECT_LT(peak, SystemBaseline(dir) + kPeakLimit);
}

std::vector<std::uint8_t> ClaimFile(const HugeClaim& claim) {
    BmpRecipe recipe;
    recipe.bits = claim.bits;
    recipe.width = claim.width;
    recipe.height = claim.height;
    if (claim.bits != 24) recipe.palette.assign(std::size_t{1} << claim.bits, RgbPixel{255, 255, 255});
    recipe.rows = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};  // the start of the bottom row, white
    return BuildBmp(recipe);
}

// The P4 file of the picture: the bottom row starts with white pixels, all else is black.
std::uint64_t P4Size(const HugeClaim& claim) {
    const std::string header =
        "P4\n" + std::to_string(claim.width) + " " + std::to_string(claim.height) + "\n";
    return header.size() +
           static_cast<std::uint64_t>(claim.height) * ((static_cast<std::uint64_t>(claim.width) + 7) / 8);
}

int ByteAt(const std::string& file, std::uint64_t offset) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    return in.get();
}

TEST(FaultHugePicture, ATinyFileClaimingAnEnormousPictureCostsNoMemory) {
    for (const HugeClaim& claim : kClaims) {
        SCOPED_TRACE(claim.what);
        TempDir dir;
        const std::vector<std::uint8_t> file = ClaimFile(claim);
        const std::string input = dir.Write("huge.bmp", file);
        const std::string output = dir.File("huge.pbm");
        const ProgramRun run = RunProgram({RASTREL_CONVERT_PATH, "-f", "P4", input}, dir.File("errors.txt"));
        std::filesystem::remove(dir.File("errors.txt"));
        ASSERT_TRUE(run.exited) << "rastrel-convert did not end normally";
        ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status;
        const int result = run.status == 0 ? 1 : 0;
        ExpectLittleMemory(run, dir);
        EXPECT_EQ(result, claim.withinLimit ? 1 : 0);
        if (result == 1) {
            ASSERT_EQ(std::filesystem::file_size(output), P4Size(claim));
            // The top row is black (1 bits), the bottom row starts with the file's two white pixels.
            const std::uint64_t rowBytes = (static_cast<std::uint64_t>(claim.width) + 7) / 8;
            EXPECT_EQ(ByteAt(output, P4Size(claim) - claim.height * rowBytes), 0xFF);
            EXPECT_EQ(ByteAt(output, P4Size(claim) - rowBytes), 0x3F);
            EXPECT_EQ(dir.Names(), (std::vector<std::string>{"huge.bmp", "huge.pbm"}));
            std::filesystem::remove(output);
        }
        EXPECT_TRUE(Contents(dir.Path()) == (FolderContents{{"huge.bmp", file}}));
    }
}

// Rows of 16000 pixels a line, 16000 lines: 768 MB of pixel data, which the file leaves a hole
// (zeros, so black) but for one white pixel at the top left and one at the bottom right.
TEST(FaultHugePicture, ASparse16000By16000BitmapConvertsExactlyInLittleMemory) {
    constexpr std::int32_t kSide = 16000;
    constexpr std::uint64_t kRowStride = 3 * kSide;
    TempDir dir;
    BmpRecipe recipe;
    recipe.width = kSide;
    recipe.height = kSide;
    const std::string input = dir.Write("scan.bmp", BuildBmp(recipe));  // the headers alone
    std::filesystem::resize_file(input, 54 + kRowStride * kSide);
    {
        std::fstream file(input, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>(54 + kRowStride * (kSide - 1)));  // the top row
        file.write("\xFF\xFF\xFF", 3);
        file.seekp(static_cast<std::streamoff>(54 + kRowStride - 3));  // the end of the bottom row
        file.write("\xFF\xFF\xFF", 3);
        ASSERT_TRUE(file.flush());
    }
    const ProgramRun run = RunProgram({RASTREL_CONVERT_PATH, "-f", "P4", input}, dir.File("errors.txt"));
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    ExpectLittleMemory(run, dir);

    // Black is 1 in a PBM: every byte 0xFF but for the two white pixels' bits.
    const std::string header = "P4\n16000 16000\n";
    constexpr std::uint64_t kRowBytes = kSide / 8;
    const std::string output = dir.File("scan.pbm");
    ASSERT_EQ(std::filesystem::file_size(output), header.size() + kRowBytes * kSide);
    std::ifstream in(output, std::ios::binary);
    std::string got(header.size(), '\0');
    in.read(got.data(), static_cast<std::streamsize>(got.size()));
    EXPECT_EQ(got, header);
    std::vector<char> row(kRowBytes);
    int wrongRows = 0;
    for (std::int32_t y = 0; y < kSide && in.read(row.data(), kRowBytes); ++y) {
        std::vector<char> want(kRowBytes, '\xFF');
        if (y == 0) want.front() = '\x7F';
        if (y == kSide - 1) want.back() = '\xFE';
        if (row != want && ++wrongRows <= 3) ADD_FAILURE() << "row " << y << " is not as it should be";
    }
    EXPECT_EQ(wrongRows, 0);
}

#ifndef _WIN32
// Through a pipe, which cannot be read twice, RLE codes are kept and the picture is not: 1 KB of
// codes claiming 16000 x 16000 pixels, every one palette colour 0 (white), cost what a file does.
TEST(FaultHugePicture, RunLengthCodesClaiming16000By16000ThroughAPipeConvertInLittleMemory) {
    for (const std::uint16_t bits : {8, 4}) {
        SCOPED_TRACE(bits);
        TempDir dir;
        BmpRecipe recipe;
        recipe.bits = bits;
        recipe.compression = bits == 8 ? 1 : 2;
        recipe.width = 16000;
        recipe.height = 16000;
        recipe.palette.assign(std::size_t{1} << bits, RgbPixel{0, 0, 0});
        recipe.palette[0] = RgbPixel{255, 255, 255};
        recipe.rows = {{0, 1}};  // the end of bitmap at once
        const std::string input = dir.Write("huge.bmp", BuildBmp(recipe));
        const std::string output = dir.File("huge.pbm");
        const ProgramRun run =
            RunProgram({"sh", "-c",
                        "cat " + ShellQuoted(input) + " | " + ShellQuoted(RASTREL_CONVERT_PATH) +
                            " -a -f P4 - > " + ShellQuoted(output)},
                       dir.File("errors.txt"));
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0);
        ExpectLittleMemory(run, dir);
        const HugeClaim claim{"", 1, 16000, 16000, true};
        EXPECT_EQ(std::filesystem::file_size(output), P4Size(claim));
        EXPECT_EQ(ByteAt(output, P4Size(claim) - 1), 0x00);  // white is 0 in a PBM
        EXPECT_EQ(ByteAt(output, std::string("P4\n16000 16000\n").size()), 0x00);
        std::filesystem::remove(output);
    }
}
#endif

}  // namespace
