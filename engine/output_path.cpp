#include "rastrel/output_path.h"

#include <cstring>

#include "rastrel/name_bytes.h"
#include "rastrel/pnm_variants.h"

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The bytes of the UTF-8 character at text[0], of at most left bytes, or 1 when no character
// begins there (a stray continuation byte, an overlong form, a surrogate, a cut sequence).
std::size_t Utf8CharacterAt(const unsigned char* text, std::size_t left) {
    const unsigned char lead = text[0];
    std::size_t length = 1;
    unsigned char low = 0x80, high = 0xBF;  // what the second byte may be
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    if (length == 1 || length > left || text[1] < low || text[1] > high) return 1;
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(text[i])) return 1;
    }
    return length;
}

// The bytes of the code page 932 character at text[0]: a lead byte takes the byte after it, as
// the system pairs them when it looks for a name's folder separators.
std::size_t CodePage932CharacterAt(const unsigned char* text, std::size_t left) {
    const unsigned char lead = text[0];
    const bool isLead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    return isLead && left >= 2 ? 2 : 1;
}

std::size_t CharacterAt(const unsigned char* text, std::size_t left, NameEncoding encoding) {
    return encoding == NameEncoding::Utf8 ? Utf8CharacterAt(text, left) : CodePage932CharacterAt(text, left);
}

bool IsFolderSeparator(unsigned char byte) {
#ifdef _WIN32
    return byte == '\\' || byte == '/' || byte == ':';
#else
    return byte == '/';
#endif
}

// Where the suffix begins in the name of length bytes: three bytes from its end, or earlier,
// at the start of the character those three bytes would split.
std::size_t SuffixStart(const unsigned char* name, std::size_t length, NameEncoding encoding) {
    const std::size_t cut = length - 3;
    std::size_t start = 0;
    while (true) {
        const std::size_t bytes = CharacterAt(name + start, length - start, encoding);
        if (start + bytes > cut) return start;
        start += bytes;
    }
}

}  // namespace

std::size_t FileNameStartIn(const char* path, NameEncoding encoding) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(path);
    const std::size_t length = std::strlen(path);
    std::size_t after = 0;
    for (std::size_t i = 0; i < length;) {
        const std::size_t character = CharacterAt(bytes + i, length - i, encoding);
        if (character == 1 && IsFolderSeparator(bytes[i])) after = i + 1;
        i += character;
    }
    return after;
}

std::string OutputPathFor(const char* path, int format, NameEncoding encoding) {
    const std::size_t length = std::strlen(path);
    const std::size_t nameStart = FileNameStartIn(path, encoding);
    // Fewer than three bytes after the last separator: the suffix would eat into the folder's
    // name and put the output in another folder ("sub/ab" would give "subpgm").
    if (length - nameStart < 3) return std::string();
    const std::size_t suffixStart =
        nameStart +
        SuffixStart(reinterpret_cast<const unsigned char*>(path) + nameStart, length - nameStart, encoding);
    return std::string(path, suffixStart) + VariantOf(format).suffix;
}

NameEncoding EncodingOfNames() {
#ifdef _WIN32
    return NameSpelling() == NameBytes::Utf8 ? NameEncoding::Utf8 : NameEncoding::CodePage932;
#else
    return NameEncoding::Utf8;
#endif
}
