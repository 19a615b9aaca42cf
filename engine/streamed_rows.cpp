#include "streamed_rows.h"

#include <cerrno>
#include <memory>
#include <new>

#include "reused_blocks.h"
#include "row_decoder.h"
#include "stream_seams.h"
#include "system_file.h"

namespace {

constexpr std::size_t kBlockBytes = kStreamBlockBytes;
constexpr std::size_t kRowPixels = kStreamRowPixels;

class RowStreamer {
public:
    RowStreamer(std::FILE* file, std::uint64_t start, std::uint64_t fileBytes, const BitmapLayout& layout,
                PnmEncoder& encoder)
        : file_(file),
          start_(start),
          fileBytes_(fileBytes),
          layout_(layout),
          encoder_(encoder),
          decoder_(layout),
          block_(TakeArray<std::uint8_t>(kBlockBytes)),
          row_(TakeArray<RgbPixel>(kRowPixels)) {}

    ConversionFailure Run(int& systemError) {
        if (!block_ || !row_) return ConversionFailure::OutOfMemory;
        const bool rowsFitABlock = layout_.rowStride <= kBlockBytes;
        for (std::int32_t y = 0; y < layout_.height;) {
            const bool read = rowsFitABlock ? ConvertBlockOfRows(y) : ConvertWideRow(y);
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
            if (encoder_.StoresRowsAsTheyAre() && decoder_.PixelsIn(there) >= count) {
                // The encoder takes the bytes as they are, but for the pixels a cut file leaves black.
                encoder_.PutStoredRowPart(bytes + offset, count);
                continue;
            }
            decoder_.Decode(bytes + offset, there, count, row_.get());
            encoder_.PutRowPart(row_.get(), count);
        }
    }

    // As many whole rows from y on as a block holds, read at once: in a bottom-up file the block
    // ends with row y, in a top-down one it begins with it.
    bool ConvertBlockOfRows(std::int32_t& y) {
        const std::uint64_t rowsLeft = static_cast<std::uint64_t>(layout_.height - y);
        const std::uint64_t perBlock = kBlockBytes / layout_.rowStride;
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
        for (std::uint64_t done = 0; done < layout_.rowBytes; done += kBlockBytes) {
            const std::uint64_t left = layout_.rowBytes - done;
            const std::uint64_t part = left < kBlockBytes ? left : kBlockBytes;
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
    PnmEncoder& encoder_;
    const RowDecoder decoder_;
    ReusedArray<std::uint8_t> block_;
    ReusedArray<RgbPixel> row_;
    int error_ = 0;
};

}  // namespace

ConversionFailure StreamRows(std::FILE* file, std::uint64_t start, std::uint64_t fileBytes,
                             const BitmapLayout& layout, PnmEncoder& encoder, int& systemError) {
    RowStreamer streamer(file, start, fileBytes, layout, encoder);
    return streamer.Run(systemError);
}
