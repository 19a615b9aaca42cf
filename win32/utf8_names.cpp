#include "utf8_names.h"

namespace {

void Append(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsHigh(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLow(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The character at bytes' start and its length, or a length of 0. Only the shortest form of
// each code is taken, and a surrogate only alone: a pair written as two would spell the same
// name twice.
std::size_t Decode(std::string_view bytes, char32_t& code) {
    if (bytes.empty()) return 0;
    const unsigned char first = static_cast<unsigned char>(bytes[0]);
    if (first < 0x80) {
        code = first;
        return 1;
    }
    std::size_t length = 0;
    char32_t least = 0;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2, code = first & 0x1F, least = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3, code = first & 0x0F, least = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4, code = first & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0) != 0x80) return 0;
        code = code << 6 | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF) return 0;
    return length;
}

}  // namespace

std::string Utf8FromWide(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (IsHigh(wide[i]) && i + 1 < wide.size() && IsLow(wide[i + 1])) {
            Append(out, 0x10000 + ((static_cast<char32_t>(wide[i]) - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
            ++i;
        } else {
            Append(out, static_cast<char32_t>(wide[i]));
        }
    }
    return out;
}

std::optional<std::wstring> WideFromUtf8(std::string_view bytes) {
    std::wstring wide;
    wide.reserve(bytes.size());
    bool afterHigh = false;  // a lone high surrogate just written, which a low one must not follow
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t code = 0;
        const std::size_t length = Decode(bytes.substr(i), code);
        if (length == 0) return std::nullopt;
        if (afterHigh && IsLow(static_cast<wchar_t>(code))) return std::nullopt;
        afterHigh = code >= 0xD800 && code <= 0xDBFF;
        if (code >= 0x10000) {
            wide += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
            wide += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(code);
        }
        i += length;
    }
    return wide;
}

std::size_t Utf8CharacterAt(std::string_view bytes, char32_t& code) {
    return Decode(bytes, code);
}
