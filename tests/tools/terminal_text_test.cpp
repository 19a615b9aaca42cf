// Names on their way to a terminal: what could move the cursor, rewrite a line or start a
// terminal command is shown as an escape, and every character of the encoding stays itself.
#include "terminal_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

TEST(TerminalText, HostileBytesBecomeEscapes) {
    const std::pair<std::string, std::string> kCases[] = {
        {"photo.bmp", "photo.bmp"},
        {"", ""},
        // A backslash is doubled, so that an escape is never also a name's own characters; on
        // Windows, where it separates folders, only before what would read as an escape.
        {"lit\\x1b.bmp", "lit\\\\x1b.bmp"},
        {"lit\x1b.bmp", "lit\\x1b.bmp"},
#ifdef _WIN32
        {"dir\\photo bmp", "dir\\photo bmp"},
        {"end\\", "end\\"},
        {"C:\\photos\\new\\r1.bmp", "C:\\photos\\\\new\\\\r1.bmp"},
        {"\\\\server\\u2.bmp", "\\\\\\server\\\\u2.bmp"},
        {"a\\\\tb", "a\\\\\\\\tb"},
#else
        {"dir\\photo bmp", "dir\\\\photo bmp"},
        {"end\\", "end\\\\"},
#endif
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

// Every C0 byte and DEL, each alone and at a name's end.
TEST(TerminalText, EveryC0ByteAndDeleteBecomeEscapes) {
    const char* const kShown[] = {
        "\\x00", "\\x01", "\\x02", "\\x03", "\\x04", "\\x05", "\\x06", "\\x07", "\\x08", "\\t",   "\\n",
        "\\x0b", "\\x0c", "\\r",   "\\x0e", "\\x0f", "\\x10", "\\x11", "\\x12", "\\x13", "\\x14", "\\x15",
        "\\x16", "\\x17", "\\x18", "\\x19", "\\x1a", "\\x1b", "\\x1c", "\\x1d", "\\x1e", "\\x1f",
    };
    for (int byte = 0; byte < 0x20; ++byte) {
        SCOPED_TRACE(kShown[byte]);
        EXPECT_EQ(EscapeForTerminal(std::string(1, static_cast<char>(byte))), kShown[byte]);
        EXPECT_EQ(EscapeForTerminal("a.bmp" + std::string(1, static_cast<char>(byte))),
                  std::string("a.bmp") + kShown[byte]);
    }
    EXPECT_EQ(EscapeForTerminal("a.bmp\x7f"), "a.bmp\\x7f");
    EXPECT_EQ(EscapeForTerminal(" ~"), " ~");  // the printable ends of ASCII stay
}

#ifndef _WIN32
// In a UTF-8 locale the characters that turn or break a line without showing become "\u"
// escapes; the characters beside them in Unicode stay as they are.
TEST(TerminalText, InvisibleLayoutControlsBecomeEscapesInUtf8) {
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    const std::pair<std::string, std::string> kCases[] = {
        {"\u200e", "\\u200e"},
        {"\u200f", "\\u200f"},
        {"\u202a", "\\u202a"},
        {"\u202b", "\\u202b"},
        {"\u202c", "\\u202c"},
        {"\u202d", "\\u202d"},
        {"\u202e", "\\u202e"},
        {"\u2066", "\\u2066"},
        {"\u2067", "\\u2067"},
        {"\u2068", "\\u2068"},
        {"\u2069", "\\u2069"},
        {"\u2028", "\\u2028"},
        {"\u2029", "\\u2029"},
        {"\u200d", "\u200d"},
        {"\u2027", "\u2027"},
        {"\u202f", "\u202f"},
        {"\u2065", "\u2065"},
        {"\u206a", "\u206a"},
        {"photo\u202egpj.bmp", "photo\\u202egpj.bmp"},
        {"end\u2029", "end\\u2029"},
        {"\u5199\u771f.bmp", "\u5199\u771f.bmp"},  // 写真 stays
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},  // C1: its bytes
        {"a\\b", "a\\\\b"},
    };
    for (const auto& [text, shown] : kCases) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(EscapeForTerminal(text), shown);
    }
    std::setlocale(LC_CTYPE, before.c_str());
}
#endif

// The escapes, found where they begin and nowhere else.
TEST(TerminalText, EscapesAreFoundWholeWhereTheyBegin) {
    const std::pair<std::string, std::size_t> kCases[] = {
        {"\\\\", 2},    {"\\n", 2},    {"\\r", 2}, {"\\t", 2}, {"\\x1b", 4}, {"\\x1", 0},   {"\\xg0", 0},
        {"\\u202e", 6}, {"\\u202", 0}, {"\\", 0},  {"\\q", 0}, {"a\\n", 0},  {"\\x1bz", 4}, {"\\u202ez", 6},
    };
    for (const auto& [shown, length] : kCases) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(EscapeLengthAt(shown, 0), length);
    }
}

}  // namespace
