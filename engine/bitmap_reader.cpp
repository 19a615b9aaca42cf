#include "rastrel/bitmap_reader.h"

#include "rle_rows.h"
#include "row_decoder.h"
#include "stream_seams.h"
#include "whole_picture.h"

namespace {

constexpr std::size_t kRun = kWholePictureRunBytes;
static_assert(kRun <= ByteSource::kCapacity);

// Fills pixels from the rows in source, in the order the file stores them, and returns how many
// rows the file held whole; decoding stops where the data ends, and every pixel not supplied in
// full stays black.
std::int32_t DecodeRows(const BitmapLayout& layout, ByteSource& source, RgbPixel* pixels) {
    const RowDecoder decoder(layout);
    const std::uint64_t width = static_cast<std::uint64_t>(layout.width);
    const std::uint64_t padding = layout.rowStride - layout.rowBytes;
    for (std::int32_t stored = 0; stored < layout.height; ++stored) {
        const std::int32_t y = layout.topDown ? stored : layout.height - 1 - stored;
        RgbPixel* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::uint64_t done = 0; done < layout.rowBytes;) {
            const std::uint64_t left = layout.rowBytes - done;
            const std::size_t wanted = left < kRun ? static_cast<std::size_t>(left) : kRun;
            const std::uint64_t first = decoder.PixelsIn(done);
            const std::uint64_t end = decoder.PixelsIn(done + wanted);
            const std::size_t count = static_cast<std::size_t>((end < width ? end : width) - first);
            const std::size_t got = source.Peek(wanted);
            decoder.Decode(source.Data(), got, count, row + first);
            source.Advance(got);
            if (got < wanted) return stored;
            done += got;
        }
        if (!source.Skip(padding)) return stored + 1;
    }
    return layout.height;
}

}  // namespace

RgbImage ReadPicture(ByteSource& source, const BitmapLayout& layout, ConversionOutcome& outcome) {
    RgbImage image;
    image.pixels = AllocatePixels(layout.width, layout.height);
    if (!image.pixels) {
        // The layout has already refused a picture beyond the limit: this one is within it, and
        // the system had no memory to give.
        outcome.failure = ConversionFailure::OutOfMemory;
        return RgbImage();
    }
    const std::int32_t rows = layout.RunLength() ? DecodeRlePicture(source, layout, image.pixels.get())
                                                 : DecodeRows(layout, source, image.pixels.get());
    if (source.ReadFailed()) {
        outcome.failure = ConversionFailure::ReadError;
        return RgbImage();
    }
    image.width = layout.width;
    image.height = layout.height;
    outcome.height = layout.height;
    outcome.rowsSupplied = rows;
    return image;
}

RgbImage ReadBitmap(std::FILE* stream, BitmapKinds kinds) {
    ByteSource source(stream);
    BitmapLayout layout;
    ConversionOutcome outcome;
    if (ValidateBitmap(source, layout, outcome, kinds, nullptr) != ConversionFailure::None) return RgbImage();
    return ReadPicture(source, layout, outcome);
}
