// What the read-me and the manual page, written by hand, say of the engine's limits, checked
// against the constants the engine defines them with.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "bitmap_layout.h"
#include "bmp_builder.h"
#include "rastrel/bitmap_reader.h"
#include "rastrel/pixel_buffer.h"
#include "rastrel/unique_file.h"
#include "temp_dir.h"

namespace {

std::string SourceText(const std::string& relativePath) {
    std::ifstream in(std::string(RASTREL_SOURCE_DIR) + "/" + relativePath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 357913941 as the read-me writes it: 357,913,941.
std::string WithThousandsSeparators(std::uint64_t number) {
    const std::string digits = std::to_string(number);
    std::string shown;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) shown += ',';
        shown += digits[i];
    }
    return shown;
}

// The largest picture the engine converts (pixel_buffer.h), as the read-me states it.
TEST(DocumentedFacts, TheReadMeStatesThePixelLimit) {
    const std::string readMe = SourceText("README.md");
    ASSERT_FALSE(readMe.empty());
    EXPECT_NE(readMe.find("a picture of more than " + WithThousandsSeparators(kMaxPicturePixels) + " pixels"),
              std::string::npos);
}

// The information-header sizes read are defined once (bitmap_layout.h): the reader takes exactly
// those, and the manual page and the read-me, written by hand, say the same.
TEST(DocumentedFacts, TheHeaderSizesReadAgreeEverywhere) {
    TempDir dir;
    const auto reads = [&](std::uint32_t headerSize, BitmapKinds kinds) {
        BmpRecipe recipe;
        recipe.headerSize = headerSize;
        recipe.rows = {{0x10, 0x20, 0x30}};
        UniqueFile file(std::fopen(dir.Write("in.bmp", BuildBmp(recipe)).c_str(), "rb"));
        return file && ReadBitmap(file.get(), kinds).pixels != nullptr;
    };
    for (const std::uint32_t size : {kInfoHeaderSize, kInfoHeaderSize + 1, 108u, 124u, 200u}) {
        EXPECT_TRUE(reads(size, BitmapKinds::Default)) << size;
        EXPECT_TRUE(reads(size, BitmapKinds::All)) << size;
    }
    EXPECT_FALSE(reads(kInfoHeaderSize - 1, BitmapKinds::Default));
    EXPECT_TRUE(reads(kInfoHeaderSize - 1, BitmapKinds::All));
    EXPECT_TRUE(reads(kOs2HeaderMin, BitmapKinds::All));
    EXPECT_FALSE(reads(kOs2HeaderMin - 1, BitmapKinds::All));
    EXPECT_FALSE(reads(kCoreHeaderSize, BitmapKinds::Default));

    const std::string windows = std::to_string(kInfoHeaderSize), core = std::to_string(kCoreHeaderSize),
                      os2 = std::to_string(kOs2HeaderMin);
    const std::string page = SourceText("tools/rastrel-convert.1");
    ASSERT_FALSE(page.empty());
    EXPECT_NE(page.find("with an information header of " + windows + " bytes or more"), std::string::npos);
    EXPECT_NE(page.find("OS/2 headers, 1.x of " + core + " bytes and 2.x of " + os2 + " bytes or more."),
              std::string::npos);
    const std::string readMe = SourceText("README.md");
    ASSERT_FALSE(readMe.empty());
    EXPECT_NE(readMe.find("with an information header of " + windows + " bytes or more"), std::string::npos);
    EXPECT_NE(readMe.find("OS/2 1.x headers (" + core + " bytes,"), std::string::npos);
    EXPECT_NE(readMe.find("OS/2 2.x headers of " + os2 + " bytes or more"), std::string::npos);
}

}  // namespace
