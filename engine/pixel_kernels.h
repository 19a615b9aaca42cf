// The inner loops of a conversion that the processor's vector instructions speed up, each in as
// many versions as there are instruction sets to take, chosen once per run: every version gives
// the same bytes as the plain one, which a test and the fuzzers hold them to.
#pragma once

#include <cstddef>
#include <cstdint>

// The instruction sets a version may use, each including the ones before it.
enum class KernelLevel {
    Plain,  // no vector instructions: any processor
    Sse2,   // every x86-64 processor, and the 32-bit Windows program's least
    Ssse3,  // byte shuffles: 24- and 32-bit pixels taken apart 16 at a time
    Avx2,   // 32 at a time
};
inline constexpr KernelLevel kKernelLevels[] = {KernelLevel::Plain, KernelLevel::Sse2, KernelLevel::Ssse3,
                                                KernelLevel::Avx2};

// Where a pixel of a row stored as whole bytes keeps its channels: every stride bytes, red at byte
// red of the pixel and so on (24 bits: stride 3, blue first; 32 bits: stride 4, as the masks say).
struct ChannelBytes {
    unsigned stride;
    unsigned red, green, blue;
};

struct PixelKernels {
    // out[i] = the gray level (gray_levels.h) of pixel i, for count pixels.
    void (*graysOfBytes)(const std::uint8_t* bytes, std::size_t count, const ChannelBytes& where,
                         std::uint8_t* out);
    // out[3i], out[3i + 1], out[3i + 2] = red, green and blue of pixel i, for count pixels.
    void (*rgbOfBytes)(const std::uint8_t* bytes, std::size_t count, const ChannelBytes& where,
                       std::uint8_t* out);
    // Eight levels a byte, the first in the most significant bit: 1 for a level at or below
    // threshold (black), 0 above; the bits past the last of count levels 0. (count + 7) / 8 bytes.
    void (*packBlacks)(const std::uint8_t* levels, std::size_t count, std::uint8_t threshold,
                       std::uint8_t* out);
    // PBM bytes of 4-bit indices, two a byte (the first in the high half): bit k of out[j] is 1
    // where pixel 8j + k's index e has bit e of blacks set. bytes holds 4 bytes for each of the
    // count bytes written.
    void (*packIndexBlacks)(const std::uint8_t* bytes, std::size_t count, std::uint16_t blacks,
                            std::uint8_t* out);
};

// The versions this run takes: the best the processor has, or the one that the environment
// variable RASTREL_KERNELS names (plain, sse2, ssse3 or avx2; one the processor lacks gives the
// best it has below that, any other name the best), so that the tests and the fuzzers can run each.
const PixelKernels& Kernels();
KernelLevel ActiveKernelLevel();

// Whether this processor and this build have the level.
bool KernelLevelAvailable(KernelLevel level);
// Takes the level's versions from now on, for the tests that compare them: call it while no
// conversion runs. False, changing nothing, when the level is not available.
bool UseKernelLevel(KernelLevel level);
const char* KernelLevelName(KernelLevel level);
