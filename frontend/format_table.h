// The six output variants as the user sees them, and the texts that go with them. Every text is
// a NUL-terminated byte string in the system's code page (code page 932 on the Windows build)
// and lives as long as the program.
#pragma once

#include <string>

#include "rastrel/pnm_variants.h"

// For the codes of the variants; any other code is taken as P2's.
const char* FormatItem(int format);     // "P1" ... "P6", the format selector's item
const char* FormatLabel(int format);    // the long label, e.g. "アスキーPGM(グレイスケール)"
bool UsesThreshold(int format);         // true for the two PBM variants
std::string StatusTextFor(int format);  // the idle status text: the label and "に変換します"

const char* DropHintText();      // the main window's tooltip
const char* ThresholdTipText();  // the tooltip of the threshold controls
