#include "progress.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <vector>

#include "console_text.h"
#ifdef _WIN32
#include <windows.h>

#include "rastrel/name_bytes.h"
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
#else
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "terminal_text.h"

namespace {

// The line a ProgressLine shows now. A stop ends it from another thread: what the line is and
// whether it shows change only under this lock.
struct LineOnScreen {
    std::mutex lock;
    ProgressLine* shown = nullptr;  // guarded by lock
    bool ended = false;             // guarded by lock: the program is stopping, nothing is drawn
};

// Never destroyed: a program may be told to stop while it is already ending.
LineOnScreen& TheLineOnScreen() {
    static LineOnScreen* const line = new LineOnScreen;
    return *line;
}

struct Character {
    std::size_t bytes;
    int columns;
};

// text split into characters, each with the columns it takes on a terminal; an escape is one.
std::vector<Character> Characters(const std::string& text) {
    std::vector<Character> characters;
#ifdef _WIN32
    // In the system code page a double-byte character is as wide as two single-byte ones.
    for (std::size_t i = 0; NameSpelling() == NameBytes::SystemCodePage && i < text.size();) {
        if (const std::size_t escape = EscapeLengthAt(text, i)) {
            characters.push_back({escape, static_cast<int>(escape)});
            i += escape;
            continue;
        }
        const bool twoBytes = IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size();
        characters.push_back(twoBytes ? Character{2, 2} : Character{1, 1});
        i += twoBytes ? 2 : 1;
    }
    if (NameSpelling() == NameBytes::SystemCodePage) return characters;
#endif
    // The locale's characters natively, UTF-8 where rastrel-convert.exe spells names in it.
    std::mbstate_t state{};
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t escape = EscapeLengthAt(text, i)) {
            characters.push_back({escape, static_cast<int>(escape)});
            i += escape;
            continue;
        }
        char32_t wide = 0;
        const std::size_t length = CharacterAt(std::string_view(text).substr(i), wide, state);
        if (length == 0 || length > text.size() - i) {
            // Not a character of the locale (the "C" locale, or stray bytes): one UTF-8 sequence,
            // or one byte, which a terminal most likely shows as a wide character or a box.
            state = std::mbstate_t{};
            std::size_t sequence = 1;
            while (i + sequence < text.size() &&
                   (static_cast<unsigned char>(text[i + sequence]) & 0xC0) == 0x80)
                ++sequence;
            characters.push_back({sequence, 2});
            i += sequence;
            continue;
        }
        const int width = ColumnsOfCharacter(wide);
        characters.push_back({length, width < 0 ? 1 : width});
        i += length;
    }
    return characters;
}

std::string Ellipsis() {
#ifndef _WIN32
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return "\u2026";
#endif
    return "...";
}

}  // namespace

int ColumnsOf(const std::string& text) {
    int total = 0;
    for (const Character& c : Characters(text))
        total += c.columns;
    return total;
}

std::string FitToColumns(const std::string& text, int columns) {
    const std::vector<Character> characters = Characters(text);
    int total = 0;
    for (const Character& c : characters)
        total += c.columns;
    if (total <= columns) return text;

    const std::string ellipsis = Ellipsis();
    const int room = columns - ColumnsOf(ellipsis);
    if (room < 0) return "";
    // The end first, with the larger half of the room, then the start with what is left.
    std::size_t endBytes = 0;
    int endColumns = 0;
    for (auto c = characters.rbegin(); c != characters.rend() && endColumns + c->columns <= room - room / 2;
         ++c) {
        endBytes += c->bytes;
        endColumns += c->columns;
    }
    std::size_t startBytes = 0;
    int startColumns = 0;
    for (auto c = characters.begin(); c != characters.end() && startColumns + c->columns <= room - endColumns;
         ++c) {
        startBytes += c->bytes;
        startColumns += c->columns;
    }
    return text.substr(0, startBytes) + ellipsis + text.substr(text.size() - endBytes);
}

TerminalTraits StandardErrorTraits() {
    TerminalTraits traits;
#ifdef _WIN32
    // A console, not merely a character device: _isatty is true for NUL as well.
    const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || console == nullptr || !GetConsoleMode(console, &mode))
        return traits;
    traits.isTerminal = true;
    traits.understandsEscapes = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    traits.columnsNow = [console] {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!GetConsoleScreenBufferInfo(console, &info)) return 80;
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        return columns > 0 ? columns : 80;
    };
#else
    if (!isatty(STDERR_FILENO)) return traits;
    traits.isTerminal = true;
    int fallback = 80;
    if (const char* columns = std::getenv("COLUMNS")) {
        const int value = std::atoi(columns);
        if (value > 0) fallback = value;
    }
    traits.columnsNow = [fallback] {
        winsize size{};
        if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
            return static_cast<int>(size.ws_col);
        return fallback;
    };
#endif
    traits.columns = traits.columnsNow();
    return traits;
}

ProgressLine::ProgressLine(std::FILE* stream, const TerminalTraits& traits, bool enabled)
    : stream_(stream), traits_(traits), enabled_(enabled && traits.isTerminal) {}

ProgressLine::~ProgressLine() {
    LineOnScreen& screen = TheLineOnScreen();
    const std::lock_guard<std::mutex> held(screen.lock);
    if (screen.shown == this) screen.shown = nullptr;
}

void ProgressLine::Show(std::size_t number, std::size_t total, const std::string& name) {
    if (!enabled_) return;
    LineOnScreen& screen = TheLineOnScreen();
    const std::lock_guard<std::mutex> held(screen.lock);
    if (screen.ended) return;
    Erase();
    if (traits_.columnsNow) traits_.columns = traits_.columnsNow();
    const std::string prefix = "file " + std::to_string(number) + " of " + std::to_string(total) + ": ";
    // One column short of the width: the cursor then never reaches the last column.
    const int columns = traits_.columns - 1;
    const std::string line = static_cast<int>(prefix.size()) <= columns
                                 ? prefix + FitToColumns(name, columns - static_cast<int>(prefix.size()))
                                 : FitToColumns(prefix, columns);
    WriteText(stream_, line);
    std::fflush(stream_);
    showing_ = true;
    shownColumns_ = ColumnsOf(line);
    screen.shown = this;
}

void ProgressLine::Clear() {
    LineOnScreen& screen = TheLineOnScreen();
    const std::lock_guard<std::mutex> held(screen.lock);
    Erase();
}

void ProgressLine::Erase() {
    if (!showing_) return;
    if (traits_.understandsEscapes) {
        std::fputs("\r\033[K", stream_);
    } else {
        std::fprintf(stream_, "\r%*s\r", shownColumns_, "");
    }
    std::fflush(stream_);
    showing_ = false;
}

void EndProgressLineForStop() {
    LineOnScreen& screen = TheLineOnScreen();
    const std::lock_guard<std::mutex> held(screen.lock);
    screen.ended = true;
    if (screen.shown) screen.shown->Erase();
}
