// The format table and the tooltip texts. The literals are written in UTF-8 here and compiled to
// code page 932, the bytes the narrow Win32 calls expect.
#include "format_table.h"

namespace {

struct FormatRow {
    const char* item;
    const char* label;
    bool usesThreshold;
};

// In the order of the format selector: row = format - 1 = list index.
// clang-format off
constexpr FormatRow kFormatRows[] = {
    {"P1", "アスキーPBM(白黒２色)", true},
    {"P2", "アスキーPGM(グレイスケール)", false},
    {"P3", "アスキーPPM(フルカラー)", false},
    {"P4", "バイナリPBM(白黒２色)", true},
    {"P5", "バイナリPGM(グレイスケール)", false},
    {"P6", "バイナリPPM(フルカラー)", false},
};
// clang-format on

// Callers pass 1 to 6. Anything else gets the row of P2, the variant the engine falls back to
// for an unknown code, so a stray value shows what would really be written instead of reading
// outside the table.
const FormatRow& RowFor(int format) {
    if (format < AsciiPbm || format > BinaryPpm) format = AsciiPgm;
    return kFormatRows[format - 1];
}

}  // namespace

const char* FormatItem(int format) {
    return RowFor(format).item;
}

const char* FormatLabel(int format) {
    return RowFor(format).label;
}

bool UsesThreshold(int format) {
    return RowFor(format).usesThreshold;
}

std::string StatusTextFor(int format) {
    return std::string(FormatLabel(format)) + "に変換します";
}

const char* DropHintText() {
    return "ここに変換したいビットマップファイルを\r\n"
           "ドラッグアンドドロップしてください\r\n"
           "複数のファイルの一括変換も可";
}

// The PBM writers mark a pixel at or below the threshold 1 (black), as PBM readers expect.
const char* ThresholdTipText() {
    return "グレイスケール換算で\r\n"
           "指定した値以下の色を黒(1)\r\n"
           "それより大きい数を白(0)とします。";
}
