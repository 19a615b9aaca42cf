// The files an output is written through before it takes its name: what they are called, what
// the output takes over from the file it replaces, and what a stop leaves of them.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/xattr.h>
#endif

#include "bitmap_fixtures.h"
#include "rastrel/convert_file.h"
#include "rastrel/unfinished_outputs.h"
#include "temp_dir.h"
#include "unfinished_names.h"
#include "unfinished_output_files.h"

namespace {

std::vector<std::uint8_t> SmallBitmap() {
    return Build24BitBmp({{{0, 0, 0}, {255, 255, 255}}});
}

bool EndsInSixHexDigits(const std::string& name, std::size_t from) {
    if (name.size() != from + 6) return false;
    for (std::size_t i = from; i < name.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) ||
            std::isupper(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

TEST(UnfinishedNames, BesideTheOutputHiddenAndShortenedOnce) {
    struct NameCase {
        std::string final, full, shortened;
    };
    // An own name of 228 bytes makes an unfinished name of 255, the longest a file system takes;
    // one of 229 would make 256, and is left out from the start.
    const std::string longest(228, 'x'), tooLong(229, 'x');
    const NameCase kCases[] = {
        {"photo.pgm", ".photo.pgm.rastrel-unfinished-", ".rastrel-unfinished-"},
        {"pictures/2024/photo.pgm", "pictures/2024/.photo.pgm.rastrel-unfinished-",
         "pictures/2024/.rastrel-unfinished-"},
        {"in/" + longest, "in/." + longest + ".rastrel-unfinished-", "in/.rastrel-unfinished-"},
        {"in/" + tooLong, "in/.rastrel-unfinished-", "in/.rastrel-unfinished-"},
#ifdef _WIN32
        {"C:\\pictures\\photo.pgm", "C:\\pictures\\.photo.pgm.rastrel-unfinished-",
         "C:\\pictures\\.rastrel-unfinished-"},
        {"D:photo.pgm", "D:.photo.pgm.rastrel-unfinished-", "D:.rastrel-unfinished-"},
#endif
    };
    for (const NameCase& c : kCases) {
        SCOPED_TRACE(c.final);
        UnfinishedNames names(c.final);
        const std::string first = names.Next(), second = names.Next();
        EXPECT_EQ(first.substr(0, c.full.size()), c.full);
        EXPECT_TRUE(EndsInSixHexDigits(first, c.full.size())) << first;
        // A name found taken is followed by another.
        EXPECT_NE(first, second);
        // Shortened once, when the names were not short from the start.
        EXPECT_EQ(names.Shorten(), c.full != c.shortened);
        const std::string shortened = names.Next();
        EXPECT_EQ(shortened.substr(0, c.shortened.size()), c.shortened);
        EXPECT_TRUE(EndsInSixHexDigits(shortened, c.shortened.size())) << shortened;
        EXPECT_FALSE(names.Shorten()) << "there is no shorter name";
    }
}

// Told to stop, the registry removes the unfinished outputs and refuses new ones at once, without
// holding its lock: a stop that comes twice, and an output finished or dropped after it, go on
// (a lock kept would hang them: the watchdog ends that in seconds). In a child process, which
// the refusal then stays with.
TEST(UnfinishedOutputsDeathTest, AStopRemovesThemAndRefusesNewOnesAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const std::string input = dir.Write("in.bmp", SmallBitmap());
    const std::string output = dir.File("in.pgm");
    WriteBytes(output, Bytes("an earlier output"));
    EXPECT_EXIT(
        {
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::seconds(5));
                std::_Exit(2);
            }).detach();
            std::string begun;
            int error = 0;
            std::FILE* file = CreateUnfinishedOutput(output, FactsOfName(output.c_str()), begun, error);
            if (!file || !IdentityOfPath(begun.c_str()).known) std::_Exit(3);
            RemoveUnfinishedOutputsForGood();
            RemoveUnfinishedOutputsForGood();
            // Closed first: on Windows a removed file keeps its name while it is open.
            std::fclose(file);
            if (IdentityOfPath(begun.c_str()).known) std::_Exit(4);
            if (PutUnfinishedOutputInPlace(begun, output) == 0) std::_Exit(5);
            const ConversionOutcome outcome = ConvertFileTo(input.c_str(), output.c_str(), 2, 128);
            if (outcome.failure != ConversionFailure::CannotCreateOutput || outcome.systemError != ECANCELED)
                std::_Exit(6);
            std::_Exit(ReadBytes(output) == Bytes("an earlier output") ? 0 : 7);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.bmp", "in.pgm"}));
}

#ifndef _WIN32
// The access ACL as the kernel keeps it (system.posix_acl_access): a version, then entries of
// tag, permissions and user or group number, in the order the kernel keeps them.
std::string AccessAcl(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
    std::string acl;
    const auto put = [&acl](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            acl += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    put(2, 4);
    for (const auto& [tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return acl;
}

constexpr std::uint32_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF, kNobody = 65534;

// The ACL at name under attribute, or "<none>".
std::string AclOf(const std::string& name, const char* attribute = "system.posix_acl_access") {
    char value[512];
    const ssize_t size = getxattr(name.c_str(), attribute, value, sizeof value);
    return size < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(size));
}

mode_t ModeOf(const std::string& name) {
    struct stat status {};
    stat(name.c_str(), &status);
    return status.st_mode & 07777;
}

// A path near the longest the system takes (4095 bytes) has no room for the unfinished output's
// longer name, though its own name is short enough: the system says so, and the shorter name
// is taken instead.
TEST(UnfinishedNames, APathNearTheLongestTakesTheShorterName) {
    TempDir dir;
    std::string folder = dir.File("");  // folders of 200 bytes, then one of what is left: 3950 bytes
    while (folder.size() + 201 < 3949)
        folder += std::string(200, 'd') + "/";
    folder += std::string(3949 - folder.size(), 'e') + "/";
    std::filesystem::create_directories(folder);
    const std::size_t length = 4095 - folder.size();  // the output's full name: 4095 bytes
    ASSERT_GE(length, 100u);
    ASSERT_LE(length, 228u);  // short enough to be tried with its own name first
    const std::string input = folder + std::string(length - 4, 'x') + ".bmp";
    const std::string output = folder + std::string(length - 4, 'x') + ".pgm";
    WriteBytes(input, SmallBitmap());
    WriteBytes(output, Bytes("an earlier output"));
    const ConversionOutcome outcome = ConvertFileTo(input.c_str(), output.c_str(), 2, 128);
    EXPECT_EQ(outcome.failure, ConversionFailure::None) << std::strerror(outcome.systemError);
    EXPECT_NE(ReadBytes(output), Bytes("an earlier output"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++files;
    EXPECT_EQ(files, 2u) << "the unfinished output stayed";
}

// A replaced output keeps what the old file let others do, no more: its mode bits but the
// special ones, and its ACL.
TEST(ReplacedOutput, KeepsThePermissionsButNotTheSpecialBits) {
    struct ModeCase {
        mode_t old, kept;
    };
    // (The plain 0640 kept is ConvertFile's own test.)
    const ModeCase kModes[] = {{0600, 0600}, {04755, 0755}, {06777, 0777}, {02750, 0750}, {01644, 0644}};
    for (const ModeCase& c : kModes) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(c.old));
        SCOPED_TRACE(octal);
        TempDir dir;
        const std::string input = dir.Write("in.bmp", SmallBitmap());
        const std::string output = dir.Write("in.pgm", Bytes("an earlier output"));
        ASSERT_EQ(chmod(output.c_str(), c.old), 0);
        ASSERT_EQ(ModeOf(output), c.old);
        ASSERT_EQ(ConvertFileTo(input.c_str(), output.c_str(), 2, 128).failure, ConversionFailure::None);
        EXPECT_NE(ReadBytes(output), Bytes("an earlier output"));
        EXPECT_EQ(ModeOf(output), c.kept);
        EXPECT_EQ(AclOf(output), "<none>");
    }
}

TEST(ReplacedOutput, KeepsTheOldFilesAclAndNoneFromTheFolder) {
    TempDir dir;
    const std::string input = dir.Write("in.bmp", SmallBitmap());
    const std::string output = dir.Write("in.pgm", Bytes("an earlier output"));
    ASSERT_EQ(chmod(output.c_str(), 0640), 0);
    // chmod 640; setfacl -m u:nobody:rw: the group bits now show the mask, rw.
    const std::string acl = AccessAcl({{kUserObj, 6, kNoId},
                                       {kUser, 6, kNobody},
                                       {kGroupObj, 4, kNoId},
                                       {kMask, 6, kNoId},
                                       {kOther, 0, kNoId}});
    if (setxattr(output.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no ACLs on this file system: " << std::strerror(errno);
    ASSERT_EQ(ModeOf(output), 0660u);
    ASSERT_EQ(ConvertFileTo(input.c_str(), output.c_str(), 2, 128).failure, ConversionFailure::None);
    EXPECT_EQ(AclOf(output), acl) << "nobody lost its entry, or the group gained the mask";
    EXPECT_EQ(ModeOf(output), 0660u);

    // The folder's default ACL gives a new file an ACL; a file that had none keeps having none,
    // and its mode bits mean what they meant.
    const std::string plain = dir.Write("plain.pgm", Bytes("an earlier output"));
    ASSERT_EQ(chmod(plain.c_str(), 0640), 0);
    const std::string inherited = AccessAcl({{kUserObj, 7, kNoId},
                                             {kUser, 7, kNobody},
                                             {kGroupObj, 7, kNoId},
                                             {kMask, 7, kNoId},
                                             {kOther, 7, kNoId}});
    ASSERT_EQ(setxattr(dir.Path().c_str(), "system.posix_acl_default", inherited.data(), inherited.size(), 0),
              0);
    const std::string second = dir.Write("plain.bmp", SmallBitmap());
    ASSERT_EQ(ConvertFileTo(second.c_str(), plain.c_str(), 2, 128).failure, ConversionFailure::None);
    EXPECT_EQ(AclOf(plain), "<none>");
    EXPECT_EQ(ModeOf(plain), 0640u);
    // A new output with nothing to replace takes what the folder gives, as any new file does.
    const std::string fresh = dir.File("fresh.pgm");
    ASSERT_EQ(ConvertFileTo(second.c_str(), fresh.c_str(), 2, 128).failure, ConversionFailure::None);
    EXPECT_NE(AclOf(fresh), "<none>");
}
#endif

}  // namespace
