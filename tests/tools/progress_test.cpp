// The progress line: cut to the terminal's width without splitting a character, and cleared
// the way the terminal understands.
#include "progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// What a ProgressLine wrote, for the actions given.
template <typename Actions>
std::string Drawn(const TerminalTraits& traits, bool enabled, Actions actions) {
    std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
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
        {"pictures/photo.bmp", 12, "...photo.bmp"},
        {"pictures/photo.bmp", 3, "..."},
        {"pictures/photo.bmp", 2, ""},
#ifdef _WIN32
        // Code page 932: 0x95 0x5C is one character two columns wide.
        {"\x95\x5C\x95\x5C\x95\x5C", 5, "...\x95\x5C"},
        {"\x95\x5C\x95\x5C\x95\x5C", 4, "..."},
#else
        // Whatever the locale, a UTF-8 sequence is not cut.
        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", 4, "...\xC3\xA4"},
#endif
    };
    for (const FitCase& c : kCases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.columns));
        EXPECT_EQ(FitToColumns(c.text, c.columns), c.fitted);
    }
}

TEST(ProgressLine, NeverReachesTheLastColumnAndClearsItself) {
    const std::string name = "a-rather-long-folder/and-a-long-name.bmp";
    for (const bool escapes : {true, false}) {
        SCOPED_TRACE(escapes ? "escapes" : "blanks");
        const TerminalTraits traits{true, 30, escapes};
        const std::string drawn = Drawn(traits, true, [&](ProgressLine& line) {
            line.Show(3, 10, name);
            line.Clear();
        });
        const std::string shown = "file 3 of 10: ...ong-name.bmp";  // 29 columns of 30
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

}  // namespace
