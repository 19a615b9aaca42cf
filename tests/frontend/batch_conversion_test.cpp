// One drop through the real engine: bitmaps built here in a folder of their own, converted by
// the controller's default ConvertFile, and the files left on disk checked byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "front_end_controller.h"
#include "recording_fakes.h"
#include "temp_dir.h"

namespace {

// Two pixels of gray levels 100 and 101, on both sides of the threshold 100.
std::vector<std::uint8_t> FirstBitmap() {
    return Build24BitBmp({{{100, 100, 100}, {101, 101, 101}}});
}

TEST(BatchConversion, ConvertsEachDroppedBitmapBesideItAndWarnsOfTheRest) {
    TempDir folder;
    const std::string first = folder.Write("first.bmp", FirstBitmap());
    const std::string second = folder.Write("second.bmp", Bytes("not a bitmap, only some text\r\n"));
    // Black, white and (200, 100, 50), whose gray level is 124.
    BmpRecipe indexed;
    indexed.bits = 8;
    indexed.width = 3;
    indexed.height = 2;
    indexed.palette = {{0, 0, 0}, {255, 255, 255}, {200, 100, 50}};
    indexed.coloursUsed = 3;
    indexed.rows = {{0, 1, 2}, {2, 0, 1}};
    const std::string third = folder.Write("third.bmp", BuildBmp(indexed));

    Journal journal;
    RecordingView view(journal);
    FrontEndController controller(view);
    controller.OnFormatChosen(BinaryPbm);
    controller.OnThresholdScroll(ThumbPosition, 100);
    FakeDrop drop(journal, WholePaths({first, second, third}));
    controller.OnFilesDropped(drop);

    // A sample at or below the threshold is 1, black; rows start on a new byte.
    EXPECT_EQ(ReadBytes(folder.File("first.pbm")), Bytes("P4\n2 1\n\x80", 8));
    EXPECT_FALSE(Exists(folder.File("second.pbm")));
    EXPECT_EQ(ReadBytes(folder.File("third.pbm")), Bytes("P4\n3 2\n\x80\x40", 9));
    EXPECT_EQ(ReadBytes(first), FirstBitmap());  // the input stays

    const std::vector<std::string> warnings = {second + "\r\nはBMPファイルでないか異常な形式です。"};
    EXPECT_EQ(view.warnings, warnings);
    const std::vector<std::string> summary = {"3個中2個のファイルを変換しました。"};
    EXPECT_EQ(view.messages, summary);
    EXPECT_EQ(drop.releases, 1);
}

// By identity: two names of one existing output (hard links) are one output, and a drop of
// a folder with its old outputs converts again, replacing them.
TEST(BatchConversion, OneOutputPerDropByIdentityAndOldOutputsReplaced) {
    TempDir folder;
    const std::string x = folder.Write("x.bmp", FirstBitmap());
    const std::string y = folder.Write("y.bmp", FirstBitmap());
    const std::string z = folder.Write("z.bmp", FirstBitmap());
    folder.Write("x.pbm", Bytes("an earlier output"));
    std::filesystem::create_hard_link(folder.File("x.pbm"), folder.File("y.pbm"));
    folder.Write("z.pbm", Bytes("an earlier output"));

    Journal journal;
    RecordingView view(journal);
    FrontEndController controller(view);
    controller.OnFormatChosen(BinaryPbm);
    controller.OnThresholdScroll(ThumbPosition, 100);
    FakeDrop drop(journal, WholePaths({x, y, z, folder.File("z.pbm")}));
    controller.OnFilesDropped(drop);

    const std::vector<std::uint8_t> converted = Bytes("P4\n2 1\n\x80", 8);
    EXPECT_EQ(ReadBytes(folder.File("x.pbm")), converted);
    EXPECT_EQ(ReadBytes(folder.File("y.pbm")), Bytes("an earlier output"));  // replaced as a name
    EXPECT_EQ(ReadBytes(folder.File("z.pbm")), converted);
    // y.bmp, and z.pbm, whose output is itself.
    EXPECT_EQ(view.warnings.size(), 2u);
    const std::vector<std::string> summary = {"4個中2個のファイルを変換しました。"};
    EXPECT_EQ(view.messages, summary);
    EXPECT_EQ(folder.Names(),
              (std::vector<std::string>{"x.bmp", "x.pbm", "y.bmp", "y.pbm", "z.bmp", "z.pbm"}));
}

#ifndef _WIN32
// A link dropped beside the file it leads to has an output of its own, as in the companion: both
// convert, and the link stays a link.
TEST(BatchConversion, ALinkBesideItsTargetConvertsUnderItsOwnName) {
    TempDir folder;
    const std::string a = folder.Write("a.bmp", FirstBitmap());
    std::filesystem::create_symlink("a.bmp", folder.File("c.bmp"));

    Journal journal;
    RecordingView view(journal);
    FrontEndController controller(view);
    controller.OnFormatChosen(BinaryPbm);
    controller.OnThresholdScroll(ThumbPosition, 100);
    FakeDrop drop(journal, WholePaths({folder.File("c.bmp"), a}));
    controller.OnFilesDropped(drop);

    const std::vector<std::uint8_t> converted = Bytes("P4\n2 1\n\x80", 8);
    EXPECT_EQ(ReadBytes(folder.File("a.pbm")), converted);
    EXPECT_EQ(ReadBytes(folder.File("c.pbm")), converted);
    EXPECT_TRUE(view.warnings.empty());
    const std::vector<std::string> summary = {"2個中2個のファイルを変換しました。"};
    EXPECT_EQ(view.messages, summary);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("c.bmp")));
}
#endif

}  // namespace
