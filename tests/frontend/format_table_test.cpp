// The format table and the tooltip texts, pinned as the code page 932 bytes that Windows gets.
// Expected bytes come from `printf '%s' TEXT | iconv -f UTF-8 -t CP932 | xxd`; they are written
// as escapes, which the compiler never converts, so a wrong execution charset shows up here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "format_table.h"

namespace {

struct FormatRowCase {
    int format;
    const char* item;
    const char* label;  // bytes, with the text in a comment above them
    std::size_t labelBytes;
    bool usesThreshold;
};

const FormatRowCase kFormatRows[] = {
    {1, "P1",
     // アスキーPBM(白黒２色)
     "\x83\x41\x83\x58\x83\x4c\x81\x5b\x50\x42\x4d\x28\x94\x92\x8d\x95"
     "\x82\x51\x90\x46\x29",
     21, true},
    {2, "P2",
     // アスキーPGM(グレイスケール)
     "\x83\x41\x83\x58\x83\x4c\x81\x5b\x50\x47\x4d\x28\x83\x4f\x83\x8c"
     "\x83\x43\x83\x58\x83\x50\x81\x5b\x83\x8b\x29",
     27, false},
    {3, "P3",
     // アスキーPPM(フルカラー)
     "\x83\x41\x83\x58\x83\x4c\x81\x5b\x50\x50\x4d\x28\x83\x74\x83\x8b"
     "\x83\x4a\x83\x89\x81\x5b\x29",
     23, false},
    {4, "P4",
     // バイナリPBM(白黒２色)
     "\x83\x6f\x83\x43\x83\x69\x83\x8a\x50\x42\x4d\x28\x94\x92\x8d\x95"
     "\x82\x51\x90\x46\x29",
     21, true},
    {5, "P5",
     // バイナリPGM(グレイスケール)
     "\x83\x6f\x83\x43\x83\x69\x83\x8a\x50\x47\x4d\x28\x83\x4f\x83\x8c"
     "\x83\x43\x83\x58\x83\x50\x81\x5b\x83\x8b\x29",
     27, false},
    {6, "P6",
     // バイナリPPM(フルカラー)
     "\x83\x6f\x83\x43\x83\x69\x83\x8a\x50\x50\x4d\x28\x83\x74\x83\x8b"
     "\x83\x4a\x83\x89\x81\x5b\x29",
     23, false},
};

// に変換します
const char kStatusSuffix[] = "\x82\xc9\x95\xcf\x8a\xb7\x82\xb5\x82\xdc\x82\xb7";

TEST(FormatTable, EveryRowHasItsItemLabelAndThresholdUse) {
    for (const auto& row : kFormatRows) {
        SCOPED_TRACE(row.item);
        EXPECT_STREQ(FormatItem(row.format), row.item);
        EXPECT_EQ(std::string(FormatLabel(row.format)), row.label);
        EXPECT_EQ(std::strlen(FormatLabel(row.format)), row.labelBytes);
        EXPECT_EQ(UsesThreshold(row.format), row.usesThreshold);
    }
}

TEST(FormatTable, StatusTextIsTheLabelFollowedByTheSuffix) {
    for (const auto& row : kFormatRows) {
        SCOPED_TRACE(row.item);
        EXPECT_EQ(StatusTextFor(row.format), std::string(row.label) + kStatusSuffix);
    }
    // The longest idle text, the one the status bar must hold.
    EXPECT_EQ(StatusTextFor(2).size(), 39u);
}

TEST(FormatTable, UnknownCodeReadsAsP2InsteadOfOutsideTheTable) {
    for (int format : {0, 7, -1}) {
        SCOPED_TRACE(format);
        EXPECT_STREQ(FormatItem(format), "P2");
        EXPECT_STREQ(FormatLabel(format), FormatLabel(2));
        EXPECT_FALSE(UsesThreshold(format));
    }
}

TEST(TooltipTexts, DropHintIsPinned) {
    // ここに変換したいビットマップファイルを\r\nドラッグアンドドロップしてください\r\n複数のファイルの一括変換も可
    const std::string expected =
        "\x82\xb1\x82\xb1\x82\xc9\x95\xcf\x8a\xb7\x82\xb5\x82\xbd\x82\xa2"
        "\x83\x72\x83\x62\x83\x67\x83\x7d\x83\x62\x83\x76\x83\x74\x83\x40"
        "\x83\x43\x83\x8b\x82\xf0\x0d\x0a\x83\x68\x83\x89\x83\x62\x83\x4f"
        "\x83\x41\x83\x93\x83\x68\x83\x68\x83\x8d\x83\x62\x83\x76\x82\xb5"
        "\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x0d\x0a\x95\xa1\x90\x94"
        "\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x88\xea\x8a\x87"
        "\x95\xcf\x8a\xb7\x82\xe0\x89\xc2";
    EXPECT_EQ(std::string(DropHintText()), expected);
    EXPECT_EQ(expected.size(), 104u);
}

TEST(TooltipTexts, ThresholdTipTellsThatDarkPixelsAreOne) {
    // グレイスケール換算で\r\n指定した値以下の色を黒(1)\r\nそれより大きい数を白(0)とします。
    const std::string expected =
        "\x83\x4f\x83\x8c\x83\x43\x83\x58\x83\x50\x81\x5b\x83\x8b\x8a\xb7"
        "\x8e\x5a\x82\xc5\x0d\x0a\x8e\x77\x92\xe8\x82\xb5\x82\xbd\x92\x6c"
        "\x88\xc8\x89\xba\x82\xcc\x90\x46\x82\xf0\x8d\x95\x28\x31\x29\x0d"
        "\x0a\x82\xbb\x82\xea\x82\xe6\x82\xe8\x91\xe5\x82\xab\x82\xa2\x90"
        "\x94\x82\xf0\x94\x92\x28\x30\x29\x82\xc6\x82\xb5\x82\xdc\x82\xb7"
        "\x81\x42";
    EXPECT_EQ(std::string(ThresholdTipText()), expected);
    EXPECT_EQ(expected.size(), 82u);
}

}  // namespace
