// The line on a terminal that says which file is being converted: "file K of M: NAME", drawn
// over itself and cleared before any other line, never wider than the terminal (a line that
// reaches the last column wraps, and the next carriage return would leave it behind).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

struct TerminalTraits {
    bool isTerminal = false;
    int columns = 80;
    bool understandsEscapes = true;  // "\033[K" clears the rest of the line
};

// Standard error, for as long as this lives: natively a terminal's width from the terminal,
// else from COLUMNS, else 80; on Windows a console's window width, and escapes only where the
// console accepts virtual terminal processing, which is turned on here and off again at the end
// (the console outlives the program, and the shell that owns it expects its own mode back).
class StandardErrorTerminal {
public:
    StandardErrorTerminal();
    StandardErrorTerminal(const StandardErrorTerminal&) = delete;
    StandardErrorTerminal& operator=(const StandardErrorTerminal&) = delete;
    ~StandardErrorTerminal();

    const TerminalTraits& Traits() const { return traits_; }

private:
    TerminalTraits traits_;
#ifdef _WIN32
    void* console_ = nullptr;  // a HANDLE
    unsigned long originalMode_ = 0;
    bool modeChanged_ = false;
#endif
};

class ProgressLine {
public:
    // Draws on stream when traits say it is a terminal and enabled is true; otherwise draws
    // nothing.
    ProgressLine(std::FILE* stream, const TerminalTraits& traits, bool enabled);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Replaces the line with "file number of total: name", the name cut at its start to fit.
    void Show(std::size_t number, std::size_t total, const std::string& name);
    // Removes the line, leaving the cursor at the start of an empty line; nothing if none shows.
    void Clear();

private:
    std::FILE* stream_;
    TerminalTraits traits_;
    bool enabled_;
    bool showing_ = false;
};

// text shortened to at most columns terminal columns: whole as long as it fits, else "..." and
// as much of its end as fits (a file's own name is at the end of a path). Characters are never
// split: natively those of the locale's encoding, on Windows those of the system code page.
std::string FitToColumns(const std::string& text, int columns);
