// The pieces of one big picture converted side by side on helper threads. Each helper converts
// every few pieces into a text of its own, in memory, and this thread hands the texts to the
// output in the order of the pieces: the output is byte for byte what one thread converting them
// in turn would write, and so are the failures, since the first piece that fails, in that order,
// ends the run with its reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "pnm_encoder.h"
#include "pnm_output.h"
#include "rastrel/conversion_outcome.h"

// What a helper converts its pieces with: a decoder and buffers of its own.
class PieceConverter {
public:
    virtual ~PieceConverter() = default;
    // Converts piece into encoder, which stands where the piece's pixels begin. Returns None,
    // ReadError with errno's value in systemError, or OutOfMemory.
    virtual ConversionFailure Convert(std::size_t piece, PnmEncoder& encoder, int& systemError) = 0;
};

struct PieceRun {
    std::size_t pieces = 0;
    std::function<std::uint64_t(std::size_t)> firstPixel;  // the pixels before each piece
    // Called on each helper's own thread; null when the memory could not be had.
    std::function<std::unique_ptr<PieceConverter>()> makeConverter;
};

// How many helpers a conversion in that many pieces takes: none for a small picture, on one or
// two processors, or where other conversions keep them busy; at most 8. The tests fix the number
// (UsePieceHelpers).
unsigned PieceHelpers(std::size_t pieces);
// From now on every conversion takes helpers helpers where its picture has pieces for them, or
// with -1 as many as the processors allow; for the tests, while no conversion runs.
void UsePieceHelpers(int helpers);

// Counts the conversions of this process that run at the moment, for PieceHelpers.
class RunningConversion {
public:
    RunningConversion();
    ~RunningConversion();
    RunningConversion(const RunningConversion&) = delete;
    RunningConversion& operator=(const RunningConversion&) = delete;
};

// Converts run's pieces on helpers threads (1 or more) into encoder's output, each helper with an
// encoder of its own like it (PnmEncoder::TwinInto). Sets started to false, and converts nothing,
// when the threads could not be had: the caller converts the pieces itself.
ConversionFailure ConvertPiecesSideBySide(const PieceRun& run, unsigned helpers, PnmEncoder& encoder,
                                          int& systemError, bool& started);
