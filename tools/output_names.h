// Where each output goes, and when two outputs are one file. Names are bytes as the system takes
// them: UTF-8 or whatever the locale uses natively, the system code page (CP932) on Windows,
// where a byte of a double-byte character may look like '\' or like an ASCII letter.
#pragma once

#include <string>

// The output file for input in the PNM variant format: the engine's name for it (photo.bmp gives
// photo.pgm), or, with an outputFolder, the engine's name for input's file name, in that folder.
// Empty when the name is too short to give an output name.
std::string OutputNameFor(const std::string& input, int format, const std::string& outputFolder);

// The part of path after its last folder separator.
std::string FileNamePart(const std::string& path);
