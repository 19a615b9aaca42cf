// The rows of a picture, top row first, put down in one of the six PNM variants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "bitmap_layout.h"
#include "pnm_output.h"
#include "rastrel/image.h"

// How many pixels of format 1 to 6 a piece of a picture may hold for its text (or bytes) to take at
// most kPieceTextBytes (stream_seams.h), whatever its pixels are: what a helper thread holds.
std::size_t PixelsOfPieceText(int format);

// The header of the variant at once, then the pixels as they are handed over. The whole-picture
// writers and the streamed conversions all write through this one class.
//
// Every pixel goes through two steps, whatever it comes from: its samples, the one rule of the
// variant for what a pixel becomes (its gray level for PBM and PGM, its red, green and blue for
// PPM), then the variant's way of writing samples (raw bytes, bits against the threshold, decimal
// text). A palette's entries take the first step once, when the encoder is made, so that a pixel
// given as an index is a lookup of the same samples.
class PnmEncoder {
public:
    // For the pixels of a bitmap of that layout: its rows as they are stored (PutStoredRowPart,
    // where StoresRowsAsTheyAre) or as indices into its palette (PutIndexedRowPart), or decoded.
    // format 1 to 6 (any other value as 2); threshold 0 to 255, used by the two PBM variants.
    PnmEncoder(PnmOutput& output, int format, std::int32_t threshold, const BitmapLayout& layout);
    // For decoded pixels of a picture of that size; an index stands for black.
    PnmEncoder(PnmOutput& output, int format, std::int32_t threshold, std::int32_t width,
               std::int32_t height);
    PnmEncoder(const PnmEncoder&) = delete;
    PnmEncoder& operator=(const PnmEncoder&) = delete;
    ~PnmEncoder();

    // A row may come in several parts, each of the next count pixels, left to right; every part
    // but the row's last holds a multiple of 8 pixels (a binary PBM byte).
    void PutRowPart(const RgbPixel* pixels, std::size_t count);
    // Indices into the layout's palette, one byte each.
    void PutIndexedRowPart(const std::uint8_t* indices, std::size_t count);
    // Whether the layout's rows can be handed over as the file stores them: 1, 4, 8 and 24 bits,
    // and 32 bits of three whole-byte channels.
    bool StoresRowsAsTheyAre() const;
    // count pixels as the file stores them, from bytes that begin at the first (a multiple of 8
    // pixels into the row) and hold them all.
    void PutStoredRowPart(const std::uint8_t* bytes, std::size_t count);

    // The pixels handed over from now on are the picture's from pixel pixelsBefore on (counted
    // row after row from the top-left), in a text of their own: a piece that another encoder
    // converts beside this one, whose text follows the text of the pixels before it as one
    // encoder's would. A piece begins a row.
    void ContinueAt(std::uint64_t pixelsBefore);

    // An encoder of the same variant, threshold and pixels into another output: a helper's.
    std::unique_ptr<PnmEncoder> TwinInto(PnmOutput& output) const;
    PnmOutput& Output() const { return output_; }
    // PixelsOfPieceText of the encoder's variant.
    std::size_t PiecePixels() const { return PixelsOfPieceText(format_); }

    // Every row of a whole picture of the encoder's width and height.
    void PutPicture(const RgbImage& picture);

    class Samples;  // what the pixels of a part become, before they are written

private:
    // count pixels, in chunks: samplesOf(x, n, out) puts the samples of pixels x to x + n of the
    // part at out.
    template <class SamplesOf>
    void PutChunksOfSamples(std::size_t count, SamplesOf samplesOf);
    // count pixels of a binary PBM from indices, in chunks: bitsOf(x, n, out) puts the bytes of
    // pixels x to x + n at out and returns the moved cursor.
    template <class BitsOf>
    void PutChunksOfBits(std::size_t count, BitsOf bitsOf);
    // count pixels of ASCII PPM from indices, in chunks, each the text of its palette entry: indicesOf(x, n,
    // scratch) gives the indices of pixels x to x + n, unpacked into scratch where they are not bytes
    // already.
    template <class IndicesOf>
    void PutChunksOfEntries(std::size_t count, IndicesOf indicesOf);
    // Indices by the first way, for a binary PBM by the second, for ASCII PPM by the third: the
    // last two skip the samples.
    template <class SamplesOf, class BitsOf, class IndicesOf>
    void PutChunksOfIndices(std::size_t count, SamplesOf samplesOf, BitsOf bitsOf, IndicesOf indicesOf);

    PnmOutput& output_;
    std::unique_ptr<Samples> samples_;
    int format_;
    std::int32_t threshold_;
    const BitmapLayout* layout_ = nullptr;  // of the pixels, where they are a bitmap's
    std::int32_t width_ = 0, height_ = 0;
};
