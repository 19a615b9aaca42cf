// Paths handed to a POSIX shell by the tests (natively, or on the Linux side under Wine) go
// through this one quoting, so that no name, a quote in it or not, can change the command.
#pragma once

#include <string>

// text as one single-quoted word of a POSIX shell: inside single quotes every byte is itself,
// and a single quote of the text closes the quoting, stands escaped, and opens it again.
inline std::string ShellQuoted(const std::string& text) {
    std::string word = "'";
    for (char c : text) {
        if (c == '\'') {
            word += "'\\''";
        } else {
            word += c;
        }
    }
    return word + "'";
}
