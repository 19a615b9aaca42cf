// rastrel-convert.exe's arguments as Windows users type them. The C runtime's narrow argv has
// been through the system code page with best fit, so "café.bmp" would arrive as "cafe.bmp",
// the name of another file, and "한국.bmp" as "??.bmp": they are taken wide and carried as UTF-8
// (rastrel/name_bytes.h). cmd.exe leaves "*.bmp" for the program to expand.
#pragma once

#include <string>
#include <vector>

#include "command_arguments.h"

// The arguments of this process's command line, without the program's name, expanded.
std::vector<CommandArgument> WindowsArguments();

// A command line split as the C runtime splits it, without the program's name.
std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine);

// Every argument that holds '*' or '?' and is not an option (no leading '-') becomes the files
// it matches, folders left out, each with the argument's folder part in front, in the order
// dir shows them (ignoring case), matched against the files' long names only; an argument that
// matches no file is kept as it is, marked matchedNothing. Then each is spelt in UTF-8, every
// one exact. "/?" is no pattern: it asks for the help.
std::vector<CommandArgument> ExpandArguments(const std::vector<std::wstring>& arguments);
