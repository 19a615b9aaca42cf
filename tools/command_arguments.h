// The command line as the companion parses it: each argument's bytes in the system's encoding,
// and whether those bytes name exactly what the user typed.
#pragma once

#include <string>
#include <vector>

// On Windows the bytes come from the wide command line in UTF-8 (windows_arguments.h): a name
// the system code page cannot hold would come through the narrow argv as a look-alike ('?' in
// place of a character, or a best fit) that would name another file, or none.
struct CommandArgument {
    std::string bytes;            // natively argv's bytes; on Windows UTF-8
    bool exact = true;            // false: the bytes do not name what was typed
    bool matchedNothing = false;  // a wildcard pattern (Windows) that no file matched
};
