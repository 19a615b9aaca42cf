// Pieces the fault-injection tests share: bitmaps that convert and bitmaps that must fail, a
// snapshot of a folder to show that nothing but the expected outputs appeared, and a way to let
// permission bits count although CI runs the tests as root.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/fsuid.h>
#include <unistd.h>
#endif

#include "bmp_builder.h"
#include "temp_dir.h"

// A bitmap that converts, and the P5 file it gives (P5 holds every gray level as one byte, so
// the expected bytes can be read off the rows).
struct GoodBitmap {
    const char* what;
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> p5;
};

inline std::vector<GoodBitmap> GoodBitmaps() {
    std::vector<GoodBitmap> good;
    good.push_back({"24 bit, 3 x 2",
                    Build24BitBmp({{{0, 0, 0}, {127, 127, 127}, {128, 128, 128}},
                                   {{129, 129, 129}, {255, 255, 255}, {200, 100, 50}}}),
                    Bytes("P5\n3 2\n255\n\x00\x7F\x80\x81\xFF\x7C", 17)});
    BmpRecipe oneBit;
    oneBit.bits = 1;
    oneBit.width = 2;
    oneBit.palette = {{0, 0, 0}, {255, 255, 255}};
    oneBit.rows = {{0x40}};
    good.push_back({"1 bit, 2 x 1", BuildBmp(oneBit), Bytes("P5\n2 1\n255\n\x00\xFF", 13)});
    BmpRecipe fourBit;
    fourBit.bits = 4;
    fourBit.width = 3;
    for (int i = 0; i < 16; ++i)
        fourBit.palette.push_back({17 * i, 17 * i, 17 * i});
    fourBit.rows = {{0x1F, 0x80}};
    good.push_back({"4 bit, 3 x 1", BuildBmp(fourBit), Bytes("P5\n3 1\n255\n\x11\xFF\x88", 14)});
    BmpRecipe eightBit;
    eightBit.bits = 8;
    eightBit.width = 2;
    eightBit.coloursUsed = 2;
    eightBit.palette = {{10, 10, 10}, {200, 200, 200}};
    eightBit.rows = {{1, 0}};
    good.push_back({"8 bit, 2 colours", BuildBmp(eightBit), Bytes("P5\n2 1\n255\n\xC8\x0A", 13)});
    return good;
}

// Files the reader must refuse, each for another reason.
struct BadBitmap {
    const char* what;
    std::vector<std::uint8_t> file;
};

inline std::vector<BadBitmap> BadBitmaps() {
    const std::vector<std::uint8_t> good = GoodBitmaps().front().file;
    std::vector<BadBitmap> bad;
    bad.push_back({"text", Bytes("This is not a picture at all, only some words in a file.")});
    bad.push_back({"empty", {}});
    bad.push_back({"cut inside the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)});
    bad.push_back({"cut before its rows", std::vector<std::uint8_t>(good.begin(), good.begin() + 54)});
    BmpRecipe recipe;
    recipe.rows = {{1, 2, 3}};
    recipe.compression = 1;
    bad.push_back({"compressed", BuildBmp(recipe)});
    recipe.compression = 0;
    recipe.bits = 16;
    bad.push_back({"16 bit", BuildBmp(recipe)});
    recipe.bits = 24;
    recipe.height = -1;
    bad.push_back({"top-down", BuildBmp(recipe)});
    recipe.height = 1;
    recipe.width = 0;
    bad.push_back({"no width", BuildBmp(recipe)});
    std::vector<std::uint8_t> shortHeader = good;
    shortHeader[14] = 12;  // biSize of the old 12-byte header, whose fields lie elsewhere
    bad.push_back({"12-byte information header", shortHeader});
    return bad;
}

// What a folder holds: each name with its bytes ("<folder>" and "<link>" for the others, and
// nothing for a device, which may never end).
using FolderContents = std::map<std::string, std::vector<std::uint8_t>>;

inline FolderContents Contents(const std::filesystem::path& folder) {
    FolderContents contents;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink()) {
            contents[name] = Bytes("<link>");
        } else if (entry.is_directory()) {
            contents[name] = Bytes("<folder>");
        } else if (entry.is_fifo()) {
            contents[name] = Bytes("<fifo>");  // reading it would wait for a writer
        } else {
            contents[name] = ReadBytes(entry.path().string());
        }
    }
    return contents;
}

inline std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Lets permission bits decide file access for as long as it lives. As root (CI) the thread's
// file-system identity becomes that of an ordinary user, which drops root's right to override
// them; otherwise they count already.
class AsOrdinaryUser {
public:
#ifdef _WIN32
    // Windows has no such override for an administrator here: nothing to change.
    AsOrdinaryUser() {}
    ~AsOrdinaryUser() {}
#else
    static constexpr uid_t kNobody = 65534;
    AsOrdinaryUser() : root_(geteuid() == 0) {
        if (!root_) return;
        setfsgid(kNobody);
        setfsuid(kNobody);
    }
    ~AsOrdinaryUser() {
        if (!root_) return;
        setfsuid(0);
        setfsgid(0);
    }
#endif
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
#ifndef _WIN32
    bool root_;
#endif
};

// Gives folder and everything in it to the ordinary user of AsOrdinaryUser, who may then
// create, change and remove files there as their owner.
inline void HandToOrdinaryUser(const std::filesystem::path& folder) {
#ifdef _WIN32
    (void)folder;
#else
    if (geteuid() != 0) return;
    if (chown(folder.c_str(), AsOrdinaryUser::kNobody, AsOrdinaryUser::kNobody) != 0) ADD_FAILURE() << folder;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (lchown(entry.path().c_str(), AsOrdinaryUser::kNobody, AsOrdinaryUser::kNobody) != 0)
            ADD_FAILURE() << entry.path();
    }
#endif
}
