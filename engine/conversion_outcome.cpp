/*
 * Turns a ConversionOutcome into one English phrase. DescribeFailure chooses the text by the
 * failure and fills in detail, systemError or otherFile where that failure uses one. Refusals of
 * the bitmap's own contents go through NotReadable, which gives them a common beginning, while
 * failures of files, names or memory are worded directly. No state is kept between calls.
 */
#include "rastrel/conversion_outcome.h"

#include <system_error>

namespace {

// error is an errno value, so the generic category fits; the system category would take it for a
// Win32 code on Windows.
std::string SystemText(int error) {
    return std::generic_category().message(error);
}

std::string NotReadable(const std::string& what) {
    return "not a bitmap Rastrel reads: " + what;
}

// The refusals of the default kinds that --all-bitmaps lifts say so.
std::string NotReadable(const std::string& what, const ConversionOutcome& outcome) {
    // With one argument the call picks the overload above, so this does not recurse. For 32 bits
    // per pixel and the flag set: "not a bitmap Rastrel reads: 32 bits per pixel (--all-bitmaps
    // reads it)".
    return NotReadable(what) + (outcome.allBitmapsReadsIt ? " (--all-bitmaps reads it)" : "");
}

// A code without a name here keeps its number: 9 gives "compression 9".
std::string CompressionName(std::int64_t code) {
    switch (code) {
        case 1:
            return "RLE8 compression";
        case 2:
            return "RLE4 compression";
        case 3:
            return "bit fields";
        case 4:
            return "JPEG inside";
        case 5:
            return "PNG inside";
        default:
            return "compression " + std::to_string(code);
    }
}

}  // namespace

std::string DescribeFailure(const ConversionOutcome& outcome) {
    const std::string detail = std::to_string(outcome.detail);
    // There is no default label, so a compiler that checks enum switches can point out a newly
    // added failure that has no text yet.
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
            return NotReadable("header of " + detail + " bytes", outcome);
        case ConversionFailure::UnsupportedBitCount:
            return NotReadable(detail + " bits per pixel", outcome);
        case ConversionFailure::Compressed:
            // Passes the number itself, not the text made above, because CompressionName switches
            // on it: 1 becomes "RLE8 compression".
            return NotReadable(CompressionName(outcome.detail), outcome);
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
            // With systemError 0 there is no system text to quote, as message(0) would describe
            // success. The parentheses keep the prefix on both results, since + binds tighter than
            // ?:.
            return "read error: " + (outcome.systemError != 0 ? SystemText(outcome.systemError)
                                                              : "the file changed while it was read");
        case ConversionFailure::OutputIsInput:
            return "the output would replace the input";
        case ConversionFailure::CannotCreateOutput:
            return "cannot create the output: " + SystemText(outcome.systemError);
        case ConversionFailure::WriteFailed:
            // The colon belongs to the optional part, so a zero systemError leaves no dangling ":
            // ".
            return "writing the output failed" +
                   (outcome.systemError != 0 ? ": " + SystemText(outcome.systemError) : std::string());
        case ConversionFailure::OutOfMemory:
            return "out of memory";
        case ConversionFailure::InputNotPlainFile:
            return "is not a plain file";
        case ConversionFailure::OutputNotPlainFile:
            return "the output's name is not a plain file";
        case ConversionFailure::EndsInsidePalette:
            return NotReadable("the file ends inside its palette");
        case ConversionFailure::BadColourMasks:
            return NotReadable("unusable colour masks");
        case ConversionFailure::HuffmanCompression:
            return NotReadable("Huffman 1D compression");
        case ConversionFailure::Rle24Compression:
            return NotReadable("RLE24 compression");
        case ConversionFailure::NoFileMatches:
            return "no file matches";
        case ConversionFailure::NameNotInCodePage:
            // One operand must be a std::string, as two C strings cannot be joined with +.
            return std::string("name ") + kNotInSystemCodePage;
        case ConversionFailure::OutputIsAnotherInput:
            return "the output would replace " + outcome.otherFile + ", another file of this run";
        case ConversionFailure::OutputWrittenTwice:
            return "the output would be written twice: also the output of " + outcome.otherFile;
    }
    // Reached only by a value outside the enumerators, each of which returns above.
    return "unknown failure";
}
