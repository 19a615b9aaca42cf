// One drop through the real engine: bitmaps built here in a folder of their own, converted by
// the controller's default ConvertFile, and the files left on disk checked byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "front_end_controller.h"
#include "recording_fakes.h"

namespace {

namespace fs = std::filesystem;

struct Rgb {
    std::uint8_t red, green, blue;
};

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An uncompressed bitmap with the usual headers: 24 bits per pixel when palette is empty
// (rows hold packed 0xRRGGBB values), else 8 bits with palette padded to 256 entries (rows hold
// indices). Rows are given top row first, as the picture reads.
std::string BitmapFile(const std::vector<Rgb>& palette, const std::vector<std::vector<std::uint32_t>>& rows) {
    const bool indexed = !palette.empty();
    const std::uint32_t width = static_cast<std::uint32_t>(rows.at(0).size());
    const std::uint32_t height = static_cast<std::uint32_t>(rows.size());
    const std::uint32_t rowBytes = ((indexed ? width : 3 * width) + 3) / 4 * 4;
    const std::uint32_t paletteBytes = indexed ? 256 * 4 : 0;
    const std::uint32_t pixelOffset = 14 + 40 + paletteBytes;

    std::string file = "BM";
    PutLittleEndian(file, pixelOffset + rowBytes * height, 4);
    PutLittleEndian(file, 0, 4);
    PutLittleEndian(file, pixelOffset, 4);
    PutLittleEndian(file, 40, 4);
    PutLittleEndian(file, width, 4);
    PutLittleEndian(file, height, 4);
    PutLittleEndian(file, 1, 2);                 // planes
    PutLittleEndian(file, indexed ? 8 : 24, 2);  // bits per pixel
    PutLittleEndian(file, 0, 4);                 // no compression
    PutLittleEndian(file, rowBytes * height, 4);
    PutLittleEndian(file, 2835, 4);  // 72 dpi
    PutLittleEndian(file, 2835, 4);
    PutLittleEndian(file, indexed ? 256 : 0, 4);
    PutLittleEndian(file, 0, 4);
    for (std::uint32_t i = 0; indexed && i < 256; ++i) {
        const Rgb entry = i < palette.size() ? palette[i] : Rgb{0, 0, 0};
        file +=
            {static_cast<char>(entry.blue), static_cast<char>(entry.green), static_cast<char>(entry.red), 0};
    }
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        std::string bytes;
        for (std::uint32_t value : *row) {
            if (indexed) {
                bytes.push_back(static_cast<char>(value));
            } else {
                bytes += {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                          static_cast<char>(value >> 16)};
            }
        }
        bytes.resize(rowBytes, '\0');
        file += bytes;
    }
    return file;
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("rastrel-frontend-" + std::to_string(random()));
        fs::create_directory(path_);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
        return (path_ / name).string();
    }
    bool Exists(const std::string& name) const { return fs::exists(path_ / name); }
    std::string Read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    fs::path path_;
};

TEST(BatchConversion, ConvertsEachDroppedBitmapBesideItAndWarnsOfTheRest) {
    TemporaryFolder folder;
    // Gray levels 100 and 101 on both sides of the threshold 100.
    const std::string first = folder.Write("first.bmp", BitmapFile({}, {{0x646464, 0x656565}}));
    const std::string second = folder.Write("second.bmp", "not a bitmap, only some text\r\n");
    // Black, white and (200, 100, 50), whose gray level is 124.
    const std::string third = folder.Write(
        "third.bmp", BitmapFile({{0, 0, 0}, {255, 255, 255}, {200, 100, 50}}, {{0, 1, 2}, {2, 0, 1}}));

    Journal journal;
    RecordingView view(journal);
    FrontEndController controller(view);
    controller.OnFormatSelected(3);  // P4
    controller.OnThresholdScroll(ThumbPosition, 100);
    FakeDrop drop(journal, WholePaths({first, second, third}));
    controller.OnFilesDropped(drop);

    // A sample at or below the threshold is 1, black; rows start on a new byte.
    EXPECT_EQ(folder.Read("first.pbm"), std::string("P4\n2 1\n\x80", 8));
    EXPECT_FALSE(folder.Exists("second.pbm"));
    EXPECT_EQ(folder.Read("third.pbm"), std::string("P4\n3 2\n\x80\x40", 9));
    EXPECT_EQ(folder.Read("first.bmp"), BitmapFile({}, {{0x646464, 0x656565}}));  // the input stays

    const std::vector<std::string> warnings = {second + "\r\nはBMPファイルでないか異常な形式です。"};
    EXPECT_EQ(view.warnings, warnings);
    const std::vector<std::string> summary = {"3個中2個のファイルを変換しました。"};
    EXPECT_EQ(view.messages, summary);
    EXPECT_EQ(drop.releases, 1);
}

}  // namespace
