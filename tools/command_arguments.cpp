/*
 * Gives the arguments without the program's name, through WindowsArguments on Windows when its
 * header is available, otherwise from argv.
 */
#include "command_arguments.h"

std::vector<CommandArgument> CommandArguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#if defined(_WIN32) && __has_include("windows_arguments.h")
    return WindowsArguments();
#else
    std::vector<CommandArgument> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back({argv[i], true});
    return arguments;
#endif
}
