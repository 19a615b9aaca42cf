// The conversion of an input already open, beneath ConvertFileTo and ConvertStream: its own
// header so that the tests can hand it a stream that fails where no real file can be made to.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

#include "pnm_output.h"
#include "rastrel/bitmap_kinds.h"
#include "rastrel/conversion_outcome.h"

using OutputMaker = std::function<std::unique_ptr<PnmOutput>()>;

// Converts the bitmap that input holds from offset start on; size is the whole file's, where it
// can be read at any offset (seekable). The output is made only once the headers are accepted,
// and, for RLE codes, once the first pass over them has read them all.
ConversionOutcome ConvertOpenInput(std::FILE* input, bool seekable, std::uint64_t start, std::uint64_t size,
                                   const OutputMaker& makeOutput, int format, int threshold,
                                   BitmapKinds kinds);
