// Wide names to code page 932 without best fit: what the narrow calls may be handed, and the '?'
// form that names a refused one in a message.
#include "exact_code_page.h"

#include <windows.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ToCodePage, ExactOnlyWhenCodePage932HoldsEveryCharacter) {
    ASSERT_EQ(GetACP(), 932u) << "the tests run with a Japanese locale";
    const struct {
        const wchar_t* text;
        const char* bytes;
        bool exact;
    } cases[] = {
        {L"", "", true},
        {L"C:\\data\\photo 1.bmp", "C:\\data\\photo 1.bmp", true},
        {L"日本語.bmp", "日本語.bmp", true},
        {L"表ソ.bmp", "\x95\x5C\x83\x5C.bmp", true},  // both end in 0x5C, the byte of '\'
        {L"ｱｲ.bmp", "\xB1\xB2.bmp", true},            // half-width katakana, one byte each
        {L"what?.bmp", "what?.bmp", true},
        {L"café.bmp", "caf?.bmp", false},  // best fit: cafe.bmp
        {L"한국.bmp", "??.bmp", false},
        {L"a¥b.bmp", "a?b.bmp", false},   // best fit: a\b.bmp, b.bmp in the folder a
        {L"¬.bmp", "?.bmp", false},       // best fit: the ¬ of the code page, which reads back as ￢
        {L"\xD800.bmp", "?.bmp", false},  // half of a surrogate pair
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const CodePageText got = ToCodePage(c.text);
        EXPECT_EQ(got.bytes, c.bytes);
        EXPECT_EQ(got.exact, c.exact);
        EXPECT_EQ(ToCodePageExactly(c.text), c.exact ? std::optional<std::string>(c.bytes) : std::nullopt);
    }
}

}  // namespace
