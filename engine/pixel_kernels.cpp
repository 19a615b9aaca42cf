#include "pixel_kernels.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "rastrel/gray_levels.h"

#if defined(__x86_64__) || defined(__i386__)
#define RASTREL_X86_KERNELS 1
#include <immintrin.h>
#endif

namespace {

// The gray rule on 16-bit lanes: the weighted sum is at most 255 x 200 = 51,000, which fits, and
// its quotient by 200 is (sum / 8) x 5243 / 2^17 exactly for every sum up to that (checked
// below), a multiplication where the lanes have no division.
constexpr unsigned kQuotientFactor = 5243;
constexpr int kQuotientShift = 1;  // beyond the 16 bits the high half of the product drops
constexpr bool QuotientIsExact() {
    for (unsigned sum = 0; sum <= 255u * kGrayDivisor; ++sum) {
        if ((((sum >> 3) * kQuotientFactor) >> (16 + kQuotientShift)) != sum / kGrayDivisor) return false;
    }
    return true;
}
static_assert(kGrayDivisor == 200 && QuotientIsExact(), "the lanes' quotient must be the gray rule's");
static_assert(255 * kGrayDivisor < 65536, "a weighted sum must fit a 16-bit lane");

std::uint8_t GrayOf(unsigned red, unsigned green, unsigned blue) {
    const unsigned sum = static_cast<unsigned>(kGrayRedWeight) * red +
                         static_cast<unsigned>(kGrayGreenWeight) * green +
                         static_cast<unsigned>(kGrayBlueWeight) * blue;
    return static_cast<std::uint8_t>(sum / static_cast<unsigned>(kGrayDivisor));
}

void PlainGraysOfBytes(const std::uint8_t* bytes, std::size_t count, const ChannelBytes& where,
                       std::uint8_t* out) {
    for (std::size_t i = 0; i < count; ++i, bytes += where.stride)
        out[i] = GrayOf(bytes[where.red], bytes[where.green], bytes[where.blue]);
}

void PlainRgbOfBytes(const std::uint8_t* bytes, std::size_t count, const ChannelBytes& where,
                     std::uint8_t* out) {
    for (std::size_t i = 0; i < count; ++i, bytes += where.stride, out += 3) {
        out[0] = bytes[where.red];
        out[1] = bytes[where.green];
        out[2] = bytes[where.blue];
    }
}

void PlainPackBlacks(const std::uint8_t* levels, std::size_t count, std::uint8_t threshold,
                     std::uint8_t* out) {
    const std::size_t whole = count / 8;
    for (std::size_t j = 0; j < whole; ++j, levels += 8) {
        unsigned byte = 0;
        for (std::size_t k = 0; k < 8; ++k)
            byte = byte << 1 | (levels[k] <= threshold ? 1u : 0u);
        out[j] = static_cast<std::uint8_t>(byte);
    }
    const std::size_t rest = count % 8;
    if (rest > 0) {
        unsigned byte = 0;
        for (std::size_t k = 0; k < rest; ++k)
            byte = byte << 1 | (levels[k] <= threshold ? 1u : 0u);
        out[whole] = static_cast<std::uint8_t>(byte << (8 - rest));
    }
}

void PlainPackIndexBlacks(const std::uint8_t* bytes, std::size_t count, std::uint16_t blacks,
                          std::uint8_t* out) {
    for (std::size_t j = 0; j < count; ++j, bytes += 4) {
        unsigned byte = 0;
        for (std::size_t k = 0; k < 4; ++k)
            byte = byte << 2 | (blacks >> (bytes[k] >> 4) & 1u) << 1 | (blacks >> (bytes[k] & 15) & 1u);
        out[j] = static_cast<std::uint8_t>(byte);
    }
}

constexpr PixelKernels kPlain{PlainGraysOfBytes, PlainRgbOfBytes, PlainPackBlacks, PlainPackIndexBlacks};

#ifdef RASTREL_X86_KERNELS
// A Windows thread's stack is aligned to 4 bytes only, and a vector spilled to it needs 16.
#if defined(__i386__)
#define RASTREL_ALIGNED_STACK __attribute__((force_align_arg_pointer))
#else
#define RASTREL_ALIGNED_STACK
#endif
#define RASTREL_SSE2 __attribute__((target("sse2"))) RASTREL_ALIGNED_STACK
#define RASTREL_SSSE3 __attribute__((target("ssse3"))) RASTREL_ALIGNED_STACK
#define RASTREL_AVX2 __attribute__((target("avx2"))) RASTREL_ALIGNED_STACK

// Bit k of a byte moved to bit 7 - k: a byte mask has the first pixel lowest, a PBM byte highest.
constexpr std::array<std::uint8_t, 256> MakeReversed() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned r = 0;
        for (unsigned k = 0; k < 8; ++k)
            r |= (b >> k & 1) << (7 - k);
        table[b] = static_cast<std::uint8_t>(r);
    }
    return table;
}
constexpr std::array<std::uint8_t, 256> kReversed = MakeReversed();

RASTREL_SSE2 void Sse2PackBlacks(const std::uint8_t* levels, std::size_t count, std::uint8_t threshold,
                                 std::uint8_t* out) {
    const __m128i limit = _mm_set1_epi8(static_cast<char>(threshold));
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16, out += 2) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i));
        // At or below the threshold exactly when the smaller of the two is the level.
        const unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, limit), v)));
        out[0] = kReversed[mask & 255];
        out[1] = kReversed[mask >> 8];
    }
    PlainPackBlacks(levels + i, count - i, threshold, out);
}

// Reverses the bytes of each 8 in a lane, so that the top bits gathered from them come in the
// order of a PBM byte, its first pixel the highest bit.
RASTREL_AVX2 inline __m256i Avx2EightsReversed(__m256i v) {
    const __m256i order = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4,
                                           3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    return _mm256_shuffle_epi8(v, order);
}

// The top bits of 32 bytes in the order of four PBM bytes, stored.
RASTREL_AVX2 inline void Avx2PutTopBits(__m256i v, std::uint8_t* out) {
    const auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(Avx2EightsReversed(v)));
    std::memcpy(out, &bits, 4);  // x86: the first byte holds the lowest bits
}

RASTREL_AVX2 void Avx2PackBlacks(const std::uint8_t* levels, std::size_t count, std::uint8_t threshold,
                                 std::uint8_t* out) {
    const __m256i limit = _mm256_set1_epi8(static_cast<char>(threshold));
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32, out += 4) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(levels + i));
        Avx2PutTopBits(_mm256_cmpeq_epi8(_mm256_min_epu8(v, limit), v), out);
    }
    Sse2PackBlacks(levels + i, count - i, threshold, out);
}

// 32 indices a step: each half of 16 bytes looked up among the 16 entries' black bytes, the two
// halves of every byte side by side in the order of the pixels, and their top bits gathered.
RASTREL_SSSE3 void Ssse3PackIndexBlacks(const std::uint8_t* bytes, std::size_t count, std::uint16_t blacks,
                                        std::uint8_t* out) {
    alignas(16) std::uint8_t black[16];
    for (unsigned e = 0; e < 16; ++e)
        black[e] = (blacks >> e & 1u) != 0 ? 0xFF : 0;
    const __m128i lookup = _mm_load_si128(reinterpret_cast<const __m128i*>(black));
    const __m128i low = _mm_set1_epi8(15);
    std::size_t j = 0;
    for (; j + 4 <= count; j += 4, bytes += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        const __m128i first = _mm_shuffle_epi8(lookup, _mm_and_si128(_mm_srli_epi16(v, 4), low));
        const __m128i second = _mm_shuffle_epi8(lookup, _mm_and_si128(v, low));
        const auto early = static_cast<unsigned>(_mm_movemask_epi8(_mm_unpacklo_epi8(first, second)));
        const auto late = static_cast<unsigned>(_mm_movemask_epi8(_mm_unpackhi_epi8(first, second)));
        out[j] = kReversed[early & 255];
        out[j + 1] = kReversed[early >> 8];
        out[j + 2] = kReversed[late & 255];
        out[j + 3] = kReversed[late >> 8];
    }
    PlainPackIndexBlacks(bytes, count - j, blacks, out + j);
}

// 64 indices a step, as above. The 8-byte quarters are set in the order 0, 2, 1, 3 first, so that
// the halves interleaved within each lane come out as the pixels 0 to 31, then 32 to 63.
RASTREL_AVX2 void Avx2PackIndexBlacks(const std::uint8_t* bytes, std::size_t count, std::uint16_t blacks,
                                      std::uint8_t* out) {
    alignas(16) std::uint8_t black[16];
    for (unsigned e = 0; e < 16; ++e)
        black[e] = (blacks >> e & 1u) != 0 ? 0xFF : 0;
    const __m256i lookup =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(black)));
    const __m256i low = _mm256_set1_epi8(15);
    std::size_t j = 0;
    for (; j + 8 <= count; j += 8, bytes += 32) {
        const __m256i v =
            _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)), 0xD8);
        const __m256i first = _mm256_shuffle_epi8(lookup, _mm256_and_si256(_mm256_srli_epi16(v, 4), low));
        const __m256i second = _mm256_shuffle_epi8(lookup, _mm256_and_si256(v, low));
        Avx2PutTopBits(_mm256_unpacklo_epi8(first, second), out + j);
        Avx2PutTopBits(_mm256_unpackhi_epi8(first, second), out + j + 4);
    }
    Ssse3PackIndexBlacks(bytes, count - j, blacks, out + j);
}

// The gray rule on the bytes of four pixels at a time: a shuffle sets each pixel's red and blue,
// then its green and a zero, side by side, and one multiply-add of bytes by the weights gives the
// two 16-bit parts of its weighted sum, which a horizontal add joins. Neither part can saturate
// its signed lane, and the sum, at most 51,000, is exact in the unsigned one the add wraps to.
static_assert(kGrayRedWeight + kGrayBlueWeight <= 127 && kGrayGreenWeight <= 127,
              "the weights are signed bytes");
static_assert(255 * (kGrayRedWeight + kGrayBlueWeight) <= 32767 && 255 * kGrayGreenWeight <= 32767,
              "a part of a weighted sum must fit a signed 16-bit lane");

// The shuffle that takes four pixels from 16 bytes loaded shift bytes before the first of them.
std::array<std::uint8_t, 16> FourPixelsShuffle(const ChannelBytes& where, unsigned shift) {
    std::array<std::uint8_t, 16> order{};
    for (unsigned p = 0; p < 4; ++p) {
        const unsigned at = shift + where.stride * p;
        order[4 * p] = static_cast<std::uint8_t>(at + where.red);
        order[4 * p + 1] = static_cast<std::uint8_t>(at + where.blue);
        order[4 * p + 2] = static_cast<std::uint8_t>(at + where.green);
        order[4 * p + 3] = 0x80;
    }
    return order;
}

// Four 3-byte pixels take 12 of the 16 bytes a load brings, so the last four of a span are loaded
// this many bytes early, to end where the span ends; four 4-byte pixels fill their 16 exactly.
constexpr unsigned kEarlyBytes = 16 - 4 * 3;
// Whether the four pixels at offset of a span of end bytes are loaded early.
constexpr bool LoadedEarly(std::size_t offset, std::size_t end) {
    return offset + 16 > end;
}

#define RASTREL_GRAY_LANES(type, prefix)                                                             \
    RASTREL_INLINE_GRAY type prefix##GraysOfParts(type first, type second, type weights) {           \
        const type sum = prefix##_hadd_epi16(prefix##_maddubs_epi16(first, weights),                 \
                                             prefix##_maddubs_epi16(second, weights));               \
        return prefix##_srli_epi16(                                                                  \
            prefix##_mulhi_epu16(prefix##_srli_epi16(sum, 3), prefix##_set1_epi16(kQuotientFactor)), \
            kQuotientShift);                                                                         \
    }

#define RASTREL_INLINE_GRAY __attribute__((target("ssse3"), always_inline)) inline
RASTREL_GRAY_LANES(__m128i, _mm)
#undef RASTREL_INLINE_GRAY
#define RASTREL_INLINE_GRAY __attribute__((target("avx2"), always_inline)) inline
RASTREL_GRAY_LANES(__m256i, _mm256)
#undef RASTREL_INLINE_GRAY

// The weights of a pixel's four bytes as the shuffle leaves them: red, blue, green, none.
constexpr int kWeightsOfParts = kGrayRedWeight | kGrayBlueWeight << 8 | kGrayGreenWeight << 16;

// The shuffles of four pixels: loaded from their first byte, and loaded kEarlyBytes early (the last
// four of a span of 3-byte pixels, whose 16 bytes would run past it).
struct FourPixelsShuffles {
    std::array<std::uint8_t, 16> atFirst, early;
    explicit FourPixelsShuffles(const ChannelBytes& where)
        : atFirst(FourPixelsShuffle(where, 0)), early(FourPixelsShuffle(where, kEarlyBytes)) {}
    const std::uint8_t* For(bool loadedEarly) const { return loadedEarly ? early.data() : atFirst.data(); }
};

RASTREL_SSSE3 void Ssse3GraysOfBytes(const std::uint8_t* bytes, std::size_t count, const ChannelBytes& where,
                                     std::uint8_t* out) {
    if (count < 16) {
        PlainGraysOfBytes(bytes, count, where, out);
        return;
    }
    const std::size_t span = 16 * where.stride;  // the bytes of 16 pixels
    const FourPixelsShuffles shuffles(where);
    // Four pixels from each quarter of the 16, the last quarter's maybe loaded early.
    __m128i order[4];
    std::size_t at[4];
    for (unsigned q = 0; q < 4; ++q) {
        const bool early = LoadedEarly(4 * q * where.stride, span);
        at[q] = 4 * q * where.stride - (early ? kEarlyBytes : 0);
        order[q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles.For(early)));
    }
    const __m128i weights = _mm_set1_epi32(kWeightsOfParts);
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16, bytes += span) {
        __m128i four[4];
        for (unsigned q = 0; q < 4; ++q)
            four[q] =
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at[q])), order[q]);
        const __m128i low = _mmGraysOfParts(four[0], four[1], weights);
        const __m128i high = _mmGraysOfParts(four[2], four[3], weights);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
    PlainGraysOfBytes(bytes, count - i, where, out + i);
}

// 32 pixels a step: register q holds pixels 4q to 4q + 3 in its low half and 16 + 4q to 19 + 4q
// in its high one, so that the adds and the pack, which work half by half, leave them in order.
RASTREL_AVX2 void Avx2GraysOfBytes(const std::uint8_t* bytes, std::size_t count, const ChannelBytes& where,
                                   std::uint8_t* out) {
    if (count < 32) {
        Ssse3GraysOfBytes(bytes, count, where, out);
        return;
    }
    const std::size_t span = 32 * where.stride;  // the bytes of 32 pixels
    const std::size_t half = 16 * where.stride;
    const FourPixelsShuffles shuffles(where);
    const __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles.For(false)));
    __m256i order[4];
    std::size_t lowAt[4], highAt[4];
    for (unsigned q = 0; q < 4; ++q) {
        lowAt[q] = 4 * q * where.stride;
        const bool early = LoadedEarly(half + lowAt[q], span);
        highAt[q] = half + lowAt[q] - (early ? kEarlyBytes : 0);
        order[q] = _mm256_inserti128_si256(
            _mm256_castsi128_si256(atFirst),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles.For(early))), 1);
    }
    const __m256i weights = _mm256_set1_epi32(kWeightsOfParts);
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32, bytes += span) {
        __m256i four[4];
        for (unsigned q = 0; q < 4; ++q) {
            const __m256i loaded = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + lowAt[q]))),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + highAt[q])), 1);
            four[q] = _mm256_shuffle_epi8(loaded, order[q]);
        }
        const __m256i low = _mm256GraysOfParts(four[0], four[1], weights);
        const __m256i high = _mm256GraysOfParts(four[2], four[3], weights);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(low, high));
    }
    Ssse3GraysOfBytes(bytes, count - i, where, out + i);
}

// Red, green and blue of the pixels one 16-byte word holds (5 of 3 bytes, 4 of 4), written as 16
// bytes of which the first 15 or 12 count: the next word's write covers the rest.
RASTREL_SSSE3 void Ssse3RgbOfBytes(const std::uint8_t* bytes, std::size_t count, const ChannelBytes& where,
                                   std::uint8_t* out) {
    const unsigned perWord = where.stride == 3 ? 5 : 4;
    alignas(16) std::uint8_t order[16];
    std::memset(order, 0x80, sizeof order);
    for (unsigned p = 0; p < perWord; ++p) {
        order[3 * p] = static_cast<std::uint8_t>(where.stride * p + where.red);
        order[3 * p + 1] = static_cast<std::uint8_t>(where.stride * p + where.green);
        order[3 * p + 2] = static_cast<std::uint8_t>(where.stride * p + where.blue);
    }
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(order));
    std::size_t i = 0;
    // The 16 bytes read and the 16 written stay within the count pixels' own.
    for (; i + 6 <= count; i += perWord, bytes += perWord * where.stride, out += 3 * perWord) {
        const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(word, shuffle));
    }
    PlainRgbOfBytes(bytes, count - i, where, out);
}

constexpr PixelKernels kSse2{PlainGraysOfBytes, PlainRgbOfBytes, Sse2PackBlacks, PlainPackIndexBlacks};
constexpr PixelKernels kSsse3{Ssse3GraysOfBytes, Ssse3RgbOfBytes, Sse2PackBlacks, Ssse3PackIndexBlacks};
constexpr PixelKernels kAvx2{Avx2GraysOfBytes, Ssse3RgbOfBytes, Avx2PackBlacks, Avx2PackIndexBlacks};
#endif

const PixelKernels& KernelsOf(KernelLevel level) {
#ifdef RASTREL_X86_KERNELS
    switch (level) {
        case KernelLevel::Avx2:
            return kAvx2;
        case KernelLevel::Ssse3:
            return kSsse3;
        case KernelLevel::Sse2:
            return kSse2;
        case KernelLevel::Plain:
            break;
    }
#else
    (void)level;
#endif
    return kPlain;
}

KernelLevel BestAvailable(KernelLevel atMost) {
    KernelLevel best = KernelLevel::Plain;
    for (const KernelLevel level : kKernelLevels) {
        if (level <= atMost && KernelLevelAvailable(level)) best = level;
    }
    return best;
}

KernelLevel LevelOfRun() {
    const char* named = std::getenv("RASTREL_KERNELS");
    if (named) {
        for (const KernelLevel level : kKernelLevels) {
            if (std::strcmp(named, KernelLevelName(level)) == 0) return BestAvailable(level);
        }
    }
    return BestAvailable(KernelLevel::Avx2);
}

std::atomic<KernelLevel>& Active() {
    static std::atomic<KernelLevel> active{LevelOfRun()};
    return active;
}

}  // namespace

bool KernelLevelAvailable(KernelLevel level) {
#ifdef RASTREL_X86_KERNELS
    __builtin_cpu_init();
    switch (level) {
        case KernelLevel::Avx2:
            return __builtin_cpu_supports("avx2");
        case KernelLevel::Ssse3:
            return __builtin_cpu_supports("ssse3");
        case KernelLevel::Sse2:
            return __builtin_cpu_supports("sse2");
        case KernelLevel::Plain:
            return true;
    }
    return false;
#else
    return level == KernelLevel::Plain;
#endif
}

const char* KernelLevelName(KernelLevel level) {
    switch (level) {
        case KernelLevel::Avx2:
            return "avx2";
        case KernelLevel::Ssse3:
            return "ssse3";
        case KernelLevel::Sse2:
            return "sse2";
        case KernelLevel::Plain:
            break;
    }
    return "plain";
}

KernelLevel ActiveKernelLevel() {
    return Active().load(std::memory_order_relaxed);
}

const PixelKernels& Kernels() {
    return KernelsOf(ActiveKernelLevel());
}

bool UseKernelLevel(KernelLevel level) {
    if (!KernelLevelAvailable(level)) return false;
    Active().store(level, std::memory_order_relaxed);
    return true;
}
