// The first pass over a big RLE bitmap's codes, in parts side by side. Codes take 2 or more
// bytes, always an even number, so a walk that begins at any even offset as if a code began there
// soon stands where the true walk stands, and walks on as it does: once both have passed the same
// end of line (at x 0, on the same byte), they read every code after it alike. Each part's walk is
// a guess that records where it enters rows, counting its rows from where it began; the guesses
// are then joined, in order, at the ends of line they share (rle_rows.cpp), and wherever the joined
// guesses could differ from the true walk (a code cut short or beyond the row, the end of the
// codes, rows past the top, a guess that found no end of line in common), the true walk takes
// over from the last row it entered.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmap_layout.h"
#include "byte_source.h"

// Where a guess entered a row, or stopped trusting its own walk.
struct RleGuessEvent {
    static constexpr std::int32_t kLineEnd = -1;  // x: an end of line, which leaves the walk at x 0
    static constexpr std::int32_t kDoubt = -2;    // x: a code the true walk may end or cut at
    std::uint64_t offset = 0;                     // the byte after the code, within the data
    std::int32_t x = 0;                           // a delta's column, or one of the two above
    std::int32_t row = 0;                         // rows entered since the guess began
};

struct RleGuess {
    std::uint64_t from = 0;
    std::vector<RleGuessEvent> events;  // in the order of the codes
};

// Walks the codes from offset from (even) on, from source, until the walk has passed offset
// until and entered kRowsPast rows beyond it, or the data ends; knowsColumn: from is where the
// codes begin (x 0). Records at most a bounded number of events; a guess that reaches the bound
// ends with a doubt. False when the memory for the events could not be had.
inline constexpr int kRowsPast = 8;
bool GuessRleRows(ByteSource& source, const BitmapLayout& layout, std::uint64_t from, std::uint64_t until,
                  bool knowsColumn, RleGuess& guess);
