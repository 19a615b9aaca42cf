// Tiny files whose headers claim enormous pictures. Each one either fails at once, creating
// nothing, or converts into a complete output, and either way without taking the memory the
// claim would need: the pixels the file never supplies are never touched. On Linux the
// conversion runs in rastrel-convert, whose peak memory the system reports; on Windows in this
// process, which asks for its own peak.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#else
#include "run_program.h"
#endif

#include "convert_file.h"
#include "fault_fixtures.h"

namespace {

struct HugeClaim {
    const char* what;
    std::uint16_t bits;
    std::int32_t width;
    std::int32_t height;
    bool withinLimit;  // the buffer fits 2^32 - 1 bytes; it may convert where memory allows
};

const HugeClaim kClaims[] = {
    {"24 bit, 16384 x 16384: 3 GiB of pixels", 24, 16384, 16384, true},
    {"1 bit, 65535 x 65535: 48 GiB", 1, 65535, 65535, false},
    {"8 bit, 46341 x 46341: over 2^31 pixels", 8, 46341, 46341, false},
    {"24 bit, 2^31 - 1 x 1", 24, 2147483647, 1, false},
    {"4 bit, 1 x 2^31 - 1", 4, 1, 2147483647, false},
};

// Far below the 3 GiB the biggest claim would fill. A build with AddressSanitizer writes an
// eighth of a buffer's size into its shadow memory when the buffer is freed, whatever the
// program touched.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kPeakLimit = 1ull << 30;
#else
constexpr std::uint64_t kPeakLimit = 64ull << 20;
#endif

std::vector<std::uint8_t> ClaimFile(const HugeClaim& claim) {
    BmpSpec spec;
    spec.bits = claim.bits;
    spec.width = claim.width;
    spec.height = claim.height;
    if (claim.bits != 24) spec.palette.assign(std::size_t{1} << claim.bits, RgbPixel{255, 255, 255});
    spec.rows = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};  // the start of the bottom row, white
    return BuildBmp(spec);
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
#ifdef _WIN32
        const int result = ConvertFile(input.c_str(), BinaryPbm, 128);
        PROCESS_MEMORY_COUNTERS memory{};
        ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory));
        EXPECT_LT(memory.PeakWorkingSetSize, kPeakLimit);
#else
        const ProgramRun run = RunProgram({RASTREL_CONVERT_PATH, "-f", "P4", input}, dir.File("errors.txt"));
        std::filesystem::remove(dir.File("errors.txt"));
        ASSERT_TRUE(run.exited) << "rastrel-convert did not end normally";
        ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status;
        const int result = run.status == 0 ? 1 : 0;
        EXPECT_LT(static_cast<std::uint64_t>(run.peakKiB) * 1024, kPeakLimit);
#endif
        if (!claim.withinLimit) {
            EXPECT_EQ(result, 0);
        }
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

}  // namespace
