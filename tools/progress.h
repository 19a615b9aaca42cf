// The line on a terminal that says which file is being converted: "file K of M: NAME", drawn
// over itself and cleared before any other line, never wider than the terminal (a line that
// reaches the last column wraps, and the next carriage return would leave it behind), and
// cleared too when the program is stopped, so that the shell's prompt starts a line of its own.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

struct TerminalTraits {
    bool isTerminal = false;
    int columns = 80;
    bool understandsEscapes = true;  // "\033[K" clears the rest of the line
    // When set, the width now: a terminal window can be resized while the program runs, and a
    // line drawn for the old width would wrap in a narrower one.
    std::function<int()> columnsNow = {};
};

// Standard error: natively a terminal's width from the terminal (asked again before every
// line), else from COLUMNS, else 80; on Windows a console's window width, and escapes only where
// the console already processes them (virtual terminal processing on): elsewhere, a Windows
// console and Wine's among them, they would show as text, and the line is blanked with spaces.
TerminalTraits StandardErrorTraits();

// Clears the line a ProgressLine shows, if one does, and keeps any from being drawn after: for a
// program told to stop, from any thread.
void EndProgressLineForStop();

class ProgressLine {
public:
    // Draws on stream when traits say it is a terminal and enabled is true; otherwise draws
    // nothing.
    ProgressLine(std::FILE* stream, const TerminalTraits& traits, bool enabled);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine();

    // Replaces the line with "file number of total: name", the name cut in its middle to fit;
    // name is shown as it is, so it must already be safe for a terminal (terminal_text.h).
    void Show(std::size_t number, std::size_t total, const std::string& name);
    // Removes the line, leaving the cursor at the start of an empty line; nothing if none shows.
    void Clear();

private:
    friend void EndProgressLineForStop();
    void Erase();  // with the line on screen held (progress.cpp)

    std::FILE* stream_;
    TerminalTraits traits_;
    bool enabled_;
    bool showing_ = false;
    int shownColumns_ = 0;  // of the line now shown
};

// The columns text takes on a terminal: natively each character's wcwidth in the locale, and 2
// for each sequence of bytes the locale cannot decode (in the "C" locale a UTF-8 name of
// Japanese characters, which a UTF-8 terminal shows two columns wide); on Windows, with names in
// UTF-8, 2 for an East Asian wide character or an emoji, else 1, and with names in the system
// code page 2 for a double-byte character, else 1.
int ColumnsOf(const std::string& text);

// text shortened to at most columns terminal columns: whole as long as it fits, else its start,
// an ellipsis ("\u2026" in a UTF-8 locale, else "...") and its end, the end given the larger half
// (a file's own name and its extension are at the end of a path). Characters are never split.
std::string FitToColumns(const std::string& text, int columns);
