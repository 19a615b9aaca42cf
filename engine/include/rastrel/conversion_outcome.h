// What became of one conversion: why it failed, or how much of the picture the file held.
#pragma once

#include <cstdint>
#include <string>

// Why a conversion failed; None when it succeeded.
enum class ConversionFailure {
    None,
    NoOutputName,         // the file's own name is shorter than the three bytes it replaces
    CannotOpenInput,      // systemError says why
    InputIsFolder,        // the name is a folder, not a file
    EndsInsideHeaders,    // the file ends before its headers, palette or pixel offset do
    UnsupportedHeader,    // detail: biSize, e.g. 12 for an OS/2 bitmap
    UnsupportedBitCount,  // detail: bits per pixel, e.g. 16 or 32
    Compressed,           // compression names it; detail: biCompression
    BadWidth,             // detail: the width, 0 or negative
    ZeroHeight,           //
    TopDown,              // a negative height: rows stored top row first
    PixelsInsideHeaders,  // detail: bfOffBits, which points into the headers or the palette
    NoPixelData,          // the file ends where its rows should begin
    PictureTooBig,        // detail: width x height, beyond what the engine holds
    ReadError,            // systemError says why
    OutputIsInput,        // the output's name is the input file itself (also through a link)
    CannotCreateOutput,   // systemError says why
    WriteFailed,          // systemError says why (0 when the system did not say)
    OutOfMemory,          // the memory the conversion needs could not be had (not the file's fault)
    InputNotPlainFile,    // a FIFO, a device or a socket, never waited on
    OutputNotPlainFile,   // the output's name holds a FIFO, a device or a socket
    EndsInsidePalette,    // the file ends before its palette does
    BadColourMasks,       // bit fields whose masks are empty, overlap, have gaps or exceed the pixel
    HuffmanCompression,   // the 1-bit Huffman coding of OS/2 bitmaps
    Rle24Compression,     // the 24-bit run-length coding of OS/2 bitmaps
    CompressionUnfit,     // compression names it; detail: the bits per pixel it cannot have
    RunLengthTopDown,     // compression names the RLE coding whose rows are stored top row first
    NotBmpFile,           // no "BM" at its start, and not laid out as a bitmap either
    // Refusals of a run of several files, known before converting any.
    NoFileMatches,         // a pattern that matches no file
    NameNotInCodePage,     // the name holds a character the system code page cannot hold
    OutputIsAnotherInput,  // otherFile: the file of the run that the output would replace
    OutputWrittenTwice,    // otherFile: the earlier file of the run that writes the same output
};

// What a name the system code page cannot hold is told: "name cannot be written in the system
// code page", and the same words for the folder of -o.
inline constexpr const char* kNotInSystemCodePage = "cannot be written in the system code page";

// What biCompression means for the kind of header it is in: codes 3 and 4 are Huffman 1D and
// RLE24 in an OS/2 2.x header, bit fields and JPEG in a Windows one.
enum class Compression {
    None,
    Rle8,
    Rle4,
    BitFields,
    AlphaBitFields,  // code 6: bit fields with an alpha mask
    Jpeg,
    Png,
    Huffman1D,
    Rle24,
    Unknown,  // a code that kind of header does not define
};

struct ConversionOutcome {
    ConversionFailure failure = ConversionFailure::None;
    std::int64_t detail = 0;
    int systemError = 0;  // errno's value, where the system gave one
    // Of a converted picture: its height and how many of its rows the file held in full. Fewer
    // rows than the height means the file ended early and the rest of the picture is black.
    std::int32_t height = 0;
    std::int32_t rowsSupplied = 0;
    // Of a failure in the default kinds: every kind of bitmap would have read the file.
    bool allBitmapsReadsIt = false;
    // Of a refusal that names the file's compression: what it is.
    Compression compression = Compression::None;
    // Of a refusal that names another file of the run: that file, as given.
    std::string otherFile{};
    // The output's name, as the run gives it; empty for standard output. A failure on the
    // output's side names it.
    std::string outputFile{};

    bool Converted() const { return failure == ConversionFailure::None; }
    bool EndedEarly() const { return Converted() && rowsSupplied < height; }
};

// A short English phrase for a failure, with its detail and the system's text where there is
// one: "not a bitmap Rastrel reads: 32 bits per pixel", "cannot create the output photo.pgm:
// Permission denied". Empty for None.
std::string DescribeFailure(const ConversionOutcome& outcome);
