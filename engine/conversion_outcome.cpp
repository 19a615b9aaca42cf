/*
 * Turns a finished ConversionOutcome into the one-line reason shown for a failed conversion.
 * DescribeFailure chooses the sentence by the failure field, and the small helpers above it build
 * the phrases that several reasons share. What detail means depends on the failure: a header size,
 * a bit count, a width, a pixel count or a compression number. Nothing is kept between calls, so
 * the text depends on the outcome alone, which must be filled in before the call.
 */
#include "rastrel/conversion_outcome.h"

#include <system_error>

namespace {

// Takes an errno value, which is the numbering generic_category uses; system_category would read
// it as a Windows error code on Windows.
std::string SystemText(int error) {
    return std::generic_category().message(error);
}

// Refusals that call this form directly never mention --all-bitmaps, whatever the outcome's flag
// says.
std::string NotReadable(const std::string& what) {
    return "not a bitmap Rastrel reads: " + what;
}

// The refusals of the default kinds that --all-bitmaps lifts say so.
std::string NotReadable(const std::string& what, const ConversionOutcome& outcome) {
    // The flag and not the failure decides the hint, so a file that all kinds would refuse too,
    // for a second reason, gets none.
    return NotReadable(what) + (outcome.allBitmapsReadsIt ? " (--all-bitmaps reads it)" : "");
}

// The coding by itself, as a reason pairs it with what does not fit it: "RLE8", "bit fields".
std::string CodingName(const ConversionOutcome& outcome) {
    // There is no default here, so a compiler that checks switches over enumerations can point out
    // a new Compression value without a name.
    switch (outcome.compression) {
        case Compression::Rle8:
            return "RLE8";
        case Compression::Rle4:
            return "RLE4";
        case Compression::BitFields:
            return "bit fields";
        case Compression::AlphaBitFields:
            return "alpha bit fields";
        case Compression::Jpeg:
            return "JPEG";
        case Compression::Png:
            return "PNG";
        case Compression::Huffman1D:
            return "Huffman 1D";
        case Compression::Rle24:
            return "RLE24";
        case Compression::None:
        case Compression::Unknown:
            break;
    }
    // Only None and Unknown get here, and detail is then printed as the compression's number: 9
    // gives "compression 9".
    return "compression " + std::to_string(outcome.detail);
}

// The compression as the reason it is refused: "RLE8 compression", "JPEG inside".
std::string CompressionName(const ConversionOutcome& outcome) {
    switch (outcome.compression) {
        case Compression::Rle8:
        case Compression::Rle4:
        case Compression::Huffman1D:
        case Compression::Rle24:
            return CodingName(outcome) + " compression";
        case Compression::Jpeg:
        case Compression::Png:
            return CodingName(outcome) + " inside";
        default:
            // Bit fields and numbered codings stand bare; a suffix would turn the latter into
            // "compression 9 compression".
            return CodingName(outcome);
    }
}

// Only exactly 1 takes the singular; 0 gives "0 bits per pixel".
std::string BitsPerPixel(std::int64_t bits) {
    return std::to_string(bits) + (bits == 1 ? " bit per pixel" : " bits per pixel");
}

// "the output", and its name where the outcome has one (not for standard output).
std::string TheOutput(const ConversionOutcome& outcome) {
    // Failed in convert_file.cpp sets only the failure and systemError, so the name appears only
    // where a caller has put it into outputFile.
    return outcome.outputFile.empty() ? "the output" : "the output " + outcome.outputFile;
}

}  // namespace

// Gives the empty string for None.
std::string DescribeFailure(const ConversionOutcome& outcome) {
    const std::string detail = std::to_string(outcome.detail);
    switch (outcome.failure) {
        case ConversionFailure::None:
            return std::string();
        case ConversionFailure::NoOutputName:
            return "the name is too short to take the suffix";
        case ConversionFailure::CannotOpenInput:
            return "cannot open: " + SystemText(outcome.systemError);
        case ConversionFailure::InputIsFolder:
            return "is a folder";
        case ConversionFailure::EndsInsideHeaders:
            return NotReadable("the file ends inside its headers");
        case ConversionFailure::UnsupportedHeader:
            // With detail 12 and the flag set this reads "not a bitmap Rastrel reads: header of 12
            // bytes (--all-bitmaps reads it)".
            return NotReadable("header of " + detail + " bytes", outcome);
        case ConversionFailure::UnsupportedBitCount:
            return NotReadable(detail + " bits per pixel", outcome);
        case ConversionFailure::Compressed:
            return NotReadable(CompressionName(outcome), outcome);
        case ConversionFailure::BadWidth:
            return NotReadable("a width of " + detail);
        case ConversionFailure::ZeroHeight:
            return NotReadable("a height of 0");
        case ConversionFailure::TopDown:
            return NotReadable("top-down rows", outcome);
        case ConversionFailure::PixelsInsideHeaders:
            return NotReadable("pixel data starts inside the headers or the palette");
        case ConversionFailure::NoPixelData:
            return NotReadable("no pixel data");
        case ConversionFailure::PictureTooBig:
            return NotReadable("a picture of " + detail + " pixels is too big");
        case ConversionFailure::ReadError:
            // A systemError of 0 means the system gave no reason, and SystemText(0) would describe
            // a success.
            return "read error: " + (outcome.systemError != 0 ? SystemText(outcome.systemError)
                                                              : "the file changed while it was read");
        case ConversionFailure::OutputIsInput:
            return TheOutput(outcome) + " would replace the input";
        case ConversionFailure::CannotCreateOutput:
            return "cannot create " + TheOutput(outcome) + ": " + SystemText(outcome.systemError);
        case ConversionFailure::WriteFailed:
            // Without an errno value the sentence ends at "failed", with no colon left hanging.
            return "writing " + TheOutput(outcome) + " failed" +
                   (outcome.systemError != 0 ? ": " + SystemText(outcome.systemError) : std::string());
        case ConversionFailure::OutOfMemory:
            return "out of memory";
        case ConversionFailure::InputNotPlainFile:
            return "is not a plain file";
        case ConversionFailure::OutputNotPlainFile:
            return outcome.outputFile.empty() ? "the output's name is not a plain file"
                                              : TheOutput(outcome) + " is not a plain file";
        case ConversionFailure::EndsInsidePalette:
            return NotReadable("the file ends inside its palette");
        case ConversionFailure::BadColourMasks:
            return NotReadable("unusable colour masks");
        case ConversionFailure::HuffmanCompression:
            return NotReadable("Huffman 1D compression");
        case ConversionFailure::Rle24Compression:
            return NotReadable("RLE24 compression");
        case ConversionFailure::CompressionUnfit:
            // Here detail is the bit count, not the compression's number: Rle8 with detail 4 gives
            // "RLE8 with 4 bits per pixel".
            return NotReadable(CodingName(outcome) + " with " + BitsPerPixel(outcome.detail));
        case ConversionFailure::RunLengthTopDown:
            return NotReadable(CodingName(outcome) + " with top-down rows");
        case ConversionFailure::NotBmpFile:
            return "not a BMP file";
        case ConversionFailure::NoFileMatches:
            return "no file matches";
        case ConversionFailure::NameNotInCodePage:
            return std::string("name ") + kNotInSystemCodePage;
        case ConversionFailure::OutputIsAnotherInput:
            return "the output would replace " + outcome.otherFile + ", another file of this run";
        case ConversionFailure::OutputWrittenTwice:
            return TheOutput(outcome) + " would be written twice: also the output of " + outcome.otherFile;
    }
    // Reached only by a failure value that no case above names, so a new one needs its own case.
    return "unknown failure";
}
