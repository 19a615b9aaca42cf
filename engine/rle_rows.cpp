// RLE8 and RLE4 codes, two bytes at a time: a count and an index (a run of that many pixels,
// in RLE4 two indices taking turns), or 0 and an escape: 0 ends the line, 1 the bitmap, 2 moves
// right and up by the next two bytes (a delta), 3 and more are that many indices as they are (an
// absolute run), padded to an even number of bytes.
#include "rle_rows.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "system_file.h"

namespace {

#ifndef RASTREL_SMALL_STREAM_BLOCKS
// The buffer of indices a band is decoded into: a few dozen rows of a wide picture, few enough
// that the encoder finds them still in the second-level cache (2 MiB took a tenth longer).
constexpr std::int64_t kBandBytes = 256 * 1024;
// The reused row of pixels handed to the encoder. A multiple of 8.
constexpr std::int64_t kRowPixels = 8192;
#else
// The fuzzers' build: the same seams, where the small pictures they make can reach them.
constexpr std::int64_t kBandBytes = 40;
constexpr std::int64_t kRowPixels = 16;
#endif
// The codes a walk looks at without going back to the source: more than the longest code, 258 bytes.
constexpr std::size_t kWindowBytes = 16 * 1024;
static_assert(kWindowBytes >= 258 && kWindowBytes <= ByteSource::kCapacity);
static_assert(kBandBytes % 8 == 0 && kRowPixels % 8 == 0, "a row's parts but its last are whole PBM bytes");

// Walks the codes from source's position, which is start within the data, and tells sink what
// they set: Fill(y, x, count, first, second) for a run (first and second taking turns),
// Literal(y, x, count, bytes, fourBits) for an absolute run, both already cut to the row, and
// Enter(position) whenever the codes move to a later row; Enter returning false stops the walk.
template <class Sink>
RleEnd Walk(ByteSource& source, const BitmapLayout& layout, const RlePosition& start, Sink& sink) {
    const bool fourBits = layout.coding == PixelCoding::Rle4;
    const std::int64_t width = layout.width;
    const std::int32_t height = layout.height;
    const std::uint64_t base = start.offset - source.Position();  // wraps back in here()
    std::int64_t x = start.x;
    std::int32_t y = start.y;
    // The codes are read from a window of the source's buffer through a pointer of the walk's
    // own, which stays in a register whatever the sink writes; the window moves on only when a
    // code may reach past it.
    const std::uint8_t* p = source.Data();
    const std::uint8_t* end = p;
    auto have = [&](std::size_t wanted) {
        if (static_cast<std::size_t>(end - p) < wanted) {
            source.Advance(static_cast<std::size_t>(p - source.Data()));
            const std::size_t got = source.Peek(kWindowBytes);
            p = source.Data();
            end = p + got;
        }
        return static_cast<std::size_t>(end - p);
    };
    auto here = [&] {
        return RlePosition{base + source.Position() + static_cast<std::uint64_t>(p - source.Data()), x, y};
    };
    auto finish = [&](bool cut) {
        const RleEnd end{cut, here()};
        source.Advance(static_cast<std::size_t>(p - source.Data()));
        return end;
    };
    if (y >= height || !sink.Enter(here())) return finish(false);
    for (;;) {
        if (have(2) < 2) return finish(true);
        const unsigned count = p[0];
        const unsigned code = p[1];
        if (count > 0) {
            const std::int64_t set = std::min<std::int64_t>(count, width - x);
            p += 2;
            sink.Fill(y, x, set, fourBits ? code >> 4 : code, fourBits ? code & 15 : code);
            x += set;
            if (set < count) return finish(true);
            continue;
        }
        if (code == 0) {  // end of line
            p += 2;
            x = 0;
            if (++y >= height || !sink.Enter(here())) return finish(false);
        } else if (code == 1) {  // end of bitmap
            p += 2;
            return finish(false);
        } else if (code == 2) {  // delta
            if (have(4) < 4) return finish(true);
            const unsigned right = p[2];
            const unsigned up = p[3];
            if (x + right > width || static_cast<std::int64_t>(y) + up >= height) return finish(true);
            p += 4;
            x += right;
            y += static_cast<std::int32_t>(up);
            if (up > 0 && !sink.Enter(here())) return finish(false);
        } else {  // an absolute run of code indices
            const std::size_t bytes = fourBits ? (code + 1) / 2 : code;
            const std::size_t padded = 2 + (bytes + 1) / 2 * 2;
            const std::size_t got = std::min(have(padded), padded);
            const std::int64_t there =
                static_cast<std::int64_t>(got < 2 + bytes ? got - 2 : bytes) * (fourBits ? 2 : 1);
            const std::int64_t set = std::min<std::int64_t>({there, code, width - x});
            sink.Literal(y, x, set, p + 2, fourBits);
            x += set;
            p += got;
            if (got < padded || set < code) return finish(true);
        }
    }
}

// Most runs and absolute runs set a few pixels: two overlapping stores of a fixed size each
// cost less than a call of memset or memcpy.
template <typename Word>
void StoreTwice(std::uint8_t* out, std::size_t n, Word word) {
    std::memcpy(out, &word, sizeof word);
    std::memcpy(out + n - sizeof word, &word, sizeof word);
}

void SetBytes(std::uint8_t* out, std::uint8_t value, std::size_t n) {
    const std::uint64_t pattern = 0x0101010101010101ull * value;
    if (n > 16) {
        std::memset(out, value, n);
    } else if (n >= 8) {
        StoreTwice(out, n, pattern);
    } else if (n >= 4) {
        StoreTwice(out, n, static_cast<std::uint32_t>(pattern));
    } else if (n >= 2) {
        StoreTwice(out, n, static_cast<std::uint16_t>(pattern));
    } else if (n == 1) {
        *out = value;
    }
}

template <typename Word>
void CopyTwice(std::uint8_t* out, const std::uint8_t* in, std::size_t n) {
    Word first, last;
    std::memcpy(&first, in, sizeof first);
    std::memcpy(&last, in + n - sizeof last, sizeof last);
    std::memcpy(out, &first, sizeof first);
    std::memcpy(out + n - sizeof last, &last, sizeof last);
}

void CopyBytes(std::uint8_t* out, const std::uint8_t* in, std::size_t n) {
    if (n > 16) {
        // An absolute run holds at most 255 indices: 16 at a time, the last 16 overlapping, beat
        // the string instructions a copy of unknown length turns into.
        for (std::size_t i = 0; i + 16 < n; i += 16)
            CopyTwice<std::uint64_t>(out + i, in + i, 16);
        CopyTwice<std::uint64_t>(out + n - 16, in + n - 16, 16);
    } else if (n >= 8) {
        CopyTwice<std::uint64_t>(out, in, n);
    } else if (n >= 4) {
        CopyTwice<std::uint32_t>(out, in, n);
    } else if (n >= 2) {
        CopyTwice<std::uint16_t>(out, in, n);
    } else if (n == 1) {
        *out = *in;
    }
}

// Index i of an absolute run.
std::uint8_t LiteralIndex(const std::uint8_t* bytes, std::int64_t i, bool fourBits) {
    if (!fourBits) return bytes[i];
    const std::uint8_t pair = bytes[i / 2];
    return i % 2 == 0 ? pair >> 4 : pair & 15;
}

// Sets the pixels of a whole picture, top row first.
class PictureSink {
public:
    PictureSink(const BitmapLayout& layout, RgbPixel* pixels) : layout_(layout), pixels_(pixels) {}
    bool Enter(const RlePosition&) { return true; }
    void Fill(std::int32_t y, std::int64_t x, std::int64_t count, unsigned first, unsigned second) {
        RgbPixel* out = Row(y) + x;
        const RgbPixel pair[2] = {layout_.palette.entries[first], layout_.palette.entries[second]};
        for (std::int64_t i = 0; i < count; ++i)
            out[i] = pair[i & 1];
    }
    void Literal(std::int32_t y, std::int64_t x, std::int64_t count, const std::uint8_t* bytes,
                 bool fourBits) {
        RgbPixel* out = Row(y) + x;
        for (std::int64_t i = 0; i < count; ++i)
            out[i] = layout_.palette.entries[LiteralIndex(bytes, i, fourBits)];
    }

private:
    RgbPixel* Row(std::int32_t y) const {
        return pixels_ +
               static_cast<std::size_t>(layout_.height - 1 - y) * static_cast<std::size_t>(layout_.width);
    }
    const BitmapLayout& layout_;
    RgbPixel* pixels_;
};

// Records where the codes enter each band of rows; sets no pixel.
class IndexSink {
public:
    IndexSink(std::int32_t bandRows, std::vector<RlePosition>& entries, std::vector<bool>& reached)
        : bandRows_(bandRows), entries_(entries), reached_(reached) {}
    bool Enter(const RlePosition& at) {
        for (; next_ < entries_.size() && at.y >= static_cast<std::int64_t>(next_) * bandRows_; ++next_) {
            entries_[next_] = at;
            reached_[next_] = true;
        }
        return true;
    }
    void Fill(std::int32_t, std::int64_t, std::int64_t, unsigned, unsigned) {}
    void Literal(std::int32_t, std::int64_t, std::int64_t, const std::uint8_t*, bool) {}

private:
    std::int32_t bandRows_;
    std::vector<RlePosition>& entries_;
    std::vector<bool>& reached_;
    std::size_t next_ = 1;
};

// Sets the indices of one band: rows from y0 on, bandRows of them, pixels first to first + width.
class BandSink {
public:
    BandSink(std::uint8_t* band, std::int32_t y0, std::int32_t rows, std::int64_t first, std::int64_t width,
             bool wholeRows)
        : band_(band), y0_(y0), y1_(y0 + rows), first_(first), end_(first + width), wholeRows_(wholeRows) {}
    // The walk enters every row it sets pixels in through here, so the row is looked up once.
    bool Enter(const RlePosition& at) {
        inBand_ = at.y >= y0_ && at.y < y1_;
        if (inBand_) row_ = band_ + (at.y - y0_) * (end_ - first_);
        return at.y < y1_;
    }
    void Fill(std::int32_t, std::int64_t x, std::int64_t count, unsigned first, unsigned second) {
        std::int64_t from, to;
        if (!Clip(x, count, from, to)) return;
        std::uint8_t* out = row_ + (x - first_);
        if (first == second) {
            SetBytes(out + from, static_cast<std::uint8_t>(first), static_cast<std::size_t>(to - from));
            return;
        }
        for (std::int64_t i = from; i < to; ++i)
            out[i] = static_cast<std::uint8_t>((i & 1) == 0 ? first : second);
    }
    void Literal(std::int32_t, std::int64_t x, std::int64_t count, const std::uint8_t* bytes, bool fourBits) {
        std::int64_t from, to;
        if (!Clip(x, count, from, to)) return;
        std::uint8_t* out = row_ + (x - first_);
        if (!fourBits) {
            CopyBytes(out + from, bytes + from, static_cast<std::size_t>(to - from));
            return;
        }
        for (std::int64_t i = from; i < to; ++i)
            out[i] = LiteralIndex(bytes, i, true);
    }

private:
    // The pixels i of a run from x on, from <= i < to, that lie in the band; the walk has cut the
    // run to the row already.
    bool Clip(std::int64_t x, std::int64_t count, std::int64_t& from, std::int64_t& to) const {
        if (!inBand_) return false;
        if (wholeRows_) {
            from = 0;
            to = count;
            return count > 0;
        }
        from = std::max<std::int64_t>(0, first_ - x);
        to = std::min<std::int64_t>(count, end_ - x);
        return from < to;
    }

    std::uint8_t* band_;
    std::int32_t y0_, y1_;
    std::int64_t first_, end_;
    bool wholeRows_;  // the band holds the rows' every pixel
    bool inBand_ = false;
    std::uint8_t* row_ = nullptr;
};

// The first pixel of row y that the codes never reached because they were cut; the width when
// every pixel was reached.
std::int64_t BlackFrom(const BitmapLayout& layout, const RleEnd& end, std::int32_t y) {
    if (!end.cut || y < end.at.y) return layout.width;
    return y == end.at.y ? end.at.x : 0;
}

}  // namespace

std::int32_t RleRowsSupplied(const BitmapLayout& layout, const RleEnd& end) {
    if (!end.cut) return layout.height;
    const std::int64_t rows = end.at.y + (end.at.x >= layout.width ? 1 : 0);
    return static_cast<std::int32_t>(std::min<std::int64_t>(rows, layout.height));
}

std::int32_t DecodeRlePicture(ByteSource& source, const BitmapLayout& layout, RgbPixel* pixels) {
    const std::size_t count =
        static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(layout.height);
    std::fill(pixels, pixels + count, layout.palette.entries[0]);
    PictureSink sink(layout, pixels);
    const RleEnd end = Walk(source, layout, RlePosition{}, sink);
    for (std::int32_t y = 0; y < layout.height; ++y) {
        const std::int64_t black = BlackFrom(layout, end, y);
        RgbPixel* row =
            pixels + static_cast<std::size_t>(layout.height - 1 - y) * static_cast<std::size_t>(layout.width);
        std::fill(row + black, row + layout.width, RgbPixel{0, 0, 0});
    }
    return RleRowsSupplied(layout, end);
}

RleRows::RleRows(std::FILE* file, std::uint64_t start, const BitmapLayout& layout)
    : file_(file), start_(start), layout_(layout) {
    partWidth_ = std::min<std::int64_t>(layout.width, kBandBytes);
    bandRows_ = static_cast<std::int32_t>(std::min<std::int64_t>(kBandBytes / partWidth_, layout.height));
    const std::size_t bands = static_cast<std::size_t>((layout.height + bandRows_ - 1) / bandRows_);
    entries_.resize(bands);
    reached_.assign(bands, false);
    reached_[0] = true;
}

RleRows::~RleRows() = default;

bool RleRows::StartSource(std::uint64_t offset, int& systemError) {
    source_.reset(new (std::nothrow) ByteSource(file_));
    if (!source_) {
        systemError = ENOMEM;
        return false;
    }
    errno = 0;
    if (!SeekTo(file_, start_ + layout_.pixelOffset + offset)) {
        systemError = errno;
        return false;
    }
    return true;
}

ConversionFailure RleRows::Index(int& systemError) {
    if (!StartSource(0, systemError)) return ConversionFailure::ReadError;
    entries_[0] = RlePosition{};
    IndexSink sink(bandRows_, entries_, reached_);
    end_ = Walk(*source_, layout_, RlePosition{}, sink);
    if (source_->ReadFailed()) {
        systemError = source_->ReadError();
        return ConversionFailure::ReadError;
    }
    return ConversionFailure::None;
}

void RleRows::EmitRow(std::int32_t y, std::int64_t first, std::int64_t count, const std::uint8_t* indices,
                      PnmEncoder& encoder) {
    const std::int64_t black = BlackFrom(layout_, end_, y);
    if (black >= first + count) {  // every pixel through the palette, as indices
        encoder.PutIndexedRowPart(indices, static_cast<std::size_t>(count));
        return;
    }
    const RgbPixel* palette = layout_.palette.entries;
    RgbPixel* row = row_.get();
    for (std::int64_t done = 0; done < count; done += kRowPixels) {
        const std::int64_t n = std::min(kRowPixels, count - done);
        // The pixels before the black ones, if any, through the palette.
        const std::int64_t coloured = std::clamp<std::int64_t>(black - (first + done), 0, n);
        const std::uint8_t* from = indices + done;
        for (std::int64_t i = 0; i < coloured; ++i)
            row[i] = palette[from[i]];
        std::fill(row + coloured, row + n, RgbPixel{0, 0, 0});
        encoder.PutRowPart(row, static_cast<std::size_t>(n));
    }
}

ConversionFailure RleRows::Stream(PnmEncoder& encoder, int& systemError) {
    band_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bandRows_ * partWidth_)]);
    row_.reset(new (std::nothrow) RgbPixel[static_cast<std::size_t>(kRowPixels)]);
    if (!band_ || !row_) {
        systemError = ENOMEM;
        return ConversionFailure::ReadError;
    }
    for (std::size_t b = entries_.size(); b-- > 0;) {
        const std::int32_t y0 = static_cast<std::int32_t>(b) * bandRows_;
        const std::int32_t rows = std::min(bandRows_, layout_.height - y0);
        for (std::int64_t first = 0; first < layout_.width; first += partWidth_) {
            const std::int64_t width = std::min(partWidth_, layout_.width - first);
            std::fill(band_.get(), band_.get() + rows * width, std::uint8_t{0});
            if (reached_[b]) {
                if (!StartSource(entries_[b].offset, systemError)) return ConversionFailure::ReadError;
                BandSink sink(band_.get(), y0, rows, first, width, width == layout_.width);
                Walk(*source_, layout_, entries_[b], sink);
                if (source_->ReadFailed()) {
                    systemError = source_->ReadError();
                    return ConversionFailure::ReadError;
                }
            }
            // A row in parts has a band of its own (one row), so its parts go out in turn.
            for (std::int32_t y = y0 + rows - 1; y >= y0; --y)
                EmitRow(y, first, width, band_.get() + (y - y0) * width, encoder);
        }
    }
    return ConversionFailure::None;
}
