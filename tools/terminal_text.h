// Text that reaches a terminal from what the user or the file system gave: a file name may hold
// any bytes, and control characters in it would move the cursor, rewrite earlier lines or start
// a terminal command that swallows what follows.
#pragma once

#include <string>

// text with every control character (C0, DEL and, where the encoding has them as characters,
// C1) and every byte that is not part of a character of the encoding written as an escape:
// "\n", "\r", "\t", else "\xNN" for each of its bytes. Natively the encoding is the locale's
// (LC_CTYPE); on Windows UTF-8 where names are spelt in it (rastrel/name_bytes.h), else the
// system code page. Backslashes stay as they are: they separate folders on Windows.
std::string EscapeForTerminal(const std::string& text);
