// The controller against a recording view, a fake drop list and a scripted conversion. The
// expected texts are written as they read; this file is compiled to code page 932 like the
// program, and the batch texts' bytes are pinned once in BatchTexts.
#include "front_end_controller.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "format_table.h"
#include "recording_fakes.h"

namespace {

class ControllerTest : public testing::Test {
protected:
    // The conversion the batch sees: it journals each call and gives the result it was told to
    // for a path, 1 for any other.
    int ScriptedConvert(const char* path, int format, int threshold) {
        journal.push_back("convert " + std::string(path) + " " + std::to_string(format) + " " +
                          std::to_string(threshold));
        // As the window does when it is closed while this file converts.
        if (path == stopAt) controller.StopBatch();
        const auto result = results.find(path);
        return result == results.end() ? 1 : result->second;
    }

    // Brings the threshold to value through the slider and forgets what that did to the view.
    void ThresholdAt(int value) {
        if (value <= 245) {
            controller.OnThresholdScroll(ThumbPosition, value);
        } else {
            controller.OnThresholdScroll(Right, 0);
            for (int t = 255; t > value; --t)
                controller.OnThresholdScroll(LineLeft, 0);
        }
        ASSERT_EQ(controller.Settings().threshold, value);
        journal.clear();
    }

    void Drop(const std::vector<DroppedPath>& paths) {
        FakeDrop drop(journal, paths);
        controller.OnFilesDropped(drop);
        EXPECT_EQ(drop.releases, 1);
    }

    // The journal's entries of one kind (those that start with prefix), in their order.
    Journal Entries(const std::string& prefix) const {
        Journal kind;
        for (const std::string& entry : journal)
            if (entry.rfind(prefix, 0) == 0) kind.push_back(entry);
        return kind;
    }

    // The window as a finished batch must leave it: the format's own status text, the format
    // controls enabled, the threshold controls as the format wants them.
    void ExpectIdle(const char* label, bool thresholdEnabled) const {
        EXPECT_EQ(view.statusText, std::string(label) + "に変換します");
        EXPECT_TRUE(view.formatEnabled);
        EXPECT_EQ(view.thresholdEnabled, thresholdEnabled);
    }

    Journal journal;
    std::map<std::string, int> results;
    std::string stopAt;
    RecordingView view{journal};
    FrontEndController controller{view, [this](const char* path, int format, int threshold) {
                                      return ScriptedConvert(path, format, threshold);
                                  }};
};

TEST_F(ControllerTest, StartsWithP2AndThreshold128WithoutTouchingTheView) {
    EXPECT_EQ(controller.Settings().format, AsciiPgm);
    EXPECT_EQ(controller.Settings().threshold, 128);
    EXPECT_EQ(StatusTextFor(controller.Settings().format), "アスキーPGM(グレイスケール)に変換します");
    EXPECT_FALSE(UsesThreshold(controller.Settings().format));
    EXPECT_TRUE(journal.empty());
}

struct ScrollCase {
    int start;
    unsigned code;
    unsigned thumb;
    int want;
};

const ScrollCase kScrollCases[] = {
    {128, LineLeft, 0, 127},
    {128, LineRight, 0, 129},
    {128, PageLeft, 0, 118},
    {128, PageRight, 0, 138},
    {0, LineLeft, 0, 0},  // clamped at the bottom
    {0, PageLeft, 0, 0},
    {3, PageLeft, 0, 0},
    {10, PageLeft, 0, 0},
    {250, PageRight, 0, 255},  // clamped at the top
    {255, LineRight, 0, 255},
    {254, LineRight, 0, 255},
    {246, LineLeft, 0, 245},  // 246 to 254 are reached by line and page requests
    {245, PageRight, 0, 255},
    {128, LineLeft, 200, 127},  // the thumb position counts only for codes 4 and 5
    {128, ThumbPosition, 245, 245},
    {128, ThumbTrack, 245, 245},
    {128, ThumbPosition, 246, 255},  // the thumb cannot go right of 246: fully right is 255
    {128, ThumbTrack, 246, 255},
    {128, ThumbTrack, 65535, 255},
    {128, ThumbPosition, 0, 0},
    {7, ThumbTrack, 100, 100},
    {128, Left, 0, 0},
    {128, Right, 0, 255},
    {77, EndScroll, 0, 77},  // unchanged, but the slider and the label are set again
    {77, EndScroll, 200, 77},
    {77, 9, 0, 77},  // every code above 8 acts as EndScroll
    {255, 9, 0, 255},
    {0, 65535, 0, 0},
};

// A scroll request shows its value on the slider and the label, each set once (also for
// EndScroll), and reaches nothing of the format, the status or the boxes.
TEST_F(ControllerTest, ScrollRequestSetsThresholdSliderAndLabel) {
    for (const auto& c : kScrollCases) {
        SCOPED_TRACE(testing::Message() << "from " << c.start << " code " << c.code << " thumb " << c.thumb);
        ThresholdAt(c.start);
        controller.OnThresholdScroll(c.code, c.thumb);
        EXPECT_EQ(controller.Settings().threshold, c.want);
        EXPECT_EQ(view.sliderPosition, c.want);
        EXPECT_EQ(view.thresholdText, std::to_string(c.want));
        EXPECT_EQ(Entries("slider ").size(), 1u);
        EXPECT_EQ(Entries("threshold-text ").size(), 1u);
        for (const char* untouched : {"status ", "format-", "threshold-controls ", "warning ", "message "})
            EXPECT_TRUE(Entries(untouched).empty()) << untouched;
    }
}

TEST_F(ControllerTest, ScrollLeavesTheFormatAlone) {
    controller.OnFormatChosen(BinaryPbm);
    controller.OnThresholdScroll(PageLeft, 0);
    EXPECT_EQ(controller.Settings().format, BinaryPbm);
}

struct SelectionCase {
    PnmFormat format;
    const char* label;
    bool thresholdEnabled;
};

// clang-format off
const SelectionCase kSelectionCases[] = {
    {AsciiPbm, "アスキーPBM(白黒２色)", true},
    {AsciiPgm, "アスキーPGM(グレイスケール)", false},
    {AsciiPpm, "アスキーPPM(フルカラー)", false},
    {BinaryPbm, "バイナリPBM(白黒２色)", true},
    {BinaryPgm, "バイナリPGM(グレイスケール)", false},
    {BinaryPpm, "バイナリPPM(フルカラー)", false},
};
// clang-format on

// The format code the window reads from the selected item (OnFormatChosen): the threshold
// controls, the status and the format's tip follow it, each set once, also when it already
// showed that; the threshold, the slider and the format controls are left alone.
TEST_F(ControllerTest, FormatSelectionOfEachCode) {
    ThresholdAt(200);
    // From both a PBM and a non-PBM variant, so each enabling is a change somewhere.
    for (const SelectionCase& from : {kSelectionCases[0], kSelectionCases[1]}) {
        for (const auto& c : kSelectionCases) {
            SCOPED_TRACE(testing::Message() << "code " << c.format << " after " << from.format);
            controller.OnFormatChosen(from.format);
            journal.clear();
            controller.OnFormatChosen(c.format);
            EXPECT_EQ(controller.Settings().format, c.format);
            EXPECT_EQ(controller.Settings().threshold, 200);
            EXPECT_EQ(view.thresholdEnabled, c.thresholdEnabled);
            EXPECT_EQ(view.statusText, std::string(c.label) + "に変換します");
            EXPECT_EQ(view.formatTip, c.label);
            EXPECT_EQ(Entries("threshold-controls ").size(), 1u);
            EXPECT_EQ(Entries("status ").size(), 1u);
            EXPECT_EQ(Entries("format-tip ").size(), 1u);
            for (const char* untouched :
                 {"slider ", "threshold-text ", "format-controls ", "warning ", "message "})
                EXPECT_TRUE(Entries(untouched).empty()) << untouched;
        }
    }
}

// 0 is what the window reads when nothing is selected.
TEST_F(ControllerTest, CodeOfNoVariantChangesNothing) {
    controller.OnFormatChosen(BinaryPbm);
    journal.clear();
    for (int format : {0, 7, -1, 0x7fffffff}) {
        SCOPED_TRACE(format);
        controller.OnFormatChosen(format);
        EXPECT_EQ(controller.Settings().format, BinaryPbm);
        EXPECT_TRUE(journal.empty());
    }
}

TEST_F(ControllerTest, BatchOfThreeWhoseSecondFails) {
    controller.OnFormatChosen(BinaryPbm);
    ThresholdAt(100);
    // 表 ends in the byte 0x5C in code page 932: the path must pass through untouched.
    const std::string first = "C:\\写真\\表.bmp", second = "C:\\写真\\壊れた.bmp", third = "D:\\c.bmp";
    results = {{second, 0}};

    Drop(WholePaths({first, second, third}));

    // The order the batch must keep: the controls off before the first file; each file's
    // progress before it and its warning before the next; the summary after the last, then the
    // drop handed back, and only then the idle text and the controls.
    EXPECT_TRUE(ContainsInOrder(
        journal, {
                     "format-controls off",
                     "threshold-controls off",
                     "status 3個中1個目を変換中",
                     "convert " + first + " 4 100",
                     "status 3個中2個目を変換中",
                     "convert " + second + " 4 100",
                     "warning " + second + "\r\nはBMPファイルでないか異常な形式です。 | 変換失敗",
                     "status 3個中3個目を変換中",
                     "convert " + third + " 4 100",
                     "message 3個中2個のファイルを変換しました。 | 変換完了",
                     "release",
                     "status バイナリPBM(白黒２色)に変換します",
                     "format-controls on",
                     "threshold-controls on",
                 }));
    // Each file once, one warning, one summary; and the window idle again.
    EXPECT_EQ(Entries("convert ").size(), 3u);
    EXPECT_EQ(view.warnings.size(), 1u);
    EXPECT_EQ(view.messages.size(), 1u);
    ExpectIdle("バイナリPBM(白黒２色)", true);
}

TEST_F(ControllerTest, EmptyDropStillSummarisesAndReleases) {
    Drop({});
    EXPECT_TRUE(ContainsInOrder(journal, {
                                             "format-controls off",
                                             "threshold-controls off",
                                             "message 0個中0個のファイルを変換しました。 | 変換完了",
                                             "release",
                                             "status アスキーPGM(グレイスケール)に変換します",
                                             "format-controls on",
                                             "threshold-controls off",
                                         }));
    // No progress text and no conversion: the only status is the idle one.
    EXPECT_EQ(Entries("status "), Journal{"status アスキーPGM(グレイスケール)に変換します"});
    EXPECT_TRUE(Entries("convert ").empty());
    EXPECT_TRUE(view.warnings.empty());
    EXPECT_EQ(view.messages.size(), 1u);
    ExpectIdle("アスキーPGM(グレイスケール)", false);
}

// Stopped while its second file converts, and that file fails: the file still ends, but nothing
// after it starts and no box opens; the drop is handed back and the controls are restored.
TEST_F(ControllerTest, StoppedBatchEndsAfterItsCurrentFileWithoutBoxes) {
    results = {{"b.bmp", 0}};
    stopAt = "b.bmp";
    Drop(WholePaths({"a.bmp", "b.bmp", "c.bmp"}));
    EXPECT_TRUE(ContainsInOrder(journal, {
                                             "format-controls off",
                                             "threshold-controls off",
                                             "status 3個中1個目を変換中",
                                             "convert a.bmp 2 128",
                                             "status 3個中2個目を変換中",
                                             "convert b.bmp 2 128",
                                             "release",
                                             "status アスキーPGM(グレイスケール)に変換します",
                                             "format-controls on",
                                             "threshold-controls off",
                                         }));
    // The third file neither starts nor shows its progress, and no box opens.
    EXPECT_EQ(Entries("convert "), (Journal{"convert a.bmp 2 128", "convert b.bmp 2 128"}));
    EXPECT_EQ(Entries("status ").size(), 3u);
    EXPECT_TRUE(view.warnings.empty());
    EXPECT_TRUE(view.messages.empty());
    ExpectIdle("アスキーPGM(グレイスケール)", false);

    // The stop was for that batch alone, and one asked for between batches is ignored.
    stopAt.clear();
    controller.StopBatch();
    journal.clear();
    Drop(WholePaths({"a.bmp", "c.bmp"}));
    EXPECT_TRUE(ContainsInOrder(journal, {"convert a.bmp 2 128", "convert c.bmp 2 128",
                                          "message 2個中2個のファイルを変換しました。 | 変換完了"}));
}

TEST_F(ControllerTest, BatchWhereAllFailStillSummarises) {
    // Only 1 is success; ConvertFile gives nothing else, but the batch must not count on that.
    results = {{"a.bmp", 0}, {"b.bmp", 2}};
    Drop(WholePaths({"a.bmp", "b.bmp"}));
    EXPECT_EQ(view.warnings.size(), 2u);
    const std::vector<std::string> summary = {"2個中0個のファイルを変換しました。"};
    EXPECT_EQ(view.messages, summary);
}

TEST_F(ControllerTest, StateAfterBatchForEachFormat) {
    ThresholdAt(60);
    for (const auto& c : kSelectionCases) {
        SCOPED_TRACE(c.format);
        controller.OnFormatChosen(c.format);
        journal.clear();
        Drop(WholePaths({"C:\\in.bmp"}));
        EXPECT_TRUE(ContainsInOrder(journal, {"convert C:\\in.bmp " + std::to_string(c.format) + " 60"}));
        EXPECT_TRUE(view.formatEnabled);
        EXPECT_EQ(view.thresholdEnabled, c.thresholdEnabled);
        EXPECT_EQ(view.statusText, std::string(c.label) + "に変換します");
        EXPECT_EQ(controller.Settings().format, c.format);
        EXPECT_EQ(controller.Settings().threshold, 60);
    }
}

TEST_F(ControllerTest, CutPathIsNotConvertedAndFails) {
    // 259 bytes: all the platform hands over of a longer name. Its conversion would succeed,
    // since it may name another, existing file.
    const std::string cut = "C:\\" + std::string(253, 'x') + ".bm";
    ASSERT_EQ(cut.size(), 259u);
    Drop({{"C:\\a.bmp", false}, {cut, true}, {"C:\\c.bmp", false}});

    EXPECT_TRUE(ContainsInOrder(journal,
                                {
                                    "format-controls off",
                                    "threshold-controls off",
                                    "status 3個中1個目を変換中",
                                    "convert C:\\a.bmp 2 128",
                                    "status 3個中2個目を変換中",
                                    "warning " + cut + "\r\nはBMPファイルでないか異常な形式です。 | 変換失敗",
                                    "status 3個中3個目を変換中",
                                    "convert C:\\c.bmp 2 128",
                                    "message 3個中2個のファイルを変換しました。 | 変換完了",
                                    "release",
                                    "status アスキーPGM(グレイスケール)に変換します",
                                    "format-controls on",
                                    "threshold-controls off",
                                }));
    // The cut path is never handed to the conversion.
    EXPECT_EQ(Entries("convert "), (Journal{"convert C:\\a.bmp 2 128", "convert C:\\c.bmp 2 128"}));
    EXPECT_EQ(view.messages.size(), 1u);
    ExpectIdle("アスキーPGM(グレイスケール)", false);
    // The whole longest warning: 259 bytes of path and 39 of text.
    ASSERT_EQ(view.warnings.size(), 1u);
    EXPECT_EQ(view.warnings[0].size(), 298u);
}

// Two files of one drop with one output: the later is not converted, or the earlier would count
// as converted with its output gone.
TEST_F(ControllerTest, AFileWhoseOutputAnEarlierFileWritesIsNotConverted) {
    Drop(WholePaths({"a.bmp", "a.dib", "./sub/../a.bmp", "b.bmp"}));
    // Only the first of a.bmp's names and b.bmp are converted; each other name warns in its
    // turn, and the summary counts them as not converted.
    EXPECT_EQ(Entries("convert "), (Journal{"convert a.bmp 2 128", "convert b.bmp 2 128"}));
    EXPECT_TRUE(ContainsInOrder(
        journal, {
                     "convert a.bmp 2 128",
                     "status 4個中2個目を変換中",
                     "warning a.dib\r\nはBMPファイルでないか異常な形式です。 | 変換失敗",
                     "status 4個中3個目を変換中",
                     "warning ./sub/../a.bmp\r\nはBMPファイルでないか異常な形式です。 | 変換失敗",
                     "status 4個中4個目を変換中",
                     "convert b.bmp 2 128",
                     "message 4個中2個のファイルを変換しました。 | 変換完了",
                 }));
    EXPECT_EQ(view.warnings.size(), 2u);
    ExpectIdle("アスキーPGM(グレイスケール)", false);
}

TEST_F(ControllerTest, NamesInOtherCaseShareAnOutputAsTheSystemSays) {
    Drop(WholePaths({"a.bmp", "A.BMP"}));
#ifdef _WIN32
    EXPECT_EQ(view.warnings.size(), 1u);
#else
    EXPECT_TRUE(view.warnings.empty());  // two files on Linux
#endif
}

// The batch's own texts as code page 932 bytes (see the format table test for their origin).
TEST_F(ControllerTest, BatchTextsArePinned) {
    const std::string path = "C:\\x.bmp";
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i)
        names.push_back(i == 11 ? path : "C:\\" + std::to_string(i) + ".bmp");
    results = {{path, 0}};

    Drop(WholePaths(names));

    const std::string of =  // 個中
        "\x8c\xc2\x92\x86";
    const std::string converting =  // 個目を変換中
        "\x8c\xc2\x96\xda\x82\xf0\x95\xcf\x8a\xb7\x92\x86";
    const std::string notBitmap =  // はBMPファイルでないか異常な形式です。
        "\x82\xcd\x42\x4d\x50\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc5\x82"
        "\xc8\x82\xa2\x82\xa9\x88\xd9\x8f\xed\x82\xc8\x8c\x60\x8e\xae\x82"
        "\xc5\x82\xb7\x81\x42";
    const std::string failed =  // 変換失敗
        "\x95\xcf\x8a\xb7\x8e\xb8\x94\x73";
    const std::string filesConverted =  // 個のファイルを変換しました。
        "\x8c\xc2\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x95\xcf"
        "\x8a\xb7\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";
    const std::string done =  // 変換完了
        "\x95\xcf\x8a\xb7\x8a\xae\x97\xb9";
    EXPECT_TRUE(ContainsInOrder(journal, {"status 12" + of + "12" + converting,
                                          "warning " + path + "\r\n" + notBitmap + " | " + failed,
                                          "message 12" + of + "11" + filesConverted + " | " + done}));
}

}  // namespace
