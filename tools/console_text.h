// What reaches a terminal, in the bytes the names of the run are spelt in (rastrel/name_bytes.h):
// natively the locale's encoding, and on Windows, where rastrel-convert.exe carries names in
// UTF-8, UTF-8 whatever code page the console has.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>

// Writes text to stream: on Windows with names in UTF-8, to a console through WriteConsoleW
// (whatever its code page, every character shows as itself), and anywhere else, a file or a
// pipe, as its bytes (UTF-8, as a program reading them expects of a name it cannot know the code
// page of). Natively its bytes always. Whether all of it was written.
bool WriteText(std::FILE* stream, const std::string& text);

// The character that starts text in the encoding of names, as std::mbrtowc gives it: its length,
// or (size_t)-1 for bytes that are no character and (size_t)-2 for one cut at text's end. state
// as for std::mbrtowc; unused with names in UTF-8 on Windows, where a lone surrogate is no
// character either: a terminal cannot show it.
std::size_t CharacterAt(std::string_view text, char32_t& character, std::mbstate_t& state);

// The columns character takes on a terminal, as wcwidth gives them: -1 for one that is not
// printable.
int ColumnsOfCharacter(char32_t character);
