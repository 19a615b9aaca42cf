// Text that reaches a terminal from what the user or the file system gave: a file name may hold
// any bytes, and control characters in it would move the cursor, rewrite earlier lines or start
// a terminal command that swallows what follows.
#pragma once

#include <string>

// text with every control character (C0, DEL and, where the encoding has them as characters,
// C1) and every byte that is not part of a character of the encoding written as an escape:
// "\n", "\r", "\t", else "\xNN" for each of its bytes. The bidirectional controls (U+200E,
// U+200F, U+202A to U+202E, U+2066 to U+2069) and the line and paragraph separators (U+2028,
// U+2029) become "\u" and their four hex digits ("\u202e"), and a backslash "\\", so that the
// text reads one way: "\x1b" in it is never four characters of a name. On Windows, where a
// backslash separates folders, it is doubled only before what would read as an escape. Natively
// the encoding is the locale's (LC_CTYPE); on Windows UTF-8 where names are spelt in it
// (rastrel/name_bytes.h), else the system code page.
std::string EscapeForTerminal(const std::string& text);

// The bytes of the escape that begins at shown[at] in text EscapeForTerminal wrote ("\\", "\n",
// "\r", "\t", "\x1b", "\u202e"), or 0 when none begins there: text is cut only between them.
std::size_t EscapeLengthAt(const std::string& shown, std::size_t at);
