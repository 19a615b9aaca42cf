// The rows of a bitmap read forwards into a picture of its own: how ReadBitmap and a conversion
// from a stream that cannot seek (a pipe) decode a picture.
#pragma once

#include "bitmap_layout.h"
#include "byte_source.h"
#include "rastrel/conversion_outcome.h"
#include "rastrel/image.h"

// The rest of ReadBitmap once ValidateBitmap, without a size, has left source at the first row.
// Returns the empty image and says why in outcome, or the picture with outcome's height and
// rowsSupplied set.
RgbImage ReadPicture(ByteSource& source, const BitmapLayout& layout, ConversionOutcome& outcome);
