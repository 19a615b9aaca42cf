// Where the output of a bitmap goes: beside it, under its name with a PNM suffix.
#pragma once

#include <cstddef>
#include <string>

// How the bytes of a name make characters, so that the suffix never takes half of one.
enum class NameEncoding {
    Utf8,         // natively: the encoding of names in every current locale
    CodePage932,  // on Windows: the system code page the window names files in
};

// The encoding names are in on this thread: UTF-8 natively; on Windows the bytes the program
// spells its names in (rastrel/name_bytes.h), code page 932 for the window, UTF-8 for
// rastrel-convert.exe.
NameEncoding EncodingOfNames();

// Where the file's own name begins in path, its bytes in encoding: after its last folder
// separator ('/' natively; '\\', '/' and ':' on Windows), which is never a byte of a double-byte
// character. For EncodingOfNames() the same as FileNameStart (file_names.h).
std::size_t FileNameStartIn(const char* path, NameEncoding encoding);

// The output file's name: path with its last three bytes replaced by "pbm", "pgm" or "ppm"
// (format 1 and 4, 2 and 5, 3 and 6; any other format as 2). When those three bytes begin inside
// a character of the encoding (the last bytes of "写真1" in UTF-8 are the end of 真 and "1"),
// that whole character is replaced too ("写pgm"), so that the new name is text of the encoding;
// a byte that is no character of the encoding counts as one. Empty when the file's own name (the
// part after the last folder separator, see FileNameStartIn) is shorter than three bytes: its
// output would land in another folder, or have no name at all.
std::string OutputPathFor(const char* path, int format, NameEncoding encoding = EncodingOfNames());
