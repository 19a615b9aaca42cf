// RLE8 and RLE4 codes, two bytes at a time: a count and an index (a run of that many pixels,
// in RLE4 two indices taking turns), or 0 and an escape: 0 ends the line, 1 the bitmap, 2 moves
// right and up by the next two bytes (a delta), 3 and more are that many indices as they are (an
// absolute run), padded to an even number of bytes.
#include "rle_rows.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

#include "kept_threads.h"
#include "parallel_pieces.h"
#include "rle_codes.h"
#include "rle_guesses.h"
#include "stream_seams.h"
#include "system_file.h"

namespace {

constexpr std::int64_t kBandBytes = static_cast<std::int64_t>(kRleBandBytes);
constexpr std::int64_t kRowPixels = static_cast<std::int64_t>(kStreamRowPixels);
constexpr std::size_t kWindowBytes = kRleWindowBytes;
// Walks the codes from source's position, which is start within the data, and tells sink what
// they set: Fill(y, x, count, first, second) for a run (first and second taking turns),
// Literal(y, x, count, bytes, fourBits) for an absolute run, both already cut to the row, and
// Enter(position) whenever the codes move to a later row. A sink whose kWatchesColumns is true
// is also told Cross(position, reach) before a code that takes the walk within its row from
// position to a column reach beyond the sink's Watch(). Enter or Cross returning false stops the
// walk. A sink whose kTakesPlainCodes is true takes the runs and absolute runs within a row
// itself, many at a time, wherever its TakesPlainCodes() says so: TakePlain<fourBits>(p, last,
// x, limit), as TakePlainCodes does; the walk takes every other code, and the codes near the end
// of the data.
template <class Sink>
RleEnd Walk(ByteSource& source, const BitmapLayout& layout, const RlePosition& start, Sink& sink) {
    const bool fourBits = layout.coding == PixelCoding::Rle4;
    const std::int64_t width = layout.width;
    const std::int32_t height = layout.height;
    const std::uint64_t base = start.offset - source.Position();  // wraps back in positionNow()
    std::int64_t x = start.x;
    std::int32_t y = start.y;
    // The codes are read from a window of the source's buffer through a pointer of the walk's
    // own, which stays in a register whatever the sink writes; the window moves on only when a
    // code may reach past it.
    const std::uint8_t* p = source.Data();
    const std::uint8_t* end = p;
    // Makes wanted bytes of codes readable from p on, where the data has them; returns how many are.
    auto bytesAhead = [&](std::size_t wanted) {
        if (static_cast<std::size_t>(end - p) < wanted) {
            source.Advance(static_cast<std::size_t>(p - source.Data()));
            const std::size_t got = source.Peek(kWindowBytes);
            p = source.Data();
            end = p + got;
        }
        return static_cast<std::size_t>(end - p);
    };
    auto positionNow = [&] {
        return RlePosition{base + source.Position() + static_cast<std::uint64_t>(p - source.Data()), x, y};
    };
    auto endWalk = [&](bool cut, bool stopped = false) {
        const RleEnd end{cut, stopped, positionNow()};
        source.Advance(static_cast<std::size_t>(p - source.Data()));
        return end;
    };
    std::int64_t watch = 0;  // the column past which the sink wants to hear of a code first
    auto enterRow = [&] {
        const bool goOn = sink.Enter(positionNow());
        if constexpr (Sink::kWatchesColumns) watch = sink.Watch();
        return goOn;
    };
    auto crossTo = [&](std::int64_t reach) {
        if constexpr (Sink::kWatchesColumns) {
            if (reach > watch) {
                const bool goOn = sink.Cross(positionNow(), reach);
                watch = sink.Watch();
                return goOn;
            }
        }
        return true;
    };
    if (y >= height) return endWalk(false);
    if (!enterRow()) return endWalk(false, true);
    for (;;) {
        if constexpr (Sink::kTakesPlainCodes) {
            if (sink.TakesPlainCodes() && bytesAhead(kLongestCode) >= kLongestCode) {
                std::int64_t limit = width;
                if constexpr (Sink::kWatchesColumns) limit = std::min(limit, watch);
                const std::uint8_t* last = end - kLongestCode;
                p = fourBits ? sink.template TakePlain<true>(p, last, x, limit)
                             : sink.template TakePlain<false>(p, last, x, limit);
            }
        }
        if (bytesAhead(2) < 2) return endWalk(true);
        const unsigned count = p[0];
        const unsigned code = p[1];
        if (count > 0) {
            const std::int64_t set = std::min<std::int64_t>(count, width - x);
            if (!crossTo(x + set)) return endWalk(false, true);
            p += 2;
            sink.Fill(y, x, set, fourBits ? code >> 4 : code, fourBits ? code & 15 : code);
            x += set;
            if (set < count) return endWalk(true);
            continue;
        }
        if (code == 0) {  // end of line
            p += 2;
            x = 0;
            if (++y >= height) return endWalk(false);
            if (!enterRow()) return endWalk(false, true);
        } else if (code == 1) {  // end of bitmap
            p += 2;
            return endWalk(false);
        } else if (code == 2) {  // delta
            if (bytesAhead(4) < 4) return endWalk(true);
            const std::int64_t toX = x + p[2];
            const std::int64_t toY = static_cast<std::int64_t>(y) + p[3];
            // The last places a delta may reach are the row's end and the start of the row above
            // the top, where an end of line from the top row lands too.
            if (toX > width || toY > height || (toY == height && toX > 0)) return endWalk(true);
            if (toY == y && !crossTo(toX)) return endWalk(false, true);
            p += 4;
            const bool up = toY > y;
            x = toX;
            y = static_cast<std::int32_t>(toY);
            if (y == height) return endWalk(false);
            if (up && !enterRow()) return endWalk(false, true);
        } else {  // an absolute run of code indices
            const std::size_t bytes = fourBits ? (code + 1) / 2 : code;
            const std::size_t padded = 2 + (bytes + 1) / 2 * 2;
            const std::size_t got = std::min(bytesAhead(padded), padded);
            const std::int64_t there =
                static_cast<std::int64_t>(got < 2 + bytes ? got - 2 : bytes) * (fourBits ? 2 : 1);
            const std::int64_t set = std::min<std::int64_t>({there, code, width - x});
            if (!crossTo(x + set)) return endWalk(false, true);
            sink.Literal(y, x, set, p + 2, fourBits);
            x += set;
            p += got;
            if (got < padded || set < code) return endWalk(true);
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

// The two indices of each byte of RLE4 indices, as the two bytes they are set as.
constexpr auto kIndexPairs = [] {
    std::array<std::uint16_t, 256> pairs{};
    for (unsigned byte = 0; byte < 256; ++byte)
        pairs[byte] = static_cast<std::uint16_t>((byte >> 4) | (byte & 15) << 8);
    return pairs;
}();

// Index i of an absolute run.
std::uint8_t LiteralIndex(const std::uint8_t* bytes, std::int64_t i, bool fourBits) {
    if (!fourBits) return bytes[i];
    const std::uint8_t pair = bytes[i / 2];
    return i % 2 == 0 ? pair >> 4 : pair & 15;
}

// Sets the pixels of a whole picture, top row first.
class PictureSink {
public:
    static constexpr bool kWatchesColumns = false;
    static constexpr bool kTakesPlainCodes = false;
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

// How the picture is cut into pieces: bands of whole rows, bottom band first, or, for rows wider
// than a band holds, one row a band in parts from left to right.
struct Pieces {
    std::int32_t bandRows;
    std::int64_t partWidth;
    std::int64_t parts;  // a row's parts: 1 for bands of whole rows

    std::size_t Of(std::int32_t y, std::int64_t x) const {
        return static_cast<std::size_t>(y / bandRows) * static_cast<std::size_t>(parts) +
               static_cast<std::size_t>(std::min(x / partWidth, parts - 1));
    }
};

// Records where the codes enter each piece; sets no pixel. The entry of a piece is where the walk
// stands before the first code that reaches into it (or past it, where a delta passes over it).
class IndexSink {
public:
    // (JoiningSink hides Enter: the walks are templates on the sink, not calls through a base.)
    static constexpr bool kWatchesColumns = true;
    static constexpr bool kTakesPlainCodes = true;
    IndexSink(const Pieces& pieces, std::vector<RlePosition>& entries) : pieces_(pieces), entries_(entries) {}
    bool Enter(const RlePosition& at) {
        RecordThrough(pieces_.Of(at.y, at.x), at);
        return true;
    }
    bool Cross(const RlePosition& at, std::int64_t reach) {
        RecordThrough(pieces_.Of(at.y, reach - 1), at);
        return true;
    }
    // Where the next piece not entered yet begins, when it is a part of the walk's row.
    std::int64_t Watch() const {
        const std::size_t next = entries_.size();
        const std::size_t parts = static_cast<std::size_t>(pieces_.parts);
        if (parts == 1 || next / parts != row_) return std::numeric_limits<std::int64_t>::max();
        return static_cast<std::int64_t>(next % parts) * pieces_.partWidth;
    }
    void Fill(std::int32_t, std::int64_t, std::int64_t, unsigned, unsigned) {}
    void Literal(std::int32_t, std::int64_t, std::int64_t, const std::uint8_t*, bool) {}
    // Codes within a piece only move the walk on.
    bool TakesPlainCodes() const { return true; }
    template <bool kFourBits>
    const std::uint8_t* TakePlain(const std::uint8_t* p, const std::uint8_t* last, std::int64_t& x,
                                  std::int64_t limit) {
        return TakePlainCodes<kFourBits>(p, last, x, limit,
                                         [](std::int64_t, unsigned, const std::uint8_t*, bool) {});
    }

private:
    void RecordThrough(std::size_t piece, const RlePosition& at) {
        row_ = static_cast<std::size_t>(at.y);
        while (entries_.size() <= piece)
            entries_.push_back(at);
    }

    const Pieces& pieces_;
    std::vector<RlePosition>& entries_;
    std::size_t row_ = 0;  // where rows come in parts, the walk's row
};

// The true walk while it takes over from joined guesses: it stops where it enters a row at an
// end of line that a later guess passed too, from where that guess's events are the true walk's.
class JoiningSink : public IndexSink {
public:
    JoiningSink(const Pieces& pieces, std::vector<RlePosition>& entries, const std::vector<RleGuess>& guesses)
        : IndexSink(pieces, entries), guesses_(guesses) {}
    // The guess whose events the walk follows or last followed; only later ones can join.
    void Follow(std::size_t guess) { following_ = guess; }
    bool Enter(const RlePosition& at) {
        IndexSink::Enter(at);
        return at.x != 0 || !FindLaterGuess(at.offset);
    }
    std::size_t joinedGuess = 0, joinedEvent = 0;  // where the last join was found

private:
    bool FindLaterGuess(std::uint64_t offset) {
        for (std::size_t g = following_ + 1; g < guesses_.size() && guesses_[g].from <= offset; ++g) {
            const std::vector<RleGuessEvent>& events = guesses_[g].events;
            const auto e =
                std::lower_bound(events.begin(), events.end(), offset,
                                 [](const RleGuessEvent& a, std::uint64_t b) { return a.offset < b; });
            if (e != events.end() && e->offset == offset && e->x == RleGuessEvent::kLineEnd) {
                joinedGuess = g;
                joinedEvent = static_cast<std::size_t>(e - events.begin());
                return true;
            }
        }
        return false;
    }

    const std::vector<RleGuess>& guesses_;
    std::size_t following_ = 0;
};

// Sets the indices of one band of whole rows: rows from y0 on, rows of them, width pixels each.
class BandSink {
public:
    static constexpr bool kWatchesColumns = false;
    static constexpr bool kTakesPlainCodes = true;
    // What a band's buffer holds after its last row: the bytes a plain code may set past its end.
    static constexpr std::size_t kSlackBytes = 32;
    BandSink(std::uint8_t* band, std::int32_t y0, std::int32_t rows, std::int64_t width)
        : band_(band), y0_(y0), y1_(y0 + rows), width_(width) {}
    // The walk enters every row it sets pixels in through here, so the row is looked up once.
    bool Enter(const RlePosition& at) {
        inBand_ = at.y >= y0_ && at.y < y1_;
        if (inBand_) row_ = band_ + (at.y - y0_) * width_;
        return at.y < y1_;
    }
    void Fill(std::int32_t, std::int64_t x, std::int64_t count, unsigned first, unsigned second) {
        if (!inBand_ || count == 0) return;
        std::uint8_t* out = row_ + x;
        if (first == second) {
            SetBytes(out, static_cast<std::uint8_t>(first), static_cast<std::size_t>(count));
            return;
        }
        for (std::int64_t i = 0; i < count; ++i)
            out[i] = static_cast<std::uint8_t>((i & 1) == 0 ? first : second);
    }
    void Literal(std::int32_t, std::int64_t x, std::int64_t count, const std::uint8_t* bytes, bool fourBits) {
        if (!inBand_ || count == 0) return;
        std::uint8_t* out = row_ + x;
        if (!fourBits) {
            CopyBytes(out, bytes, static_cast<std::size_t>(count));
            return;
        }
        for (std::int64_t i = 0; i < count; ++i)
            out[i] = LiteralIndex(bytes, i, true);
    }
    // The plain codes of a row the band holds. Each sets whole words, 32 bytes or more, from its
    // first pixel on, past its last where it is shorter: fewer branches than cutting every code
    // to its length. The codes after it set those pixels again, and the bytes past where the
    // walk stops are set back to 0, which every pixel not set yet holds: the buffer's
    // kSlackBytes after the band's last row take what goes past that.
    bool TakesPlainCodes() const { return inBand_; }
    template <bool kFourBits>
    const std::uint8_t* TakePlain(const std::uint8_t* p, const std::uint8_t* last, std::int64_t& x,
                                  std::int64_t limit) {
        std::uint8_t* const row = row_;
        p = TakePlainCodes<kFourBits>(
            p, last, x, limit,
            [row](std::int64_t at, unsigned count, const std::uint8_t* code, bool literal) {
                PutPlain<kFourBits>(row + at, count, code, literal);
            });
        std::memset(row_ + x, 0, kSlackBytes);
        return p;
    }

private:
    // The bytes a run sets, eight at a time: its index, or in RLE4 its two taking turns.
    template <bool kFourBits>
    static std::uint64_t RunWord(unsigned code) {
        if (!kFourBits) return 0x0101010101010101ull * code;
        return 0x0001000100010001ull * ((code >> 4) | (code & 15) << 8);
    }
    // One plain code, a chunk of 32 bytes (in RLE4's absolute runs 16) at a time, each word
    // stored straight to the band: words gathered on the stack first and then copied wait for
    // the stores to reach the load.
    template <bool kFourBits>
    static void PutPlain(std::uint8_t* out, unsigned count, const std::uint8_t* code, bool literal) {
        if (!literal) {
            const std::uint64_t word = RunWord<kFourBits>(code[1]);
            for (unsigned i = 0; i < count; i += 32)
                for (unsigned w = 0; w < 32; w += 8)
                    std::memcpy(out + i + w, &word, sizeof word);
        } else if constexpr (!kFourBits) {
            for (unsigned i = 0; i < count; i += 32)
                std::memcpy(out + i, code + 2 + i, 32);
        } else {
            for (unsigned i = 0; i < count; i += 16) {
                for (unsigned w = 0; w < 2; ++w) {
                    const std::uint8_t* from = code + 2 + i / 2 + 4 * w;
                    const std::uint64_t word =
                        std::uint64_t{kIndexPairs[from[0]]} | std::uint64_t{kIndexPairs[from[1]]} << 16 |
                        std::uint64_t{kIndexPairs[from[2]]} << 32 | std::uint64_t{kIndexPairs[from[3]]} << 48;
                    std::memcpy(out + i + 8 * w, &word, sizeof word);
                }
            }
        }
    }

    std::uint8_t* band_;
    std::int32_t y0_, y1_;
    std::int64_t width_;
    bool inBand_ = false;
    std::uint8_t* row_ = nullptr;
};

// Sets the indices of one part of a row too wide for a band: pixels first to first + width of
// row y. The walk stops once it stands at the part's end, so each code is walked once a part.
class PartSink {
public:
    static constexpr bool kWatchesColumns = true;
    static constexpr bool kTakesPlainCodes = false;
    PartSink(std::uint8_t* part, std::int32_t y, std::int64_t first, std::int64_t width)
        : part_(part), y_(y), first_(first), end_(first + width) {}
    bool Enter(const RlePosition& at) { return at.y == y_ && at.x < end_; }
    bool Cross(const RlePosition& at, std::int64_t) { return at.x < end_; }
    std::int64_t Watch() const { return end_; }
    void Fill(std::int32_t, std::int64_t x, std::int64_t count, unsigned first, unsigned second) {
        std::int64_t from, to;
        if (!Clip(x, count, from, to)) return;
        std::uint8_t* out = part_ + (x + from - first_);
        if (first == second) {
            SetBytes(out, static_cast<std::uint8_t>(first), static_cast<std::size_t>(to - from));
            return;
        }
        for (std::int64_t i = from; i < to; ++i)
            out[i - from] = static_cast<std::uint8_t>((i & 1) == 0 ? first : second);
    }
    void Literal(std::int32_t, std::int64_t x, std::int64_t count, const std::uint8_t* bytes, bool fourBits) {
        std::int64_t from, to;
        if (!Clip(x, count, from, to)) return;
        std::uint8_t* out = part_ + (x + from - first_);
        if (!fourBits) {
            CopyBytes(out, bytes + from, static_cast<std::size_t>(to - from));
            return;
        }
        for (std::int64_t i = from; i < to; ++i)
            out[i - from] = LiteralIndex(bytes, i, true);
    }

private:
    // The pixels i of a run from x on, from <= i < to, that lie in the part; the walk has cut
    // the run to the row already.
    bool Clip(std::int64_t x, std::int64_t count, std::int64_t& from, std::int64_t& to) const {
        from = std::max<std::int64_t>(0, first_ - x);
        to = std::min<std::int64_t>(count, end_ - x);
        return from < to;
    }

    std::uint8_t* part_;
    std::int32_t y_;
    std::int64_t first_, end_;
};

// The first pixel of row y that stays black because the codes were cut before it; the width when
// the codes reached every pixel of the row.
std::int64_t FirstBlackPixel(const BitmapLayout& layout, const RleEnd& end, std::int32_t y) {
    if (!end.cut || y < end.at.y) return layout.width;
    return y == end.at.y ? end.at.x : 0;
}

bool SameEnd(const RleEnd& a, const RleEnd& b) {
    return a.cut == b.cut && a.at.offset == b.at.offset && a.at.x == b.at.x && a.at.y == b.at.y;
}

Pieces PiecesOf(const BitmapLayout& layout, std::size_t mostBandPixels) {
    Pieces pieces;
    pieces.partWidth = std::min<std::int64_t>(layout.width, kBandBytes);
    pieces.parts = (layout.width + pieces.partWidth - 1) / pieces.partWidth;
    const std::int64_t bandPixels =
        std::min<std::int64_t>(kBandBytes, static_cast<std::int64_t>(mostBandPixels));
    pieces.bandRows = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(bandPixels / pieces.partWidth, 1, std::max(layout.height, 1)));
    return pieces;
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
        const std::int64_t black = FirstBlackPixel(layout, end, y);
        RgbPixel* row =
            pixels + static_cast<std::size_t>(layout.height - 1 - y) * static_cast<std::size_t>(layout.width);
        std::fill(row + black, row + layout.width, RgbPixel{0, 0, 0});
    }
    return RleRowsSupplied(layout, end);
}

RleRows::RleRows(std::FILE* file, std::uint64_t start, std::uint64_t fileBytes, const BitmapLayout& layout)
    : file_(file),
      start_(start),
      codeBytes_(fileBytes > layout.pixelOffset ? fileBytes - layout.pixelOffset : 0),
      layout_(layout) {
    shared_.file = file;
    shared_.start = start + layout.pixelOffset;
    shared_.atOffsets = ReadsAtOffsets(file);
}

RleRows::RleRows(ByteSource& stream, const BitmapLayout& layout) : stream_(&stream), layout_(layout) {}

RleRows::~RleRows() = default;

bool RleRows::Prepare(Reader& reader, bool shared) {
    reader.helps = shared;
    if (stream_) {
        reader.source.reset(new (std::nothrow) ByteSource(kept_, 0));
    } else if (shared) {
        reader.source.reset(new (std::nothrow) ByteSource(shared_, 0));
    } else {
        reader.source.reset(new (std::nothrow) ByteSource(file_));
    }
    // The first read of the second pass reads the codes again rather than trust what the first
    // pass left in a buffer: a file that changed in between is found out.
    reader.sourceStart = std::numeric_limits<std::uint64_t>::max();
    reader.band.reset(new (
        std::nothrow) std::uint8_t[static_cast<std::size_t>(bandRows_ * partWidth_) + BandSink::kSlackBytes]);
    reader.row.reset(new (std::nothrow) RgbPixel[static_cast<std::size_t>(kRowPixels)]);
    return reader.source && reader.band && reader.row;
}

bool RleRows::StartSource(Reader& reader, std::uint64_t offset, int& systemError) {
    ByteSource& source = *reader.source;
    if (offset >= reader.sourceStart && source.MoveTo(offset - reader.sourceStart)) return true;
    // The pieces go from the top down, so the next one's codes come before these: read from a
    // little before, and a run of small pieces finds its codes in the buffer without a read. A
    // helper's next piece is further down.
    const std::uint64_t kBehind = reader.helps ? 0 : ByteSource::kCapacity - kWindowBytes;
    reader.sourceStart = offset > kBehind ? offset - kBehind : 0;
    source.Restart(reader.sourceStart);
    if (!stream_ && !source.ReadsAtOffsets()) {
        errno = 0;
        if (!SeekTo(file_, start_ + layout_.pixelOffset + reader.sourceStart)) {
            systemError = errno;
            return false;
        }
    }
    source.Skip(offset - reader.sourceStart);  // a read error shows when the walk is over
    return true;
}

ConversionFailure RleRows::Index(std::size_t mostBandPixels, int& systemError) {
    const Pieces pieces = PiecesOf(layout_, mostBandPixels);
    bandRows_ = pieces.bandRows;
    partWidth_ = pieces.partWidth;
    parts_ = pieces.parts;
    // Rows in parts are watched column by column; a guess knows only where rows begin.
    const unsigned helpers =
        !stream_ && parts_ == 1 ? PieceHelpers(static_cast<std::size_t>(codeBytes_ / kRleGuessBytes)) : 0;
    if (helpers > 0) {
        bool done = false;
        const ConversionFailure failure = IndexSideBySide(helpers, systemError, done);
        if (done) return failure;
        entries_.clear();
    }
    std::unique_ptr<ByteSource> own;
    ByteSource* source = stream_;
    if (stream_) {
        stream_->StartKeeping(kept_);
    } else {
        own.reset(new (std::nothrow) ByteSource(file_));
        if (!own) return ConversionFailure::OutOfMemory;
        errno = 0;
        if (!SeekTo(file_, start_ + layout_.pixelOffset)) {
            systemError = errno;
            return ConversionFailure::ReadError;
        }
        source = own.get();
    }
    IndexSink sink(pieces, entries_);
    try {
        end_ = Walk(*source, layout_, RlePosition{}, sink);
    } catch (const std::bad_alloc&) {
        if (stream_) stream_->StopKeeping();
        return ConversionFailure::OutOfMemory;
    }
    if (stream_ && !stream_->StopKeeping()) return ConversionFailure::OutOfMemory;
    if (source->ReadFailed()) {
        systemError = source->ReadError();
        return ConversionFailure::ReadError;
    }
    return ConversionFailure::None;
}

ConversionFailure RleRows::IndexSideBySide(unsigned helpers, int& systemError, bool& done) {
    const std::size_t count = helpers + 1;
    std::vector<RleGuess> guesses(count);
    std::vector<char> made(count, 0);
    // Guess g walks from the start of its part of the codes into the next part.
    auto guess = [&](std::size_t g) {
        const std::uint64_t from = codeBytes_ * g / count / 2 * 2;
        const std::uint64_t until = codeBytes_ * (g + 1) / count;
        std::unique_ptr<ByteSource> source(new (std::nothrow) ByteSource(shared_, 0));
        made[g] = source && GuessRleRows(*source, layout_, from, until, g == 0, guesses[g]);
    };
    std::vector<KeptThread> threads;
    try {
        for (std::size_t g = 1; g < count; ++g)
            threads.emplace_back([&guess, g] { guess(g); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    guess(0);
    for (KeptThread& t : threads)
        t.join();
    done =
        threads.size() == count - 1 && std::all_of(made.begin(), made.end(), [](char m) { return m != 0; });
    if (!done) return ConversionFailure::None;
    return JoinGuesses(guesses, systemError);
}

ConversionFailure RleRows::JoinGuesses(const std::vector<RleGuess>& guesses, int& systemError) {
    const Pieces pieces{bandRows_, partWidth_, parts_};
    JoiningSink sink(pieces, entries_, guesses);
    std::unique_ptr<ByteSource> source(new (std::nothrow) ByteSource(shared_, 0));
    if (!source) return ConversionFailure::OutOfMemory;
    RlePosition last{};  // the last row entered, and where the true walk would take over
    sink.Enter(last);
    std::size_t g = 0, next = 0;  // the guess followed, and its next event
    std::int64_t shift = 0;       // its rows from where it began to the picture's rows
    // Takes the join the sink found at position at.
    auto join = [&](const RlePosition& at) {
        g = sink.joinedGuess;
        next = sink.joinedEvent + 1;
        shift = at.y - guesses[g].events[sink.joinedEvent].row;
        last = at;
    };
    for (;;) {
        sink.Follow(g);
        const std::vector<RleGuessEvent>& events = guesses[g].events;
        bool joined = false;
        for (; next < events.size(); ++next) {
            const RleGuessEvent& e = events[next];
            const std::int64_t y = e.row + shift;
            // Where the true walk may end or be cut, it takes over.
            if (e.x == RleGuessEvent::kDoubt || y >= layout_.height) break;
            const RlePosition at{e.offset, e.x == RleGuessEvent::kLineEnd ? 0 : e.x,
                                 static_cast<std::int32_t>(y)};
            if (!sink.Enter(at)) {
                join(at);
                joined = true;
                break;
            }
            last = at;
        }
        if (joined) continue;
        source->Restart(last.offset);
        const RleEnd end = Walk(*source, layout_, last, sink);
        if (source->ReadFailed()) {
            systemError = source->ReadError();
            return ConversionFailure::ReadError;
        }
        if (!end.stopped) {
            end_ = end;
            return ConversionFailure::None;
        }
        join(end.at);
    }
}

template <class Sink>
ConversionFailure RleRows::WalkPiece(Reader& reader, std::size_t piece, Sink& sink, int& systemError) {
    if (!StartSource(reader, entries_[piece].offset, systemError)) return ConversionFailure::ReadError;
    ByteSource& source = *reader.source;
    const RleEnd end = Walk(source, layout_, entries_[piece], sink);
    if (source.ReadFailed()) {
        systemError = source.ReadError();
        return ConversionFailure::ReadError;
    }
    // Walked again, the same codes end where the first pass saw them end, unless the piece had
    // all it wanted first: codes that end elsewhere were changed, or cut, since.
    if (!end.stopped && !SameEnd(end, end_)) {
        systemError = 0;
        return ConversionFailure::ReadError;
    }
    return ConversionFailure::None;
}

void RleRows::EmitRow(Reader& reader, std::int32_t y, std::int64_t first, std::int64_t count,
                      const std::uint8_t* indices, PnmEncoder& encoder) {
    const std::int64_t black = FirstBlackPixel(layout_, end_, y);
    if (black >= first + count) {  // every pixel through the palette, as indices
        encoder.PutIndexedRowPart(indices, static_cast<std::size_t>(count));
        return;
    }
    const RgbPixel* palette = layout_.palette.entries;
    RgbPixel* row = reader.row.get();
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

std::size_t RleRows::Bands() const {
    return static_cast<std::size_t>((layout_.height + bandRows_ - 1) / bandRows_);
}

ConversionFailure RleRows::ConvertBand(Reader& reader, std::size_t b, PnmEncoder& encoder, int& systemError) {
    std::uint8_t* band = reader.band.get();
    const std::int32_t y0 = static_cast<std::int32_t>(b) * bandRows_;
    const std::int32_t rows = std::min(bandRows_, layout_.height - y0);
    for (std::int64_t part = 0; part < parts_; ++part) {
        const std::int64_t first = part * partWidth_;
        const std::int64_t width = std::min(partWidth_, layout_.width - first);
        std::fill(band, band + rows * width, std::uint8_t{0});
        const std::size_t piece = b * static_cast<std::size_t>(parts_) + static_cast<std::size_t>(part);
        if (piece < entries_.size()) {  // pieces the codes never reach keep colour 0
            ConversionFailure failure;
            if (parts_ == 1) {
                BandSink sink(band, y0, rows, width);
                failure = WalkPiece(reader, piece, sink, systemError);
            } else {
                PartSink sink(band, y0, first, width);
                failure = WalkPiece(reader, piece, sink, systemError);
            }
            if (failure != ConversionFailure::None) return failure;
        }
        // A row in parts has a band of its own (one row), so its parts go out in turn.
        for (std::int32_t y = y0 + rows - 1; y >= y0; --y)
            EmitRow(reader, y, first, width, band + (y - y0) * width, encoder);
    }
    return ConversionFailure::None;
}

// A helper's decoding of bands: piece j of the output is band j from the top.
class RleRows::BandConverter : public PieceConverter {
public:
    explicit BandConverter(RleRows& rows) : rows_(rows) {}
    bool Prepare() { return rows_.Prepare(reader_, true); }
    ConversionFailure Convert(std::size_t piece, PnmEncoder& encoder, int& systemError) override {
        return rows_.ConvertBand(reader_, rows_.Bands() - 1 - piece, encoder, systemError);
    }

private:
    RleRows& rows_;
    Reader reader_;
};

ConversionFailure RleRows::Stream(PnmEncoder& encoder, int& systemError) {
    const std::size_t bands = Bands();
    const unsigned helpers = parts_ == 1 ? PieceHelpers(bands) : 0;
    if (helpers > 0) {
        PieceRun run;
        run.pieces = bands;
        run.firstPixel = [this, bands](std::size_t piece) {
            // The rows above band b are the rows from the top of its top row on.
            const std::size_t b = bands - 1 - piece;
            const std::int64_t above =
                layout_.height -
                std::min<std::int64_t>(layout_.height, (static_cast<std::int64_t>(b) + 1) * bandRows_);
            return static_cast<std::uint64_t>(above) * static_cast<std::uint64_t>(layout_.width);
        };
        run.makeConverter = [this]() -> std::unique_ptr<PieceConverter> {
            auto converter = std::make_unique<BandConverter>(*this);
            if (!converter->Prepare()) return nullptr;
            return converter;
        };
        bool started = false;
        const ConversionFailure failure =
            ConvertPiecesSideBySide(run, helpers, encoder, systemError, started);
        if (started) return failure;
    }
    if (!Prepare(reader_, false)) return ConversionFailure::OutOfMemory;
    for (std::size_t b = bands; b-- > 0;) {
        const ConversionFailure failure = ConvertBand(reader_, b, encoder, systemError);
        if (failure != ConversionFailure::None) return failure;
    }
    return ConversionFailure::None;
}
