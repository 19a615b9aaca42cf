// The rows of a picture, top row first, put down in one of the six PNM variants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pnm_output.h"
#include "rastrel/image.h"

// The header of the variant at once, then the pixels as they are handed over. The whole-picture
// writers and the streamed conversion both write through this one class.
class PnmEncoder {
public:
    // format 1 to 6 (any other value as 2); threshold 0 to 255, used by the two PBM variants.
    PnmEncoder(PnmOutput& output, int format, std::int32_t threshold, std::int32_t width,
               std::int32_t height);
    PnmEncoder(const PnmEncoder&) = delete;
    PnmEncoder& operator=(const PnmEncoder&) = delete;
    ~PnmEncoder();

    // The next count pixels of the current row, left to right. A row may come in several parts;
    // every part but the row's last holds a multiple of 8 pixels (a binary PBM byte).
    void PutRowPart(const RgbPixel* pixels, std::size_t count);

    // Every row of a whole picture of the encoder's width and height.
    void PutPicture(const RgbImage& picture);

    // For a palette picture: the 256 entries its indices stand for (those past the file's own
    // entries black), before the first PutIndexedRowPart. Cheap: once a file.
    void UsePalette(const RgbPixel* entries);
    // The next count pixels of the current row as indices into that palette, with the same rules
    // and the same bytes as PutRowPart of the entries they stand for.
    void PutIndexedRowPart(const std::uint8_t* indices, std::size_t count);

    class Pixels;  // the variant's pixel encoder

private:
    // count pixels of the row through the variant's encoder, in runs that fit the output buffer:
    // putRun(encoder, x, n, out) puts pixels x to x + n of the part.
    template <class PutRun>
    void PutPart(std::size_t count, PutRun putRun);

    PnmOutput& output_;
    std::unique_ptr<Pixels> pixels_;
};
