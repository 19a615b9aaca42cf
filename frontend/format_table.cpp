// The format table and the tooltip texts. The literals are written in UTF-8 here and compiled to
// code page 932, the bytes the narrow Win32 calls expect.
#include "format_table.h"

#include <iterator>

namespace {

// The window's words for each variant, by its code.
struct FormatLabelRow {
    PnmFormat format;
    const char* label;
};
// clang-format off
constexpr FormatLabelRow kFormatLabels[] = {
    {AsciiPbm, "アスキーPBM(白黒２色)"},
    {AsciiPgm, "アスキーPGM(グレイスケール)"},
    {AsciiPpm, "アスキーPPM(フルカラー)"},
    {BinaryPbm, "バイナリPBM(白黒２色)"},
    {BinaryPgm, "バイナリPGM(グレイスケール)"},
    {BinaryPpm, "バイナリPPM(フルカラー)"},
};
// clang-format on
static_assert(std::size(kFormatLabels) == std::size(kPnmVariants), "every variant has its label");

}  // namespace

// An unknown code gets the row of P2, the variant the engine falls back to, so a stray value
// shows what would really be written instead of reading outside the table.
const char* FormatItem(int format) {
    return VariantOf(format).magic;
}

const char* FormatLabel(int format) {
    const PnmFormat code = VariantOf(format).format;
    for (const FormatLabelRow& row : kFormatLabels) {
        if (row.format == code) return row.label;
    }
    return "";
}

bool UsesThreshold(int format) {
    return UsesThreshold(VariantOf(format));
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
