/*
 * Leaves characters to the C library, so the current locale decides how bytes are read and how
 * wide they show.
 */
#include <cwchar>

#include "console_text.h"

bool WriteText(std::FILE* stream, const std::string& text) {
    return std::fputs(text.c_str(), stream) >= 0;
}

std::size_t CharacterAt(std::string_view text, char32_t& character, std::mbstate_t& state) {
    wchar_t wide = 0;
    const std::size_t length = std::mbrtowc(&wide, text.data(), text.size(), &state);
    // Still 0 when mbrtowc fails.
    character = static_cast<char32_t>(wide);
    return length;
}

int ColumnsOfCharacter(char32_t character) {
    return wcwidth(static_cast<wchar_t>(character));
}
