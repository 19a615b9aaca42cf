#include "rle_guesses.h"

#include <limits>
#include <new>

#include "rle_codes.h"
#include "stream_seams.h"

namespace {

// 512 KiB of events a guess at most: a guess through rows of a few pixels each stops there, and
// the true walk goes on from it.
constexpr std::size_t kMostEvents = 32 * 1024;

template <bool kFourBits>
void Guess(ByteSource& source, const BitmapLayout& layout, std::uint64_t until, bool knowsColumn,
           RleGuess& guess) {
    const std::int64_t width = layout.width;
    const std::int64_t unbounded = std::numeric_limits<std::int64_t>::max() / 2;
    std::vector<RleGuessEvent>& events = guess.events;
    // As the true walk does (rle_rows.cpp), through a window of the source's buffer.
    const std::uint8_t* p = source.Data();
    const std::uint8_t* end = p;
    auto bytesAhead = [&](std::size_t wanted) {
        if (static_cast<std::size_t>(end - p) < wanted) {
            source.Advance(static_cast<std::size_t>(p - source.Data()));
            const std::size_t got = source.Peek(kRleWindowBytes);
            p = source.Data();
            end = p + got;
        }
        return static_cast<std::size_t>(end - p);
    };
    auto offsetNow = [&] {
        return guess.from + source.Position() + static_cast<std::uint64_t>(p - source.Data());
    };
    std::int64_t x = 0;
    bool columnKnown = knowsColumn;  // x holds the true column, as far as the guess goes
    std::int32_t row = 0;
    int rowsPast = 0;
    // Records an event; false once the guess is to stop.
    auto record = [&](std::int32_t what) {
        if (events.size() + 1 >= kMostEvents) {
            events.push_back({offsetNow(), RleGuessEvent::kDoubt, row});
            return false;
        }
        events.push_back({offsetNow(), what, row});
        return true;
    };
    // A code that the true walk would end or cut at, were it here: the guess goes on, not
    // knowing the column until the next end of line.
    auto doubt = [&] {
        columnKnown = false;
        return record(RleGuessEvent::kDoubt);
    };
    for (;;) {
        if (bytesAhead(kLongestCode) >= kLongestCode) {
            p = TakePlainCodes<kFourBits>(p, end - kLongestCode, x, columnKnown ? width : unbounded,
                                          [](std::int64_t, unsigned, const std::uint8_t*, bool) {});
        }
        if (bytesAhead(2) < 2) {  // the data ends
            record(RleGuessEvent::kDoubt);
            break;
        }
        const unsigned count = p[0];
        const unsigned code = p[1];
        if (count > 0) {
            p += 2;
            if (columnKnown && x + count > width) {
                if (!doubt()) break;
            } else {
                x += count;
            }
            continue;
        }
        if (code == 0) {  // end of line
            p += 2;
            x = 0;
            columnKnown = true;
            ++row;
            if (!record(RleGuessEvent::kLineEnd)) break;
            if (offsetNow() > until && ++rowsPast >= kRowsPast) break;
        } else if (code == 1) {  // end of bitmap
            p += 2;
            if (!doubt()) break;
        } else if (code == 2) {  // delta
            if (bytesAhead(4) < 4) {
                record(RleGuessEvent::kDoubt);
                break;
            }
            const unsigned right = p[2], up = p[3];
            p += 4;
            if (columnKnown && x + right > width) {
                if (!doubt()) break;
                continue;
            }
            x += right;
            if (up > 0) {
                row += static_cast<std::int32_t>(up);
                if (!record(columnKnown ? static_cast<std::int32_t>(x) : RleGuessEvent::kDoubt)) break;
            }
        } else {  // an absolute run
            const std::size_t bytes = kFourBits ? (code + 1) / 2 : code;
            const std::size_t padded = 2 + (bytes + 1) / 2 * 2;
            if (bytesAhead(padded) < padded) {
                record(RleGuessEvent::kDoubt);
                break;
            }
            p += padded;
            if (columnKnown && x + code > width) {
                if (!doubt()) break;
            } else {
                x += code;
            }
        }
    }
    source.Advance(static_cast<std::size_t>(p - source.Data()));
}

}  // namespace

bool GuessRleRows(ByteSource& source, const BitmapLayout& layout, std::uint64_t from, std::uint64_t until,
                  bool knowsColumn, RleGuess& guess) {
    guess.from = from;
    try {
        guess.events.clear();
        guess.events.reserve(kMostEvents);
    } catch (const std::bad_alloc&) {
        return false;
    }
    source.Restart(from);
    if (layout.coding == PixelCoding::Rle4) {
        Guess<true>(source, layout, until, knowsColumn, guess);
    } else {
        Guess<false>(source, layout, until, knowsColumn, guess);
    }
    return true;
}
