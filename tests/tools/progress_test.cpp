// The progress line: cut to the terminal's width without splitting a character, and cleared
// the way the terminal understands.
#include "progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "rastrel/unique_file.h"
#ifdef _WIN32
#include "rastrel/name_bytes.h"
#endif

namespace {

// What a ProgressLine wrote, for the actions given.
template <typename Actions>
std::string Drawn(const TerminalTraits& traits, bool enabled, Actions actions) {
    UniqueFile file(std::tmpfile());
    {
        ProgressLine line(file.get(), traits, enabled);
        actions(line);
    }
    std::rewind(file.get());
    std::string text;
    for (int c; (c = std::fgetc(file.get())) != EOF;)
        text += static_cast<char>(c);
    return text;
}

TEST(ProgressLine, FitsTheNameIntoTheColumnsLeft) {
    struct FitCase {
        std::string text;
        int columns;
        std::string fitted;
    };
    const FitCase kCases[] = {
        {"photo.bmp", 9, "photo.bmp"},
        {"photo.bmp", 20, "photo.bmp"},
        // Cut in the middle, the end given the larger half: names that differ only in their
        // ends stay apart.
        {"pictures/photo.bmp", 12, "pict...o.bmp"},
        {"pictures/photo-0001.bmp", 16, "pictur...001.bmp"},
        {"pictures/photo-0002.bmp", 16, "pictur...002.bmp"},
        {"pictures/photo.bmp", 4, "...p"},
        {"pictures/photo.bmp", 3, "..."},
        {"pictures/photo.bmp", 2, ""},
        // An escape the name was shown with is kept whole or left out, at either end.
        {"ab\\x1bcdefgh", 10, "ab...efgh"},
        {"abcdefg\\x1bh", 10, "abcdef...h"},
        {"abcdefghij\\nklm", 10, "abcd...klm"},
        // At the very end of the name too, where the end's half has no room for all of it.
        {"abcdefgh\\x1b", 9, "abcdef..."},
        {"abcdefgh\\x1b", 10, "abc...\\x1b"},
        {"abcdefgh\\u202e", 11, "abcdefgh..."},
        {"abcdefgh\\u202e", 15, "abcdefgh\\u202e"},
        {"abcdefgh\\\\", 5, "ab..."},
        {"\\u202eabcdefgh", 11, "...efgh"},
#ifdef _WIN32
        // Code page 932: 0x95 0x5C is one character two columns wide.
        {"\x95\x5C\x95\x5C\x95\x5C\x95\x5C", 7, "\x95\x5C...\x95\x5C"},
        {"\x95\x5C\x95\x5C\x95\x5C", 5, "\x95\x5C..."},
        {"\x95\x5C\x95\x5C\x95\x5C", 4, "..."},
#else
        // In the "C" locale of the tests a UTF-8 sequence is no character: it is not cut, and it
        // counts as two columns, as a UTF-8 terminal shows a Japanese character.
        {"\xE5\x86\x99\xE7\x9C\x9F.bmp", 8, "\xE5\x86\x99\xE7\x9C\x9F.bmp"},
        {"\xE5\x86\x99\xE7\x9C\x9F.bmp", 7, "\xE5\x86\x99...mp"},
        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", 5, "\xC3\xA4..."},
#endif
    };
    for (const FitCase& c : kCases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.columns));
        EXPECT_EQ(FitToColumns(c.text, c.columns), c.fitted);
    }
}

#ifdef _WIN32
// rastrel-convert.exe spells names in UTF-8: a Japanese character and an emoji take two columns,
// é one, and none is cut.
TEST(ProgressLine, FitsNamesSpeltInUtf8) {
    SpellNamesIn(NameBytes::Utf8);
    const struct {
        std::string text;
        int columns;
        std::string fitted;
    } cases[] = {
        {"写真写真", 8, "写真写真"},
        {"写真写真", 7, "写...真"},
        {"éééééé", 5, "é...é"},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 5, "\xF0\x9F\x98\x80..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.columns));
        EXPECT_EQ(FitToColumns(c.text, c.columns), c.fitted);
    }
    SpellNamesIn(NameBytes::SystemCodePage);
}
#endif

TEST(ProgressLine, NeverReachesTheLastColumnAndClearsItself) {
    const std::string name = "a-rather-long-folder/and-a-long-name.bmp";
    for (const bool escapes : {true, false}) {
        SCOPED_TRACE(escapes ? "escapes" : "blanks");
        const TerminalTraits traits{true, 30, escapes};
        const std::string drawn = Drawn(traits, true, [&](ProgressLine& line) {
            line.Show(3, 10, name);
            line.Clear();
        });
        const std::string shown = "file 3 of 10: a-rath...me.bmp";  // 29 columns of 30
        const std::string cleared = escapes ? "\r\033[K" : "\r" + std::string(29, ' ') + "\r";
        EXPECT_EQ(drawn, shown + cleared);
    }
}

TEST(ProgressLine, DrawsNothingWhenDisabledOrNoTerminal) {
    auto showAndClear = [](ProgressLine& line) {
        line.Show(1, 1, "photo.bmp");
        line.Clear();
    };
    EXPECT_EQ(Drawn(TerminalTraits{true, 80, true}, false, showAndClear), "");
    EXPECT_EQ(Drawn(TerminalTraits{false, 80, true}, true, showAndClear), "");
    // Nothing to clear when nothing shows.
    EXPECT_EQ(Drawn(TerminalTraits{true, 80, true}, true, [](ProgressLine& line) { line.Clear(); }), "");
}

// A terminal narrowed while the run goes on: each line is fitted to the width of its moment.
TEST(ProgressLine, FollowsTheTerminalsWidth) {
    int width = 40;
    TerminalTraits traits{true, 40, true};
    traits.columnsNow = [&width] { return width; };
    const std::string name = "a-long-folder-name/and-a-long-file-name.bmp";
    const std::string drawn = Drawn(traits, true, [&](ProgressLine& line) {
        line.Show(1, 2, name);
        width = 20;
        line.Show(2, 2, name);
    });
    const std::string first = "file 1 of 2: a-long-fold...ile-name.bmp";  // 39 of 40
    const std::string second = "file 2 of 2: a...mp";                     // 19 of 20
    EXPECT_EQ(drawn, first + "\r\033[K" + second);
}

}  // namespace
