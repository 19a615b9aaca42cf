#include "rastrel/conversion_outcome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace {

// Every reason the user can read, byte for byte: the engine's and those of a run of several files
// alike. A reason added to ConversionFailure without a row here fails the count below.
TEST(DescribeFailure, EveryReasonReadsAsItAlwaysHas) {
    struct Phrase {
        ConversionFailure failure;
        std::int64_t detail;
        int systemError;
        const char* otherFile;
        const char* text;
        Compression compression = Compression::None;
        const char* outputFile = "";  // the output's name, where the run gives one
    };
    const Phrase phrases[] = {
        {ConversionFailure::None, 0, 0, "", ""},
        {ConversionFailure::NoOutputName, 0, 0, "", "the name is too short to take the suffix"},
        {ConversionFailure::CannotOpenInput, 0, ENOENT, "", "cannot open: No such file or directory"},
        {ConversionFailure::CannotOpenInput, 0, EBADF, "", "cannot open: Bad file descriptor"},
        {ConversionFailure::InputIsFolder, 0, 0, "", "is a folder"},
        {ConversionFailure::EndsInsideHeaders, 0, 0, "",
         "not a bitmap Rastrel reads: the file ends inside its headers"},
        {ConversionFailure::UnsupportedHeader, 12, 0, "", "not a bitmap Rastrel reads: header of 12 bytes"},
        {ConversionFailure::UnsupportedBitCount, 32, 0, "", "not a bitmap Rastrel reads: 32 bits per pixel"},
        {ConversionFailure::Compressed, 1, 0, "", "not a bitmap Rastrel reads: RLE8 compression",
         Compression::Rle8},
        {ConversionFailure::Compressed, 2, 0, "", "not a bitmap Rastrel reads: RLE4 compression",
         Compression::Rle4},
        {ConversionFailure::Compressed, 3, 0, "", "not a bitmap Rastrel reads: bit fields",
         Compression::BitFields},
        {ConversionFailure::Compressed, 4, 0, "", "not a bitmap Rastrel reads: JPEG inside",
         Compression::Jpeg},
        {ConversionFailure::Compressed, 5, 0, "", "not a bitmap Rastrel reads: PNG inside", Compression::Png},
        {ConversionFailure::Compressed, 6, 0, "", "not a bitmap Rastrel reads: alpha bit fields",
         Compression::AlphaBitFields},
        {ConversionFailure::Compressed, 11, 0, "", "not a bitmap Rastrel reads: compression 11",
         Compression::Unknown},
        {ConversionFailure::Compressed, 5, 0, "", "not a bitmap Rastrel reads: compression 5",
         Compression::Unknown},
        {ConversionFailure::BadWidth, -2, 0, "", "not a bitmap Rastrel reads: a width of -2"},
        {ConversionFailure::ZeroHeight, 0, 0, "", "not a bitmap Rastrel reads: a height of 0"},
        {ConversionFailure::TopDown, 0, 0, "", "not a bitmap Rastrel reads: top-down rows"},
        {ConversionFailure::PixelsInsideHeaders, 30, 0, "",
         "not a bitmap Rastrel reads: pixel data starts inside the headers or the palette"},
        {ConversionFailure::NoPixelData, 0, 0, "", "not a bitmap Rastrel reads: no pixel data"},
        {ConversionFailure::PictureTooBig, 4000000000, 0, "",
         "not a bitmap Rastrel reads: a picture of 4000000000 pixels is too big"},
        {ConversionFailure::ReadError, 0, 0, "", "read error: the file changed while it was read"},
        {ConversionFailure::ReadError, 0, EACCES, "", "read error: Permission denied"},
        {ConversionFailure::OutputIsInput, 0, 0, "", "the output would replace the input"},
        {ConversionFailure::OutputIsInput, 0, 0, "", "the output a.pgm would replace the input",
         Compression::None, "a.pgm"},
        {ConversionFailure::CannotCreateOutput, 0, EACCES, "", "cannot create the output: Permission denied"},
        {ConversionFailure::CannotCreateOutput, 0, EACCES, "",
         "cannot create the output photo.pgm: Permission denied", Compression::None, "photo.pgm"},
        {ConversionFailure::WriteFailed, 0, ENOSPC, "", "writing the output failed: No space left on device"},
        {ConversionFailure::WriteFailed, 0, ENOSPC, "",
         "writing the output out/big.ppm failed: No space left on device", Compression::None, "out/big.ppm"},
        {ConversionFailure::WriteFailed, 0, 0, "", "writing the output failed"},
        {ConversionFailure::OutOfMemory, 0, 0, "", "out of memory"},
        {ConversionFailure::InputNotPlainFile, 0, 0, "", "is not a plain file"},
        {ConversionFailure::OutputNotPlainFile, 0, 0, "", "the output's name is not a plain file"},
        {ConversionFailure::OutputNotPlainFile, 0, 0, "", "the output fifo.pgm is not a plain file",
         Compression::None, "fifo.pgm"},
        {ConversionFailure::EndsInsidePalette, 0, 0, "",
         "not a bitmap Rastrel reads: the file ends inside its palette"},
        {ConversionFailure::BadColourMasks, 0, 0, "", "not a bitmap Rastrel reads: unusable colour masks"},
        {ConversionFailure::HuffmanCompression, 3, 0, "",
         "not a bitmap Rastrel reads: Huffman 1D compression"},
        {ConversionFailure::Rle24Compression, 4, 0, "", "not a bitmap Rastrel reads: RLE24 compression"},
        {ConversionFailure::CompressionUnfit, 4, 0, "",
         "not a bitmap Rastrel reads: RLE8 with 4 bits per pixel", Compression::Rle8},
        {ConversionFailure::CompressionUnfit, 1, 0, "",
         "not a bitmap Rastrel reads: bit fields with 1 bit per pixel", Compression::BitFields},
        {ConversionFailure::CompressionUnfit, 8, 0, "",
         "not a bitmap Rastrel reads: Huffman 1D with 8 bits per pixel", Compression::Huffman1D},
        {ConversionFailure::CompressionUnfit, 32, 0, "",
         "not a bitmap Rastrel reads: RLE24 with 32 bits per pixel", Compression::Rle24},
        {ConversionFailure::RunLengthTopDown, 0, 0, "", "not a bitmap Rastrel reads: RLE4 with top-down rows",
         Compression::Rle4},
        {ConversionFailure::NotBmpFile, 0, 0, "", "not a BMP file"},
        {ConversionFailure::NoFileMatches, 0, 0, "", "no file matches"},
        {ConversionFailure::NameNotInCodePage, 0, 0, "", "name cannot be written in the system code page"},
        {ConversionFailure::OutputIsAnotherInput, 0, 0, "x.pgm",
         "the output would replace x.pgm, another file of this run"},
        {ConversionFailure::OutputWrittenTwice, 0, 0, "scan1",
         "the output would be written twice: also the output of scan1"},
        {ConversionFailure::OutputWrittenTwice, 0, 0, "scan1",
         "the output scpgm would be written twice: also the output of scan1", Compression::None, "scpgm"},
    };
    int lastSeen = -1;
    int reasons = 0;
    for (const Phrase& p : phrases) {
        ConversionOutcome outcome;
        outcome.failure = p.failure;
        outcome.detail = p.detail;
        outcome.systemError = p.systemError;
        outcome.otherFile = p.otherFile;
        outcome.compression = p.compression;
        outcome.outputFile = p.outputFile;
        SCOPED_TRACE(p.text);
        EXPECT_EQ(DescribeFailure(outcome), p.text);
        // In the enum's order, so that the count below sees each reason once.
        const int value = static_cast<int>(p.failure);
        EXPECT_GE(value, lastSeen);
        if (value != lastSeen) ++reasons;
        lastSeen = value;
    }
    EXPECT_EQ(reasons, static_cast<int>(ConversionFailure::OutputWrittenTwice) + 1);
}

// The refusals that --all-bitmaps would lift name it; the others never do.
TEST(DescribeFailure, ARefusalThatAllBitmapsLiftsNamesIt) {
    ConversionOutcome lifted;
    lifted.failure = ConversionFailure::UnsupportedBitCount;
    lifted.detail = 32;
    lifted.allBitmapsReadsIt = true;
    EXPECT_EQ(DescribeFailure(lifted),
              "not a bitmap Rastrel reads: 32 bits per pixel (--all-bitmaps reads it)");
    lifted.failure = ConversionFailure::EndsInsidePalette;
    EXPECT_EQ(DescribeFailure(lifted), "not a bitmap Rastrel reads: the file ends inside its palette");
}

}  // namespace
