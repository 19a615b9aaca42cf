// The engine's entry points: one bitmap in, one PNM file out.
#pragma once

#include <cstdio>

#include "rastrel/bitmap_kinds.h"
#include "rastrel/conversion_outcome.h"

// Converts the bitmap at path (NUL-terminated bytes, as the system names files) into the PNM
// variant format (1 to 6; any other value means 2) beside it, the two PBM variants applying
// threshold (0 to 255, any other: kDefaultThreshold). Returns 1 when the output file was written
// completely and put in place, 0 otherwise; on 0 the output's name holds what it held before
// (nothing, or the old file), and no unfinished file is left behind. Never changes the path it
// is given and never writes to the input file, nor through a link at the output's name.
int ConvertFile(const char* path, int format, int threshold);

// The same conversion into the file named output, telling why it failed or how much of the
// picture the file held. Refuses an output that is the input itself, under any of its names,
// and an input that is not a plain file (a FIFO), without waiting on it.
// Safe to call from several threads at once for different files. kinds says which bitmaps are
// read; the window and ConvertFile read the default ones.
ConversionOutcome ConvertFileTo(const char* input, const char* output, int format, int threshold,
                                BitmapKinds kinds = BitmapKinds::Default);

// The same conversion from an open stream to an open stream, as a filter does: input is read
// from its current position (binary mode), output receives the PNM bytes and is flushed but not
// closed. On a failure some bytes may already have reached output. Refuses an output that is
// the same file as the input.
ConversionOutcome ConvertStream(std::FILE* input, std::FILE* output, int format, int threshold,
                                BitmapKinds kinds = BitmapKinds::Default);
