#include "streamed_rows.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <new>

#include "byte_source.h"
#include "parallel_pieces.h"
#include "reused_blocks.h"
#include "row_decoder.h"
#include "stream_seams.h"
#include "system_file.h"

namespace {

constexpr std::size_t kBlockBytes = kStreamBlockBytes;
constexpr std::size_t kRowPixels = kStreamRowPixels;

class RowStreamer {
public:
    // Reads file itself, or through shared, which helper threads read at once, blockBytes (a
    // multiple of 96) at a time.
    RowStreamer(std::FILE* file, std::uint64_t start, std::uint64_t fileBytes, const BitmapLayout& layout,
                SharedFile* shared = nullptr, std::size_t blockBytes = kBlockBytes)
        : file_(file),
          start_(start),
          fileBytes_(fileBytes),
          layout_(layout),
          shared_(shared),
          decoder_(layout),
          blockBytes_(blockBytes),
          block_(TakeArray<std::uint8_t>(blockBytes)),
          row_(TakeArray<RgbPixel>(kRowPixels)) {}

    bool Ready() const { return block_ && row_; }

    // Rows first to end (0 the top) to encoder.
    ConversionFailure ConvertRows(std::int32_t first, std::int32_t end, PnmEncoder& encoder,
                                  int& systemError) {
        encoder_ = &encoder;
        const bool rowsFitABlock = layout_.rowStride <= blockBytes_;
        for (std::int32_t y = first; y < end;) {
            const bool read = rowsFitABlock ? ConvertBlockOfRows(y, end) : ConvertWideRow(y);
            if (!read) {
                systemError = error_;
                return ConversionFailure::ReadError;
            }
        }
        return ConversionFailure::None;
    }

private:
    // Where row y of the picture (0 the top) begins in the file.
    std::uint64_t RowOffset(std::int32_t y) const {
        const std::int32_t stored = layout_.topDown ? y : layout_.height - 1 - y;
        return layout_.pixelOffset + static_cast<std::uint64_t>(stored) * layout_.rowStride;
    }

    // Reads count bytes of the bitmap from offset on into the block, fewer where the file ends;
    // sets got to how many are there. False on a read error.
    bool ReadAt(std::uint64_t offset, std::uint64_t count, std::uint64_t& got) {
        got = 0;
        if (offset >= fileBytes_) return true;
        const std::uint64_t left = fileBytes_ - offset;
        const std::size_t wanted = static_cast<std::size_t>(count < left ? count : left);
        errno = 0;
        if (shared_ && shared_->atOffsets) {
            if (ReadAtOffset(file_, start_ + offset, block_.get(), wanted) !=
                static_cast<long long>(wanted)) {
                error_ = errno;
                return false;
            }
            got = wanted;
            return true;
        }
        std::unique_lock<std::mutex> lock;
        if (shared_) lock = std::unique_lock<std::mutex>(shared_->lock);
        if (!SeekTo(file_, start_ + offset) || std::fread(block_.get(), 1, wanted, file_) != wanted) {
            // Not every stream sets its error indicator for a failed read; errno tells all the
            // same, and stays 0 when the file only ended sooner than its size said.
            error_ = errno;
            return false;
        }
        got = wanted;
        return true;
    }

    // Pixels first to end of the current row from bytes, which begin at the byte of pixel first
    // and of which available are there.
    void ConvertStretch(const std::uint8_t* bytes, std::uint64_t available, std::uint64_t first,
                        std::uint64_t end) {
        const std::uint64_t base = decoder_.ByteOfPixel(first);
        for (std::uint64_t x = first; x < end; x += kRowPixels) {
            const std::size_t count = static_cast<std::size_t>(end - x < kRowPixels ? end - x : kRowPixels);
            const std::uint64_t offset = decoder_.ByteOfPixel(x) - base;
            const std::uint64_t there = available > offset ? available - offset : 0;
            if (encoder_->StoresRowsAsTheyAre() && decoder_.PixelsIn(there) >= count) {
                // The encoder takes the bytes as they are, but for the pixels a cut file leaves black.
                encoder_->PutStoredRowPart(bytes + offset, count);
                continue;
            }
            decoder_.Decode(bytes + offset, there, count, row_.get());
            encoder_->PutRowPart(row_.get(), count);
        }
    }

    // As many whole rows from y on as a block holds, up to end, read at once: in a bottom-up file
    // the block ends with row y, in a top-down one it begins with it.
    bool ConvertBlockOfRows(std::int32_t& y, std::int32_t end) {
        const std::uint64_t rowsLeft = static_cast<std::uint64_t>(end - y);
        const std::uint64_t perBlock = blockBytes_ / layout_.rowStride;
        const std::int32_t n = static_cast<std::int32_t>(rowsLeft < perBlock ? rowsLeft : perBlock);
        const std::uint64_t first = RowOffset(layout_.topDown ? y : y + n - 1);
        std::uint64_t got;
        if (!ReadAt(first, static_cast<std::uint64_t>(n - 1) * layout_.rowStride + layout_.rowBytes, got))
            return false;
        for (std::int32_t k = 0; k < n; ++k) {
            const std::int32_t place = layout_.topDown ? k : n - 1 - k;
            const std::uint64_t at = static_cast<std::uint64_t>(place) * layout_.rowStride;
            const std::uint64_t available = got > at ? got - at : 0;
            ConvertStretch(block_.get() + at, available < layout_.rowBytes ? available : layout_.rowBytes, 0,
                           static_cast<std::uint64_t>(layout_.width));
        }
        y += n;
        return true;
    }

    // A row longer than a block, one block after another, left to right.
    bool ConvertWideRow(std::int32_t& y) {
        const std::uint64_t width = static_cast<std::uint64_t>(layout_.width);
        for (std::uint64_t done = 0; done < layout_.rowBytes; done += blockBytes_) {
            const std::uint64_t left = layout_.rowBytes - done;
            const std::uint64_t part = left < blockBytes_ ? left : blockBytes_;
            std::uint64_t got;
            if (!ReadAt(RowOffset(y) + done, part, got)) return false;
            const std::uint64_t first = decoder_.PixelsIn(done);
            const std::uint64_t end = decoder_.PixelsIn(done + part);
            ConvertStretch(block_.get(), got, first, end < width ? end : width);
        }
        ++y;
        return true;
    }

    std::FILE* file_;
    std::uint64_t start_;
    std::uint64_t fileBytes_;
    const BitmapLayout& layout_;
    SharedFile* shared_;
    PnmEncoder* encoder_ = nullptr;
    const RowDecoder decoder_;
    const std::size_t blockBytes_;
    ReusedArray<std::uint8_t> block_;
    ReusedArray<RgbPixel> row_;
    int error_ = 0;
};

// A helper's pieces: rows piece * rows on, rows of them.
class RowPiece : public PieceConverter {
public:
    RowPiece(std::FILE* file, std::uint64_t start, std::uint64_t fileBytes, const BitmapLayout& layout,
             SharedFile& shared, std::uint64_t rows)
        : streamer_(file, start, fileBytes, layout, &shared, kPieceReadBytes),
          height_(layout.height),
          rows_(rows) {}
    bool Ready() const { return streamer_.Ready(); }
    ConversionFailure Convert(std::size_t piece, PnmEncoder& encoder, int& systemError) override {
        const std::uint64_t first = piece * rows_;
        const std::uint64_t end = std::min<std::uint64_t>(first + rows_, static_cast<std::uint64_t>(height_));
        return streamer_.ConvertRows(static_cast<std::int32_t>(first), static_cast<std::int32_t>(end),
                                     encoder, systemError);
    }

private:
    RowStreamer streamer_;
    std::int32_t height_;
    std::uint64_t rows_;
};

}  // namespace

ConversionFailure StreamRows(std::FILE* file, std::uint64_t start, std::uint64_t fileBytes,
                             const BitmapLayout& layout, PnmEncoder& encoder, int& systemError) {
    // A big picture's pieces of whole rows, as many as one read of this thread's holds, on helper
    // threads, which read them in smaller blocks: eight helpers hold theirs at once. (Fewer,
    // larger pieces: under Wine, handing a piece over costs a fifth of a millisecond.)
    if (layout.rowStride <= kBlockBytes && layout.height > 0) {
        const std::uint64_t width = static_cast<std::uint64_t>(std::max(layout.width, 1));
        const std::uint64_t rows = std::clamp<std::uint64_t>(
            std::min<std::uint64_t>(kBlockBytes / layout.rowStride, encoder.PiecePixels() / width), 1,
            static_cast<std::uint64_t>(layout.height));
        const std::size_t pieces =
            static_cast<std::size_t>((static_cast<std::uint64_t>(layout.height) + rows - 1) / rows);
        const unsigned helpers = PieceHelpers(pieces);
        if (helpers > 0) {
            SharedFile shared;
            shared.file = file;
            shared.start = start;
            shared.atOffsets = ReadsAtOffsets(file);
            PieceRun run;
            run.pieces = pieces;
            run.firstPixel = [&](std::size_t piece) { return piece * rows * width; };
            run.makeConverter = [&]() -> std::unique_ptr<PieceConverter> {
                auto converter = std::make_unique<RowPiece>(file, start, fileBytes, layout, shared, rows);
                if (!converter->Ready()) return nullptr;
                return converter;
            };
            bool started = false;
            const ConversionFailure failure =
                ConvertPiecesSideBySide(run, helpers, encoder, systemError, started);
            if (started) return failure;
        }
    }
    RowStreamer streamer(file, start, fileBytes, layout);
    if (!streamer.Ready()) return ConversionFailure::OutOfMemory;
    return streamer.ConvertRows(0, layout.height, encoder, systemError);
}
