// The command line as the companion parses it: each argument's bytes in the system's encoding,
// and whether those bytes name exactly what the user typed.
#pragma once

#include <string>
#include <vector>

#if defined(_WIN32) && __has_include("windows_arguments.h")
// Windows hands the program a wide command line; a name the system code page cannot hold comes
// through its narrow argv as a look-alike ('?' in place of a character) that would name another
// file, or none. windows_arguments.h reads the wide line and marks such names.
#include "windows_arguments.h"
#else
struct CommandArgument {
    std::string bytes;
    bool exact = true;  // false: the bytes only approximate the name that was typed
};
#endif
