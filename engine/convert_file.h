// The engine's entry point: one bitmap file in, one PNM file beside it out.
#pragma once

// Converts the bitmap at path (NUL-terminated bytes, as the system names files) into the PNM
// variant format (1 to 6; any other value means 2) beside it, the two PBM variants applying
// threshold (0 to 255; any other value means 128). Returns 1 when the output file was written
// completely, 0 otherwise; on 0 no output is left behind. Never changes the path it is given
// and never writes to the input file.
int ConvertFile(const char* path, int format, int threshold);
