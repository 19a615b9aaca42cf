// Where each output goes, and when two outputs are one file. Names are bytes as the system takes
// them: UTF-8 or whatever the locale uses natively, the system code page (CP932) on Windows,
// where a byte of a double-byte character may look like '\' or like an ASCII letter.
#pragma once

#include <string>

#include "rastrel/output_path.h"

// The output file for input in the PNM variant format: the engine's name for it (photo.bmp gives
// photo.pgm), or, with an outputFolder, the engine's name for input's file name, in that folder.
// Empty when the name is too short to give an output name. encoding is the one input's bytes are
// in (OutputPathFor): by default the one this program spells its names in.
std::string OutputNameFor(const std::string& input, int format, const std::string& outputFolder,
                          NameEncoding encoding = EncodingOfNames());

// The part of path after its last folder separator, its bytes in encoding.
std::string FileNamePart(const std::string& path, NameEncoding encoding = EncodingOfNames());
