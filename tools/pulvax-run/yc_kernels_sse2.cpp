// The sample conversion's loops in SSE2: the baseline of both the 64-bit and
// the 32-bit build. Each lane does the plain loop's operations in order.
#include "tools/pulvax-run/yc_kernels.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>

namespace {

// Four int32 to the editor's samples: floor(x * recip + add) - bias.
inline __m128i to_yc4(__m128i x, const yc_coeffs& c) {
    const __m128d recip = _mm_set1_pd(c.recip), add = _mm_set1_pd(c.forward_add);
    const __m128d lo = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(x), recip), add);
    const __m128d hi = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(x, x)), recip), add);
    const __m128i q = _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
    return _mm_sub_epi32(q, _mm_set1_epi32(c.forward_bias));
}

// Eight unsigned 16-bit samples to eight editor samples (saturated).
inline __m128i to_yc8_words(__m128i v, const yc_coeffs& c) {
    const __m128i zero = _mm_setzero_si128(), offset = _mm_set1_epi32(c.offset);
    const __m128i lo = _mm_sub_epi32(_mm_unpacklo_epi16(v, zero), offset);
    const __m128i hi = _mm_sub_epi32(_mm_unpackhi_epi16(v, zero), offset);
    return _mm_packs_epi32(to_yc4(lo, c), to_yc4(hi, c));
}

// Eight editor samples back, as int32 before the clamp: (s * span + 2048) >> 12
// plus the offset. The product is built from its 16-bit halves: mulhi_epu16
// reads s as unsigned, which adds span << 16 where s is negative.
inline void from_yc8_int32(__m128i s, const yc_coeffs& c, __m128i& lo, __m128i& hi) {
    const __m128i span = _mm_set1_epi16(static_cast<int16_t>(c.span));
    const __m128i low = _mm_mullo_epi16(s, span);
    const __m128i high = _mm_sub_epi16(_mm_mulhi_epu16(s, span), _mm_and_si128(_mm_srai_epi16(s, 15), span));
    const __m128i round = _mm_set1_epi32(2048), offset = _mm_set1_epi32(c.offset);
    lo = _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi16(low, high), round), 12), offset);
    hi = _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(_mm_unpackhi_epi16(low, high), round), 12), offset);
}

// Four bytes' worth of int32 (v - offset) to editor samples, in floats
// (yc_coeffs: recip8).
inline __m128i to_yc4_float(__m128i x, const yc_coeffs& c) {
    const __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(x), _mm_set1_ps(c.recip8)), _mm_set1_ps(c.forward_add8));
    return _mm_sub_epi32(_mm_cvttps_epi32(sum), _mm_set1_epi32(c.forward_bias));
}

void to_yc8_sse2(const uint8_t* src, int16_t* dst, int n, const yc_coeffs& c) {
    const __m128i zero = _mm_setzero_si128(), offset = _mm_set1_epi32(c.offset);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i));
        const __m128i words = _mm_unpacklo_epi8(bytes, zero);
        const __m128i lo = _mm_sub_epi32(_mm_unpacklo_epi16(words, zero), offset);
        const __m128i hi = _mm_sub_epi32(_mm_unpackhi_epi16(words, zero), offset);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packs_epi32(to_yc4_float(lo, c), to_yc4_float(hi, c)));
    }
    for (; i < n; i++) dst[i] = yc_lane_to(src[i], c);
}

void to_yc16_sse2(const uint8_t* src, int16_t* dst, int n, const yc_coeffs& c) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), to_yc8_words(words, c));
    }
    for (; i < n; i++) dst[i] = yc_lane_to(yc_word(src, i), c);
}

void from_yc8_sse2(const int16_t* src, uint8_t* dst, int n, const yc_coeffs& c) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i lo, hi;
        from_yc8_int32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), c, lo, hi);
        const __m128i words = _mm_packs_epi32(lo, hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(words, words));
    }
    for (; i < n; i++) dst[i] = static_cast<uint8_t>(yc_lane_from(src[i], c));
}

void from_yc16_sse2(const int16_t* src, uint8_t* dst, int n, const yc_coeffs& c) {
    // Packed with signed saturation around 32768, which clamps to 0..65535;
    // then the depth's own maximum.
    const __m128i half = _mm_set1_epi32(32768), flip = _mm_set1_epi16(-32768);
    const __m128i top = _mm_set1_epi16(static_cast<int16_t>(c.max - 32768));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i lo, hi;
        from_yc8_int32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), c, lo, hi);
        const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(lo, half), _mm_sub_epi32(hi, half));
        const __m128i words = _mm_xor_si128(_mm_min_epi16(packed, top), flip);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i), words);
    }
    for (; i < n; i++) yc_put_word(dst, i, yc_lane_from(src[i], c));
}

}  // namespace

bool yc_fill_sse2(yc_kernels& k) {
    k.to_yc8 = to_yc8_sse2;
    k.to_yc16 = to_yc16_sse2;
    k.from_yc8 = from_yc8_sse2;
    k.from_yc16 = from_yc16_sse2;
    return true;
}

#else
bool yc_fill_sse2(yc_kernels&) { return false; }
#endif
