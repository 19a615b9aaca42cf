// Inputs that change between the drop and their conversion, driven through the controller as
// the window drives it: a conversion function put in ConvertFile's place makes the change right
// before the real ConvertFile runs. Each changed file gets its warning, the others convert, and
// nothing is written for a file that failed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "fault_fixtures.h"
#include "file_locks.h"
#include "front_end_controller.h"
#include "rastrel/convert_file.h"
#include "recording_fakes.h"

namespace {

namespace fs = std::filesystem;

TEST(FaultInput, FilesThatChangeBeforeTheirConversionFailAloneAndWriteNothing) {
    // What happens to a file between the drop and its conversion, by path.
    std::map<std::string, std::function<void()>> changeBeforeConversion;
    TempDir dir;
    const std::vector<GoodBitmap> good = GoodBitmaps();
    const std::vector<std::uint8_t> bitmap = good[0].file;
    std::vector<std::string> dropped;
    std::vector<std::string> warned;
    FolderContents expected;  // the folder after the batch
    auto add = [&](const std::string& name, std::function<void(const std::string&)> change) {
        const std::string path = dir.Write(name, bitmap);
        dropped.push_back(path);
        expected[name] = bitmap;
        if (!change) return;
        warned.push_back(ExpectedFailureWarning(path));
        changeBeforeConversion[path] = [change, path] { change(path); };
    };
    std::vector<std::unique_ptr<UnreadableFiles>> unreadable;

    add("first.bmp", nullptr);
    add("removed.bmp", [&](const std::string& path) { fs::remove(path); });
    expected.erase("removed.bmp");
    add("renamed.bmp", [&](const std::string& path) { fs::rename(path, dir.File("renamed.old")); });
    expected.erase("renamed.bmp");
    expected["renamed.old"] = bitmap;
    add("folder.bmp", [&](const std::string& path) {
        fs::remove(path);
        fs::create_directory(path);
    });
    expected["folder.bmp"] = Bytes("<folder>");
    add("unreadable.bmp", [&](const std::string& path) {
        unreadable.push_back(std::make_unique<UnreadableFiles>(std::vector<std::string>{path}));
        EXPECT_TRUE(unreadable.back()->Ok());
    });
    add("emptied.bmp", [&](const std::string& path) { fs::resize_file(path, 0); });
    expected["emptied.bmp"] = {};
    add("last.bmp", nullptr);
    expected["first.pgm"] = good[0].p5;
    expected["last.pgm"] = good[0].p5;

    Journal journal;
    RecordingView view(journal);
    {
        HandToOrdinaryUser(dir.Path());
        const AsOrdinaryUser user;  // for the unreadable file's sake
        FrontEndController controller(view, [&](const char* path, int format, int threshold) {
            const auto change = changeBeforeConversion.find(path);
            if (change != changeBeforeConversion.end()) change->second();
            return ConvertFile(path, format, threshold);
        });
        controller.OnFormatChosen(BinaryPgm);
        FakeDrop drop(journal, WholePaths(dropped));
        controller.OnFilesDropped(drop);
        EXPECT_EQ(drop.releases, 1);
    }
    unreadable.clear();  // readable again, to be compared

    EXPECT_EQ(view.warnings, warned);
    EXPECT_EQ(view.messages, std::vector<std::string>{ExpectedSummary(static_cast<int>(dropped.size()), 2)});
    EXPECT_TRUE(Contents(dir.Path()) == expected) << "the folder holds other files or bytes than it should";
}

}  // namespace
