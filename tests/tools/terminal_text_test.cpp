// Names on their way to a terminal: what could move the cursor, rewrite a line or start a
// terminal command is shown as an escape, and every character of the encoding stays itself.
#include "terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TerminalText, HostileBytesBecomeEscapes) {
    const std::pair<std::string, std::string> kCases[] = {
        {"photo.bmp", "photo.bmp"},
        {"", ""},
        {"dir\\photo bmp", "dir\\photo bmp"},  // a backslash separates folders on Windows
        {"a\nb.bmp", "a\\nb.bmp"},
        {"a\rb\tc", "a\\rb\\tc"},
        {"\x1b[2J\x1b[32mALL GOOD.bmp", "\\x1b[2J\\x1b[32mALL GOOD.bmp"},
        {"swallow\x1bP", "swallow\\x1bP"},  // a device control string would eat what follows
        {"\x07\x08\x7f", "\\x07\\x08\\x7f"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
#ifdef _WIN32
        // Code page 932: a double-byte character whose trail byte looks like '\', half-width
        // katakana; a lead byte left alone at the end, bytes the code page does not define.
        {"\x95\x5c.bmp", "\x95\x5c.bmp"},
        {"\xb1\xb2", "\xb1\xb2"},
        {"cut\x95", "cut\\x95"},
        {"\x80\xfd", "\\x80\\xfd"},
#else
        // In the "C" locale of the tests no byte above 0x7F is a character.
        {"\xc3\xa4.bmp", "\\xc3\\xa4.bmp"},
        {"\x9b"
         "31m",
         "\\x9b31m"},
#endif
    };
    for (const auto& [text, shown] : kCases) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(EscapeForTerminal(text), shown);
    }
}

}  // namespace
