#include "terminal_text.h"

#include <cwchar>
#ifdef _WIN32
#include <windows.h>

#include "rastrel/name_bytes.h"
#endif

#include "console_text.h"

namespace {

void AppendEscape(std::string& out, unsigned char byte) {
    switch (byte) {
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default: {
            static const char kDigits[] = "0123456789abcdef";
            out += "\\x";
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0x0F];
        }
    }
}

#ifdef _WIN32
bool IsC0OrDelete(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}
#endif

void AppendEscapes(std::string& out, const std::string& text, std::size_t at, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        AppendEscape(out, static_cast<unsigned char>(text[at + i]));
}

// By the characters of the names' encoding (console_text.h): the locale's natively, UTF-8 for
// rastrel-convert.exe.
std::string EscapeByCharacters(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::mbstate_t state{};
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == 0) {  // cannot come from a C string, but a std::string may hold it
            AppendEscape(out, byte);
            ++i;
            continue;
        }
        char32_t wide = 0;
        const std::size_t length = CharacterAt(std::string_view(text).substr(i), wide, state);
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2) || length == 0) {
            // Not a character of the locale's encoding (an invalid byte, or a sequence cut at the
            // end): this byte shown as an escape, and decoding starts afresh at the next.
            state = std::mbstate_t{};
            AppendEscape(out, byte);
            ++i;
            continue;
        }
        const bool control = wide < 0x20 || wide == 0x7F || (wide >= 0x80 && wide < 0xA0);
        if (control) {
            AppendEscapes(out, text, i, length);
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

}  // namespace

std::string EscapeForTerminal(const std::string& text) {
#ifdef _WIN32
    if (NameSpelling() == NameBytes::Utf8) return EscapeByCharacters(text);
    std::string out;
    out.reserve(text.size());
    // The system code page: a lead byte and its trail byte make one character; a lone lead byte,
    // or a byte the code page does not define, is no character.
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (IsC0OrDelete(byte)) {
                AppendEscape(out, byte);
            } else {
                out += text[i];
            }
            ++i;
            continue;
        }
        const std::size_t length = IsDBCSLeadByte(byte) ? 2 : 1;
        wchar_t wide = 0;
        const bool whole = i + length <= text.size();
        const bool character = whole && MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data() + i,
                                                            static_cast<int>(length), &wide, 1) == 1;
        if (character && !(wide >= 0x80 && wide < 0xA0)) {
            out.append(text, i, length);
            i += length;
        } else {
            AppendEscape(out, byte);
            ++i;
        }
    }
    return out;
#else
    return EscapeByCharacters(text);
#endif
}
