// Names taken wide from the system and handed on to the narrow calls, which read them in the
// system's code page (932 on the Japanese Windows this program is made for). A name that the code
// page cannot hold must not be handed on: best fit would turn "café" into "cafe" and "a¥b" into
// "a\b", each the name of another file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text in the system's code page, with '?' for every character it lacks; exact says that
// there was none, so the bytes name what the text names.
struct CodePageText {
    std::string bytes;
    bool exact = false;
};

CodePageText ToCodePage(std::wstring_view text);

// The bytes when the text converts exactly, nothing otherwise.
std::optional<std::string> ToCodePageExactly(std::wstring_view text);
