// The rows of an RLE8 or RLE4 bitmap: one forward stream of codes, bottom row first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bitmap_layout.h"
#include "byte_source.h"
#include "pnm_encoder.h"
#include "rastrel/conversion_outcome.h"
#include "rle_guesses.h"

// Where a walk through the codes stands: the byte of the data (counted from the bitmap's
// pixelOffset) and the pixel there, rows counted from the bottom.
struct RlePosition {
    std::uint64_t offset = 0;
    std::int64_t x = 0;
    std::int32_t y = 0;
};

// How a walk through the codes ended: with their end-of-bitmap code or an end of line past the
// top row (every pixel not set yet keeps colour 0), or cut at a position, where the data ended
// early or a run or a delta would leave the picture (the pixels from there on are black). A walk
// that only wanted some of the rows is stopped before the codes end.
struct RleEnd {
    bool cut = false;
    bool stopped = false;
    RlePosition at;
};

// How many rows, bottom row first, the codes supplied whole.
std::int32_t RleRowsSupplied(const BitmapLayout& layout, const RleEnd& end);

// Decodes the codes that source holds from its position on into pixels, a whole picture of the
// layout's size, top row first. Returns how many rows the codes supplied whole.
std::int32_t DecodeRlePicture(ByteSource& source, const BitmapLayout& layout, RgbPixel* pixels);

// The rows of an RLE bitmap, top row first without holding the picture. A first pass records
// where the codes enter each piece of the picture (a band of rows, or a part of a row too wide
// for one band) and the pixel a delta carries them to; then each piece, from the top, is decoded
// again from there into a small buffer of indices, every code walked once a piece. The codes are
// read again from a file that can be read at any offset, or, from a stream that cannot seek (a
// pipe), kept in memory as the first pass reads them: a conversion costs what the codes cost, not
// what the picture would. For a big picture of bands the first pass over a file runs in parts side
// by side (rle_guesses.h), and the bands are decoded and encoded on helper threads
// (parallel_pieces.h).
class RleRows {
public:
    // file holds the bitmap from offset start on, fileBytes of it.
    RleRows(std::FILE* file, std::uint64_t start, std::uint64_t fileBytes, const BitmapLayout& layout);
    // stream stands at the first code.
    RleRows(ByteSource& stream, const BitmapLayout& layout);
    RleRows(const RleRows&) = delete;
    RleRows& operator=(const RleRows&) = delete;
    ~RleRows();

    // The first pass, for bands of at most mostBandPixels pixels where rows are narrower than a
    // band (as few as the text of a band in the output's variant takes, held by a helper thread).
    // Returns None, ReadError with errno's value in systemError, or OutOfMemory.
    ConversionFailure Index(std::size_t mostBandPixels, int& systemError);
    std::int32_t RowsSupplied() const { return RleRowsSupplied(layout_, end_); }

    // The second pass: every row to encoder, top row first. Returns None, ReadError with errno's
    // value in systemError (0 when the codes no longer end where the first pass saw them end: the
    // file changed), or OutOfMemory.
    ConversionFailure Stream(PnmEncoder& encoder, int& systemError);

private:
    // What a thread decodes bands with: its own reading of the codes and its own buffers.
    struct Reader {
        std::unique_ptr<ByteSource> source;
        std::uint64_t sourceStart = 0;  // the offset of the codes source began at
        bool helps = false;             // a helper thread's
        std::unique_ptr<std::uint8_t[]> band;
        std::unique_ptr<RgbPixel[]> row;
    };
    class BandConverter;

    // The first pass in parts side by side (rle_guesses.h), where the codes are many; sets done
    // to false, having done nothing, where the threads could not be had.
    ConversionFailure IndexSideBySide(unsigned helpers, int& systemError, bool& done);
    ConversionFailure JoinGuesses(const std::vector<RleGuess>& guesses, int& systemError);

    // Makes the reader's buffers; false when the memory could not be had.
    bool Prepare(Reader& reader, bool shared);
    bool StartSource(Reader& reader, std::uint64_t offset, int& systemError);
    template <class Sink>
    ConversionFailure WalkPiece(Reader& reader, std::size_t piece, Sink& sink, int& systemError);
    // Band b, from its top row, every part of each row in turn, to encoder.
    ConversionFailure ConvertBand(Reader& reader, std::size_t b, PnmEncoder& encoder, int& systemError);
    void EmitRow(Reader& reader, std::int32_t y, std::int64_t first, std::int64_t count,
                 const std::uint8_t* indices, PnmEncoder& encoder);
    std::size_t Bands() const;

    std::FILE* file_ = nullptr;
    std::uint64_t start_ = 0;
    std::uint64_t codeBytes_ = 0;  // from a file: the bytes from the first code on
    ByteSource* stream_ = nullptr;
    KeptBytes kept_;  // the codes from a stream
    const BitmapLayout& layout_;
    std::int32_t bandRows_ = 1;         // rows a band holds
    std::int64_t partWidth_ = 0;        // pixels of a row a piece holds
    std::int64_t parts_ = 1;            // pieces a row is cut into: 1, or the band holds one row
    std::vector<RlePosition> entries_;  // where the codes enter each piece they reach, bottom band first
    RleEnd end_;
    Reader reader_;      // this thread's
    SharedFile shared_;  // the file, for the readers of helper threads
};
