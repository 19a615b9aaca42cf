// The sizes at which the conversion splits its work, streamed or into a whole picture, in one
// place for the engine and for the tests that build pictures just beyond them.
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
// Bytes of a row the whole-picture reader hands its decoder at a time: within the reading
// buffer, and a multiple of 24 so that every run starts on a pixel that begins a byte (a
// multiple of 8 pixels at any depth).
inline constexpr std::size_t kWholePictureRunBytes = 2688 * 24;
// The output's buffer: large writes let the system take the file in fewer, larger pieces: 512
// KiB writes the 6000 x 4000 P6 file in 43 ms, 64 KiB in 71.
inline constexpr std::size_t kOutputBufferBytes = 512 * 1024;
// The buffer an input is read forwards through (ByteSource), and the part of it an RLE walk
// looks at without going back to it: more than the longest code, 258 bytes.
inline constexpr std::size_t kReadBufferBytes = 64 * 1024;
// What its first read takes at most: more than a bitmap's headers, masks and palette.
inline constexpr std::size_t kFirstReadBytes = 4096;
inline constexpr std::size_t kRleWindowBytes = 16 * 1024;
// The pieces RLE codes from a stream are kept in.
inline constexpr std::size_t kKeptPieceBytes = 64 * 1024;
// The codes of an RLE file a thread of the first pass takes at least.
inline constexpr std::size_t kRleGuessBytes = 64 * 1024;
// The text of a piece of a picture that a helper thread converts, at most: the pieces of the text
// variants are cut shorter than those of the binary ones, so that every helper holds about as much.
inline constexpr std::size_t kPieceTextBytes = 1024 * 1024;
// The bytes of rows that a helper thread reads at once: a quarter of one read of this thread's,
// since eight helpers hold theirs at once.
inline constexpr std::size_t kPieceReadBytes = kStreamBlockBytes / 4;
#else
// The fuzzers' build: the same seams, where the small pictures they make can reach them.
inline constexpr std::size_t kStreamBlockBytes = 96;
inline constexpr std::size_t kRleBandBytes = 40;
inline constexpr std::size_t kStreamRowPixels = 16;
inline constexpr std::size_t kWholePictureRunBytes = 48;
// Under AddressSanitizer a buffer this big costs a fresh mapping each time; a small one is
// crossed by the small outputs too. The encoder's chunks of pixels are cut to what the smallest
// drained piece of it holds (pnm_encoder.cpp).
inline constexpr std::size_t kOutputBufferBytes = 4096;
inline constexpr std::size_t kReadBufferBytes = 1024;
inline constexpr std::size_t kFirstReadBytes = 64;
inline constexpr std::size_t kRleWindowBytes = 300;
inline constexpr std::size_t kKeptPieceBytes = 256;
inline constexpr std::size_t kRleGuessBytes = 64;
inline constexpr std::size_t kPieceTextBytes = 256;
inline constexpr std::size_t kPieceReadBytes = kStreamBlockBytes;
#endif
// The least of the output's buffer its writer thread is handed at a time: an output of a few
// buffers is handed over in pieces that grow from this to the buffer and shrink again towards its
// end (pnm_output.h).
inline constexpr std::size_t kLeastOutputDrainBytes = kOutputBufferBytes / 8;
static_assert(kRleWindowBytes >= 258 && kRleWindowBytes <= kReadBufferBytes);
static_assert(kWholePictureRunBytes <= kReadBufferBytes);
static_assert(kFirstReadBytes <= kReadBufferBytes);
static_assert(kStreamBlockBytes % 96 == 0 && kPieceReadBytes % 96 == 0,
              "8 pixels of every bit depth, 1 to 32");
static_assert(kWholePictureRunBytes % 24 == 0, "a run starts on a pixel that begins a byte");
static_assert(kRleBandBytes % 8 == 0 && kStreamRowPixels % 8 == 0,
              "a row's parts but its last are whole PBM bytes");
