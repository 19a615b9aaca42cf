#include <windows.h>
// After windows.h.
#include <io.h>

#include <optional>

#include "console_text.h"
#include "rastrel/name_bytes.h"
#include "utf8_names.h"

namespace {

// The console behind stream, or null when it is a file, a pipe or the null device.
HANDLE ConsoleOf(std::FILE* stream) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode)) return nullptr;
    return handle;
}

bool WriteToConsole(HANDLE console, std::wstring_view text) {
    // In pieces: old consoles refuse one write of more than 64 KiB.
    constexpr std::size_t kPiece = 8192;
    while (!text.empty()) {
        std::size_t piece = text.size() < kPiece ? text.size() : kPiece;
        // A surrogate pair stays in one piece.
        if (piece < text.size() && text[piece - 1] >= 0xD800 && text[piece - 1] <= 0xDBFF) --piece;
        DWORD written = 0;
        if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(piece), &written, nullptr) ||
            written == 0)
            return false;
        text.remove_prefix(written);
    }
    return true;
}

}  // namespace

bool WriteText(std::FILE* stream, const std::string& text) {
    if (NameSpelling() == NameBytes::Utf8) {
        if (const HANDLE console = ConsoleOf(stream)) {
            if (const std::optional<std::wstring> wide = WideFromUtf8(text)) {
                // What the runtime still holds for the stream goes first.
                if (std::fflush(stream) != 0) return false;
                return WriteToConsole(console, *wide);
            }
        }
    }
    return std::fputs(text.c_str(), stream) >= 0;
}

std::size_t CharacterAt(std::string_view text, char32_t& character, std::mbstate_t&) {
    const std::size_t length = Utf8CharacterAt(text, character);
    if (length == 0) {
        // Cut at the end: a lead byte whose sequence would go on past it.
        const unsigned char first = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
        const std::size_t wanted = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0;
        bool cut = wanted > text.size() && first <= 0xF4;
        for (std::size_t i = 1; cut && i < text.size(); ++i)
            cut = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
        return cut ? static_cast<std::size_t>(-2) : static_cast<std::size_t>(-1);
    }
    if (character >= 0xD800 && character <= 0xDFFF) return static_cast<std::size_t>(-1);
    return length;
}

int ColumnsOfCharacter(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return -1;
    // Combining marks and zero-width characters draw on the one before them.
    if ((c >= 0x300 && c <= 0x36F) || (c >= 0x200B && c <= 0x200F) || c == 0xFEFF) return 0;
    // East Asian wide and fullwidth characters, and the emoji, which a console shows two columns wide.
    const bool wide =
        (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
        (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
        (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
        (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
        (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}
