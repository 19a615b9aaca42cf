#include "rastrel/gray_levels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
// Four pixels' GrayWeightedSum, from their twelve channels.
__m128i WeightedSums(const RgbPixel* pixels) {
    const auto* words = reinterpret_cast<const __m128i*>(pixels);
    // Each channel fits 16 bits, so a multiply-add of 16-bit halves (the high half 0) multiplies
    // each 32-bit channel by its weight: SSE2 has no 32-bit multiplication of four lanes.
    // The weights must then fit a 16-bit lane too.
    static_assert(kGrayRedWeight < 32768 && kGrayGreenWeight < 32768 && kGrayBlueWeight < 32768);
    constexpr int r = kGrayRedWeight, g = kGrayGreenWeight, b = kGrayBlueWeight;
    const __m128i m0 = _mm_madd_epi16(_mm_loadu_si128(words), _mm_setr_epi32(r, g, b, r));
    const __m128i m1 = _mm_madd_epi16(_mm_loadu_si128(words + 1), _mm_setr_epi32(g, b, r, g));
    const __m128i m2 = _mm_madd_epi16(_mm_loadu_si128(words + 2), _mm_setr_epi32(b, r, g, b));
    // m0 = R0 G0 B0 R1, m1 = G1 B1 R2 G2, m2 = B2 R3 G3 B3: gather the reds, greens and blues.
    const __m128 f0 = _mm_castsi128_ps(m0), f1 = _mm_castsi128_ps(m1), f2 = _mm_castsi128_ps(m2);
    const __m128 r0r1g1b1 = _mm_shuffle_ps(f0, f1, _MM_SHUFFLE(1, 0, 3, 0));  // R0 R1 G1 B1
    const __m128 r2g2r3g3 = _mm_shuffle_ps(f1, f2, _MM_SHUFFLE(2, 1, 3, 2));  // R2 G2 R3 G3
    const __m128 reds = _mm_shuffle_ps(r0r1g1b1, r2g2r3g3, _MM_SHUFFLE(2, 0, 1, 0));
    const __m128 g0b0g1b1 = _mm_shuffle_ps(f0, f1, _MM_SHUFFLE(1, 0, 2, 1));  // G0 B0 G1 B1
    const __m128 b2b3 = _mm_shuffle_ps(f2, f2, _MM_SHUFFLE(3, 3, 0, 0));      // B2 B2 B3 B3
    const __m128 g2g3b2b3 = _mm_shuffle_ps(r2g2r3g3, b2b3, _MM_SHUFFLE(2, 0, 3, 1));
    const __m128 greens = _mm_shuffle_ps(g0b0g1b1, g2g3b2b3, _MM_SHUFFLE(1, 0, 2, 0));
    const __m128 blues = _mm_shuffle_ps(g0b0g1b1, g2g3b2b3, _MM_SHUFFLE(3, 2, 3, 1));
    return _mm_add_epi32(_mm_add_epi32(_mm_castps_si128(reds), _mm_castps_si128(greens)),
                         _mm_castps_si128(blues));
}

// sum / kGrayDivisor, truncated, for sums 0 to 255 x kGrayDivisor: (sum + 0.5) / kGrayDivisor
// lies at least 0.5 / kGrayDivisor (0.0025 for 200) from the next whole number, far more than a
// float's rounding can move it (about 0.00002 near 255) while the divisor stays below 10,000.
__m128i DividedByDivisor(__m128i sums) {
    static_assert(kGrayDivisor < 10000, "the float quotient is exact enough only for small divisors");
    const __m128 quotient = _mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(sums), _mm_set1_ps(0.5f)),
                                       _mm_set1_ps(1.0f / static_cast<float>(kGrayDivisor)));
    return _mm_cvttps_epi32(quotient);
}
#endif

}  // namespace

void PutGrayLevels(const RgbPixel* pixels, std::size_t count, std::uint8_t* out) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= count; i += 8) {
        const __m128i low = DividedByDivisor(WeightedSums(pixels + i));
        const __m128i high = DividedByDivisor(WeightedSums(pixels + i + 4));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(low, high), _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), bytes);
    }
#endif
    for (; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(GrayLevel(pixels[i]));
}
