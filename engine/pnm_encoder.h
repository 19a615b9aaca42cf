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

    class Pixels;  // the variant's pixel encoder

private:
    PnmOutput& output_;
    std::unique_ptr<Pixels> pixels_;
};
