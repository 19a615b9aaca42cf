// What the walks through RLE codes share: the longest code, and the loop over the codes that
// make up nearly all of a picture.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest code: an absolute run of 255 indices, padded, after its two bytes.
inline constexpr std::size_t kLongestCode = 2 + 256;

// The codes that make up nearly all of a picture: runs and absolute runs that end within the row
// (at or before limit). Takes them one after another from p on, while p is at or before last
// (so that a whole code, and the longest, can be read from p on), handing each to
// put(x, count, code, literal), and stops at the first code of any other kind, or one that would
// reach past limit, for the careful walk to take. Returns where it stopped; x moves on with it.
// (Picking a code's count and length by masks rather than by its kind took longer: a run's next
// code is read without waiting for the length of this one.)
template <bool kFourBits, class Put>
inline const std::uint8_t* TakePlainCodes(const std::uint8_t* p, const std::uint8_t* last, std::int64_t& x,
                                          std::int64_t limit, Put&& put) {
    std::int64_t at = x;
    while (p <= last) {
        const unsigned count = p[0];
        const unsigned code = p[1];
        if (count > 0) {  // a run
            if (at + count > limit) break;
            put(at, count, p, false);
            at += count;
            p += 2;
            continue;
        }
        if (code < 3) break;  // an end of line or bitmap, or a delta
        if (at + code > limit) break;
        put(at, code, p, true);
        at += code;
        const unsigned bytes = kFourBits ? (code + 1) / 2 : code;
        p += 2 + ((bytes + 1) & ~1u);
    }
    x = at;
    return p;
}
