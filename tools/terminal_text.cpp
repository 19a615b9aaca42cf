#include "terminal_text.h"

#include <cstdint>
#include <cwchar>
#ifdef _WIN32
#include <windows.h>

#include "rastrel/name_bytes.h"
#endif

#include "console_text.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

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
        default:
            out += "\\x";
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0x0F];
    }
}

// Characters that show nothing themselves but turn the text around them: the bidirectional
// marks, embeddings, overrides and isolates (a U+202E makes "gpj.bmp" read "pmb.jpg") and the
// line and paragraph separators, which a terminal may take for a line's end.
bool IsInvisibleLayoutControl(std::uint32_t character) {
    return character == 0x200E || character == 0x200F || (character >= 0x202A && character <= 0x202E) ||
           (character >= 0x2066 && character <= 0x2069) || character == 0x2028 || character == 0x2029;
}

// "\u202e": a character of the Basic Multilingual Plane by its code.
void AppendCharacterEscape(std::string& out, std::uint32_t character) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHexDigits[(character >> shift) & 0x0F];
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool HexDigitsAt(const std::string& text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!IsHexDigit(text[at + i])) return false;
    }
    return true;
}

#ifdef _WIN32
bool IsC0OrDelete(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}
#endif

// A backslash, written so that no backslash of a name reads as the start of an escape. Natively
// always "\\". On Windows a backslash separates folders and is in nearly every path: it is
// doubled only where the characters after it would read as an escape ("dir\\x1b.bmp"), so
// that "C:\photos\a.bmp" still reads as it is.
void AppendBackslash(std::string& out, const std::string& text, std::size_t at) {
#ifdef _WIN32
    const char next = at + 1 < text.size() ? text[at + 1] : '\0';
    if (next != '\\' && next != 'n' && next != 'r' && next != 't' && next != 'x' && next != 'u') {
        out += '\\';
        return;
    }
#else
    (void)text;
    (void)at;
#endif
    out += "\\\\";
}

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
        } else if (wide == U'\\') {
            AppendBackslash(out, text, i);
        } else if (IsInvisibleLayoutControl(static_cast<std::uint32_t>(wide))) {
            AppendCharacterEscape(out, static_cast<std::uint32_t>(wide));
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
            } else if (byte == '\\') {
                AppendBackslash(out, text, i);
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
        if (character && IsInvisibleLayoutControl(wide)) {
            AppendCharacterEscape(out, wide);
            i += length;
        } else if (character && !(wide >= 0x80 && wide < 0xA0)) {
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

std::size_t EscapeLengthAt(const std::string& shown, std::size_t at) {
    if (shown[at] != '\\' || at + 1 >= shown.size()) return 0;
    switch (shown[at + 1]) {
        case '\\':
        case 'n':
        case 'r':
        case 't':
            return 2;
        case 'x':
            return HexDigitsAt(shown, at + 2, 2) ? 4 : 0;
        case 'u':
            return HexDigitsAt(shown, at + 2, 4) ? 6 : 0;
        default:
            return 0;
    }
}
