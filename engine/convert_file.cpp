// One conversion, from opening the input to the last byte of the output. A file that can be read
// at any offset streams: its rows are read from the end of the file and written as they come,
// so memory does not grow with the picture. Any other input (a pipe) is read forwards: RLE codes
// are kept as they come and streamed from memory, other bitmaps are read into a whole picture
// first.
#include "rastrel/convert_file.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "bitmap_layout.h"
#include "byte_source.h"
#include "open_input_conversion.h"
#include "parallel_pieces.h"
#include "pnm_encoder.h"
#include "pnm_output.h"
#include "rastrel/output_path.h"
#include "rastrel/threshold.h"
#include "rastrel/unique_file.h"
#include "rle_rows.h"
#include "streamed_rows.h"
#include "system_file.h"
#include "whole_picture.h"

namespace {

ConversionOutcome Failed(ConversionFailure failure, int systemError = 0) {
    ConversionOutcome outcome;
    outcome.failure = failure;
    outcome.systemError = systemError;
    return outcome;
}

bool EqualIgnoringAsciiCase(const char* a, const char* b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    for (; *a && *b; ++a, ++b) {
        if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b))) return false;
    }
    return *a == *b;
}

// Whether writing output would overwrite the open input: under its own name, another spelling
// of it on a file system that ignores case, or a link. The system tells which file a name stands
// for; only where it cannot, the names are compared, ignoring ASCII case to be safe.
bool OutputIsInput(const FileIdentity& input, const char* inputName, const char* output) {
    if (!input.known) return EqualIgnoringAsciiCase(inputName, output);
    const FileIdentity existing = IdentityOfPath(output);
    return existing.known && existing == input;
}

}  // namespace

ConversionOutcome ConvertOpenInput(std::FILE* input, bool seekable, std::uint64_t start, std::uint64_t size,
                                   const OutputMaker& makeOutput, int format, int threshold,
                                   BitmapKinds kinds) {
    if (threshold < kMinimumThreshold || threshold > kMaximumThreshold) threshold = kDefaultThreshold;
    // Conversions side by side (rastrel-convert -j) share the processors among their helpers.
    const RunningConversion running;
    ConversionOutcome outcome;
    ByteSource source(input);
    BitmapLayout layout;
    const std::uint64_t fileBytes = size > start ? size - start : 0;
    outcome.failure = ValidateBitmap(source, layout, outcome, kinds, seekable ? &fileBytes : nullptr);
    if (!outcome.Converted()) return outcome;

    RgbImage picture;
    std::unique_ptr<RleRows> runs;
    if (layout.RunLength()) {
        // The first pass over the codes tells how many rows they supply before any output. A
        // stream that cannot seek has its codes kept as they come, instead of the picture.
        runs = seekable ? std::make_unique<RleRows>(input, start, fileBytes, layout)
                        : std::make_unique<RleRows>(source, layout);
        int error = 0;
        const ConversionFailure failure = runs->Index(PixelsOfPieceText(format), error);
        if (failure != ConversionFailure::None) return Failed(failure, error);
        outcome.height = layout.height;
        outcome.rowsSupplied = runs->RowsSupplied();
    } else if (seekable) {
        outcome.height = layout.height;
        outcome.rowsSupplied = RowsSuppliedWhole(layout, fileBytes);
    } else {
        picture = ReadPicture(source, layout, outcome);
        if (!picture.pixels) return outcome;
    }

    const std::unique_ptr<PnmOutput> output = makeOutput();
    if (output->OutOfMemory()) return Failed(ConversionFailure::OutOfMemory);
    if (output->NameIsNoFile()) return Failed(ConversionFailure::OutputNotPlainFile);
    if (!output->Created()) return Failed(ConversionFailure::CannotCreateOutput, output->Error());
    PnmEncoder encoder(*output, format, threshold, layout);
    if (runs || seekable) {
        int error = 0;
        const ConversionFailure failure =
            runs ? runs->Stream(encoder, error) : StreamRows(input, start, fileBytes, layout, encoder, error);
        // Its own reason, a read error or no memory; the unfinished output goes with it.
        if (failure != ConversionFailure::None) return Failed(failure, error);
    } else {
        encoder.PutPicture(picture);
    }
    if (!output->Finish()) return Failed(ConversionFailure::WriteFailed, output->Error());
    return outcome;
}

ConversionOutcome ConvertFileTo(const char* input, const char* output, int format, int threshold,
                                BitmapKinds kinds) {
    if (input == nullptr || output == nullptr || output[0] == '\0')
        return Failed(ConversionFailure::NoOutputName);
    int error = 0;
    UniqueFile file(OpenInputFile(input, error));
    if (!file) {
        return IsFolder(input) ? Failed(ConversionFailure::InputIsFolder)
                               : Failed(ConversionFailure::CannotOpenInput, error);
    }
    // The reader buffers for itself, and the streamed rows are read in blocks of their own.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    const OpenFileFacts facts = FactsOfOpenFile(file.get());
    if (facts.folder) return Failed(ConversionFailure::InputIsFolder);
    // A FIFO or a device may never end, or never begin; only "-" reads a stream.
    if (!facts.regular) return Failed(ConversionFailure::InputNotPlainFile);
    if (OutputIsInput(facts.identity, input, output)) return Failed(ConversionFailure::OutputIsInput);
    const std::string outputName(output);
    return ConvertOpenInput(
        file.get(), facts.regular, 0, facts.size, [&] { return std::make_unique<PnmOutput>(outputName); },
        format, threshold, kinds);
}

ConversionOutcome ConvertStream(std::FILE* input, std::FILE* output, int format, int threshold,
                                BitmapKinds kinds) {
    const OpenFileFacts facts = FactsOfOpenFile(input);
    // Both streams opened on one file (1<> photo.bmp): the output would overwrite the bitmap
    // as it is read. Where the system cannot say which file one of them is, two plain files of
    // one size may be one, and nothing tells them apart.
    const OpenFileFacts outputFacts = FactsOfOpenFile(output);
    const bool bothKnown = facts.identity.known && outputFacts.identity.known;
    if (facts.regular && outputFacts.regular &&
        (bothKnown ? facts.identity == outputFacts.identity : facts.size == outputFacts.size))
        return Failed(ConversionFailure::OutputIsInput);
    std::uint64_t start = 0;
    const bool seekable = facts.regular && PositionOf(input, start) && start <= facts.size;
    return ConvertOpenInput(
        input, seekable, start, facts.size, [&] { return std::make_unique<PnmOutput>(output); }, format,
        threshold, kinds);
}

int ConvertFile(const char* path, int format, int threshold) {
    if (path == nullptr) return 0;
    const std::string output = OutputPathFor(path, format);
    if (output.empty()) return 0;
    return ConvertFileTo(path, output.c_str(), format, threshold).Converted() ? 1 : 0;
}
