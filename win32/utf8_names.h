// Wide names as UTF-8 and back, for the programs that carry every name Windows can hold in
// bytes (rastrel-convert.exe). A Windows name is any sequence of UTF-16 units, a lone surrogate
// among them; it is encoded as a character of its own would be (three bytes, ED A0 80 to
// ED BF BF), so that every name comes back as it was and none stands for another file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

std::string Utf8FromWide(std::wstring_view wide);

// Nothing when bytes are not text that Utf8FromWide could have written.
std::optional<std::wstring> WideFromUtf8(std::string_view bytes);

// The length of the character that starts bytes (1 to 4) and its code in code, or 0 when none
// starts there (a lone surrogate is a character here).
std::size_t Utf8CharacterAt(std::string_view bytes, char32_t& code);
