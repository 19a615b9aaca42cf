// The resources linked into the program, read back through the system's own calls: language,
// icon groups and their images, and the version record.
#include <cstring>
#include <string>
#include <vector>

#include "resource_ids.h"
#include "unique_handles.h"
#include "win32_test_support.h"

namespace {

// Reads back the resources of the running test program and checks them against fixed numbers,
// images and texts. Icons are looked at in two ways: GroupImages follows a group's directory to
// the stored images and copies their bytes, which IconGroupsHoldTheirImages takes apart, while
// IconsLoadAtEverySize has the system make real icons. The version record is read from the
// executable file into the block of the VersionRecord fixture, and Query hands out pointers into
// it. kJapanese is the language that the FindResourceExA lookups ask for.
const LANGID kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);

// The numbers behind the names the other tests use: other programs (a script that drives the
// window, a tool that reads its controls) know them only by number.
TEST(Resources, IdsKeepTheirNumbers) {
    const struct {
        const char* name;
        int id;
        int number;
    } ids[] = {
        {"IDC_STATUS", IDC_STATUS, 150},
        {"IDC_FORMAT", IDC_FORMAT, 151},
        {"IDC_THRESHOLD", IDC_THRESHOLD, 153},
        {"IDC_THRESHOLD_VALUE", IDC_THRESHOLD_VALUE, 154},
        {"IDC_ABOUT_ICON", IDC_ABOUT_ICON, 100},
        {"IDC_ABOUT_TEXT", IDC_ABOUT_TEXT, 101},
        {"IDC_ABOUT_OK", IDC_ABOUT_OK, 102},
        {"IDM_EXIT", IDM_EXIT, 300},
        {"IDM_ABOUT", IDM_ABOUT, 301},
        {"IDI_ABOUT_FRAME", IDI_ABOUT_FRAME, 200},
        {"IDI_MAIN", IDI_MAIN, 400},
        {"IDI_SMALL", IDI_SMALL, 500},
    };
    for (const auto& id : ids)
        EXPECT_EQ(id.id, id.number) << id.name;
}

TEST(Resources, EveryOneIsJapanese) {
    const struct {
        LPCSTR type;
        LPCSTR name;
        const char* what;
    } items[] = {
        {RT_MENU, "IDM_MAIN", "menu"},
        {RT_DIALOG, "IDD_ABOUT", "about box"},
        {RT_GROUP_ICON, MAKEINTRESOURCEA(IDI_MAIN), "icon group 400"},
        {RT_GROUP_ICON, MAKEINTRESOURCEA(IDI_SMALL), "icon group 500"},
        {RT_VERSION, MAKEINTRESOURCEA(VS_VERSION_INFO), "version record"},
    };
    for (const auto& item : items)
        EXPECT_NE(FindResourceExA(Self(), item.type, item.name, kJapanese), nullptr) << item.what;
    // Named by strings, not numbers.
    EXPECT_EQ(FindResourceA(Self(), MAKEINTRESOURCEA(1), RT_MENU), nullptr);
    EXPECT_EQ(FindResourceA(Self(), MAKEINTRESOURCEA(1), RT_DIALOG), nullptr);
}

// The directory of an icon group as the resource compiler stores it.
#pragma pack(push, 2)
struct GroupEntry {
    // With 2-byte packing an entry is 4 + 4 + 4 + 2 = 14 bytes, the stride of the stored
    // directory. Default alignment would pad it to 16 because of the DWORD, and the entries after
    // the first would be read from the wrong place.
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
};
struct GroupHeader {
    WORD reserved, type, count;
};
#pragma pack(pop)

struct IconImage {
    int size, planes, bits;
    std::vector<BYTE> bytes;
};

// A group that is not found gives an empty vector. An image that is not found still gives an
// element, with empty bytes, so the count stays that of the directory and the checks on the bytes
// report the gap. The locked resources belong to the loaded module and are not freed.
std::vector<IconImage> GroupImages(int group) {
    std::vector<IconImage> images;
    HRSRC found = FindResourceExA(Self(), RT_GROUP_ICON, MAKEINTRESOURCEA(group), kJapanese);
    if (!found) return images;
    const auto* header = static_cast<const GroupHeader*>(LockResource(LoadResource(Self(), found)));
    const auto* entries = reinterpret_cast<const GroupEntry*>(header + 1);
    for (int i = 0; i < header->count; ++i) {
        HRSRC icon = FindResourceExA(Self(), RT_ICON, MAKEINTRESOURCEA(entries[i].id), kJapanese);
        std::vector<BYTE> bytes;
        if (icon) {
            const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(Self(), icon)));
            bytes.assign(data, data + SizeofResource(Self(), icon));
        }
        images.push_back({entries[i].width, entries[i].planes, entries[i].bits, bytes});
    }
    return images;
}

TEST(Resources, IconGroupsHoldTheirImages) {
    const std::vector<IconImage> main = GroupImages(IDI_MAIN);
    const std::vector<IconImage> small = GroupImages(IDI_SMALL);
    const int sizes[] = {48, 32, 24, 16};
    ASSERT_EQ(main.size(), 4u);
    ASSERT_EQ(small.size(), 1u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(sizes[i]);
        EXPECT_EQ(main[i].size, sizes[i]);
        EXPECT_EQ(main[i].planes, 1);
        EXPECT_EQ(main[i].bits, 24);
        // An uncompressed 24-bit DIB with no colour table: header, colour rows, 1-bit mask.
        ASSERT_GE(main[i].bytes.size(), sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER dib;
        std::memcpy(&dib, main[i].bytes.data(), sizeof dib);
        EXPECT_EQ(dib.biWidth, sizes[i]);
        // An icon's DIB counts the colour rows and the mask rows together, so an image 48 pixels
        // high is stored with a height of 96.
        EXPECT_EQ(dib.biHeight, 2 * sizes[i]);
        EXPECT_EQ(dib.biBitCount, 24);
        EXPECT_EQ(dib.biCompression, static_cast<DWORD>(BI_RGB));
        EXPECT_EQ(dib.biClrUsed, 0u);
        // Both kinds of row are padded to a multiple of 4 bytes. For size 24 the colour row is 72
        // bytes and the mask row is 3 bytes padded to 4, so the image takes 40 + (72 + 4) * 24 =
        // 1864 bytes.
        const size_t colourRow = (sizes[i] * 3 + 3) / 4 * 4, maskRow = (sizes[i] + 31) / 32 * 4;
        EXPECT_EQ(main[i].bytes.size(), sizeof dib + (colourRow + maskRow) * sizes[i]);
    }
    EXPECT_EQ(small[0].size, 16);
    EXPECT_EQ(small[0].bits, 24);
    EXPECT_EQ(small[0].bytes, main[3].bytes);  // the same picture, byte for byte
}

TEST(Resources, IconsLoadAtEverySize) {
    const struct {
        int group, size;
    } rows[] = {{IDI_MAIN, 48}, {IDI_MAIN, 32}, {IDI_MAIN, 24}, {IDI_MAIN, 16}, {IDI_SMALL, 16}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.group) + " at " + std::to_string(row.size));
        UniqueIcon icon(static_cast<HICON>(
            LoadImageA(Self(), MAKEINTRESOURCEA(row.group), IMAGE_ICON, row.size, row.size, 0)));
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon.get(), &info));
        // GetIconInfo creates both bitmaps for the caller, who must delete them separately from
        // the icon.
        UniqueBitmap colour(info.hbmColor), mask(info.hbmMask);
        BITMAP bitmap{};
        GetObjectA(colour.get(), sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, row.size);
        EXPECT_EQ(bitmap.bmHeight, row.size);
    }
}

class VersionRecord : public ::testing::Test {
protected:
    // The record is read from the file of the running program. A size of 0 means that it has none,
    // and the fatal checks here then keep the test body from running with an empty block.
    void SetUp() override {
        char path[MAX_PATH];
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        DWORD ignored = 0;
        block.resize(GetFileVersionInfoSizeA(path, &ignored));
        ASSERT_FALSE(block.empty());
        ASSERT_TRUE(GetFileVersionInfoA(path, 0, static_cast<DWORD>(block.size()), block.data()));
    }

    // On success value points into block and nothing is copied, so it is valid only while block is
    // unchanged and must not be freed. length counts bytes for the root and Translation queries,
    // but characters for a string.
    bool Query(const std::string& key, void** value, UINT* length) {
        return VerQueryValueA(block.data(), key.c_str(), value, length);
    }

    std::vector<char> block;
};

TEST_F(VersionRecord, FixedPart) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(Query("\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(length, sizeof *fixed);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // The high word is the major number and the low word the minor one: 0x00010000 is 1.0, and
    // with the zero LS half the version is 1.0.0.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0u);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_DOS_WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileSubtype, 0u);
    EXPECT_EQ(fixed->dwFileDateMS, 0u);
    EXPECT_EQ(fixed->dwFileDateLS, 0u);
}

TEST_F(VersionRecord, StringsInJapaneseCodePage932) {
    const struct {
        const char* key;
        const char* value;  // nullptr: the maker's, any non-empty text
    } rows[] = {
        {"Comments", ""},
        {"CompanyName", nullptr},
        {"FileDescription", "ビットマップをPNM(PBM,PGM,PPM)形式に変換"},
        {"FileVersion", "Ver 1.00"},
        {"InternalName", "Rastrel"},
        {"LegalCopyright", nullptr},
        {"LegalTrademarks", ""},
        {"OriginalFilename", "Rastrel.exe"},
        {"PrivateBuild", ""},
        {"ProductName", "Rastrelコンバータ"},
        {"ProductVersion", "Ver 1.00"},
        {"SpecialBuild", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        void* value = nullptr;
        UINT length = 0;
        // The block name joins the language and the code page in hexadecimal: 0411 is Japanese,
        // and 03A4 is 3 * 256 + 164 = 932.
        ASSERT_TRUE(Query(std::string("\\StringFileInfo\\041103A4\\") + row.key, &value, &length));
        const std::string text = static_cast<const char*>(value);
        if (row.value)
            EXPECT_EQ(text, row.value);
        else
            EXPECT_FALSE(text.empty());
    }
    DWORD* translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(Query("\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    ASSERT_EQ(length, 4u);  // one pair
    // The pair is two 16-bit words with the language first, so read as one little-endian DWORD it
    // has the language in the low word: 0x03A40411.
    EXPECT_EQ(LOWORD(*translation), 0x0411);
    EXPECT_EQ(HIWORD(*translation), 932);
}

}  // namespace
