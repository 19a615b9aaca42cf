// The output name rastrel-convert.exe gives a name it carries in UTF-8 (rastrel/name_bytes.h).
// A file name that code page 932 holds exactly gets the name the window gives it, whose rule
// counts the bytes of that code page; any other ("café.bmp", "한국.bmp", an emoji) has its last
// three characters replaced, a surrogate pair being one character: no rule in bytes fits a name
// that no narrow code page spells.
#pragma once

#include <string>

// path's output name in the PNM variant format, in UTF-8; empty when the file's own name is too
// short to give one.
std::string WideOutputPathFor(const std::string& path, int format);
