// The sizes at which the streamed conversion splits its work, in one place for the engine and
// for the tests that build pictures just beyond them.
#pragma once

#include <cstddef>
#include <cstdint>

#ifndef RASTREL_SMALL_STREAM_BLOCKS
// One read of an uncompressed file's rows: large enough that the system takes the file in big
// pieces, small enough that the whole conversion stays within a few MiB. A multiple of 96, so
// that a row read in parts is cut every 8 pixels (where a pixel begins a byte, and a binary PBM
// byte ends) at every bit depth.
inline constexpr std::size_t kStreamBlockBytes = 96 * 5376;
// The buffer of indices an RLE band is decoded into: a few dozen rows of a wide picture, few
// enough that the encoder finds them still in the second-level cache (2 MiB took a tenth
// longer). Rows wider than this are decoded in parts of this many pixels.
inline constexpr std::size_t kRleBandBytes = 256 * 1024;
// The reused row of pixels handed to the encoder: a 6000-pixel row whole, wider ones in parts.
inline constexpr std::size_t kStreamRowPixels = 8192;
#else
// The fuzzers' build: the same seams, where the small pictures they make can reach them.
inline constexpr std::size_t kStreamBlockBytes = 96;
inline constexpr std::size_t kRleBandBytes = 40;
inline constexpr std::size_t kStreamRowPixels = 16;
#endif
static_assert(kStreamBlockBytes % 96 == 0, "8 pixels of every bit depth, 1 to 32");
static_assert(kRleBandBytes % 8 == 0 && kStreamRowPixels % 8 == 0,
              "a row's parts but its last are whole PBM bytes");
