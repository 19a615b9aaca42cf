// Compiled to code page 932 (see CMakeLists.txt), as the program's own texts are; written as
// they read in the user interface.
#include "expected_texts.h"

std::string ExpectedFailureWarning(const std::string& path) {
    return path + "\r\nはBMPファイルでないか異常な形式です。";
}

std::string ExpectedFailureCaption() {
    return "変換失敗";
}

std::string ExpectedSummary(int dropped, int converted) {
    return std::to_string(dropped) + "個中" + std::to_string(converted) + "個のファイルを変換しました。";
}
