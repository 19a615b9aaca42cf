// Names carried in UTF-8 by rastrel-convert.exe: every wide name and back, a lone surrogate
// among them, and no bytes taken that would spell one name twice; and the output names of such
// names, in characters, or in the window's bytes where code page 932 holds the name.
#include "utf8_names.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "rastrel/name_bytes.h"
#include "windows_output_names.h"

namespace {

TEST(Utf8Names, EveryWideNameComesBackAsItWas) {
    const struct {
        std::wstring wide;
        std::string bytes;
    } cases[] = {
        {L"a.bmp", "a.bmp"},
        {L"caf\x00E9", "caf\xC3\xA9"},
        {L"\xD55C", "\xED\x95\x9C"},
        {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},          // a pair: one character
        {L"\xD800.bmp", "\xED\xA0\x80.bmp"},            // a lone high surrogate
        {L"a\xDC00", "a\xED\xB0\x80"},                  // a lone low one
        {L"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},  // low before high: no pair
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Utf8FromWide(c.wide), c.bytes);
        EXPECT_EQ(WideFromUtf8(c.bytes), c.wide);
    }
}

TEST(Utf8Names, BytesNoWideNameGivesAreRefused) {
    for (const char* bytes : {
             "\x80",                      // a continuation alone
             "\xE6\x97",                  // cut
             "\xC0\xAF",                  // '/' in two bytes
             "\xE0\x80\xAF",              // and in three
             "\xF4\x90\x80\x80",          // past U+10FFFF
             "\xED\xA0\xBD\xED\xB8\x80",  // a pair as two surrogates: the emoji spelt a second way
             "\xFF",
         }) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(WideFromUtf8(bytes), std::nullopt);
    }
}

TEST(Utf8Names, OutputNamesCountCharactersOrTheWindowsBytes) {
    SpellNamesIn(NameBytes::Utf8);
    const struct {
        const char* input;
        const char* output;
    } cases[] = {
        {"\xF0\x9F\x98\x80"
         "ab",
         "pgm"},  // an emoji and two letters: three characters
        {"x\xF0\x9F\x98\x80"
         "ab",
         "xpgm"},
        {"x\xED\xA0\x80"
         "ab",
         "xpgm"},                          // a lone surrogate is a character too
        {"\xED\x95\x9C\xEA\xB5\xAD", ""},  // 한국: two characters, no name left
        {"sub\\\xEA\xB0\x80\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", "sub\\\xEA\xB0\x80pgm"},  // sub\가한국어
        // ソソ1 in code page 932 is 83 5C 83 5C 31: counted in its bytes, where a 0x5C is no separator.
        {"\xE3\x82\xBD\xE3\x82\xBD"
         "1",
         "\xE3\x82\xBDpgm"},
        {"sub\\\xE3\x82\xBD"
         "1",
         "sub\\pgm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(WideOutputPathFor(c.input, 5), c.output);
    }
    SpellNamesIn(NameBytes::SystemCodePage);
}

}  // namespace
