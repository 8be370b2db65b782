// The sample conversion's loops in AVX2 (no FMA): four doubles or sixteen
// 16-bit lanes at a time, each lane doing the plain loop's operations.
#include "tools/pulvax-run/yc_kernels.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

// Eight int32 to the editor's samples: floor(x * recip + add) - bias.
inline __m256i to_yc8_lanes(__m256i x, const yc_coeffs& c) {
    const __m256d recip = _mm256_set1_pd(c.recip), add = _mm256_set1_pd(c.forward_add);
    const __m256d lo = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(x)), recip), add);
    const __m256d hi = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(x, 1)), recip), add);
    const __m256i q = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm256_cvttpd_epi32(lo)),
                                              _mm256_cvttpd_epi32(hi), 1);
    return _mm256_sub_epi32(q, _mm256_set1_epi32(c.forward_bias));
}

// Sixteen unsigned samples (as int32, two registers) to sixteen editor samples, saturated.
inline __m256i to_yc16_lanes(__m256i lo, __m256i hi, const yc_coeffs& c) {
    const __m256i offset = _mm256_set1_epi32(c.offset);
    const __m256i packed = _mm256_packs_epi32(to_yc8_lanes(_mm256_sub_epi32(lo, offset), c),
                                              to_yc8_lanes(_mm256_sub_epi32(hi, offset), c));
    return _mm256_permute4x64_epi64(packed, 0xD8);  // packs works within each 128-bit half
}

void to_yc8_avx2(const uint8_t* src, int16_t* dst, int n, const yc_coeffs& c) {
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m256i lo = _mm256_cvtepu8_epi32(bytes);
        const __m256i hi = _mm256_cvtepu8_epi32(_mm_unpackhi_epi64(bytes, bytes));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), to_yc16_lanes(lo, hi, c));
    }
    for (; i < n; i++) dst[i] = yc_lane_to(src[i], c);
}

void to_yc16_avx2(const uint8_t* src, int16_t* dst, int n, const yc_coeffs& c) {
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i lo = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i)));
        const __m256i hi =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i + 16)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), to_yc16_lanes(lo, hi, c));
    }
    for (; i < n; i++) dst[i] = yc_lane_to(yc_word(src, i), c);
}

// Sixteen editor samples back, packed to int16 with signed saturation after
// subtracting shift: ((s * span + 2048) >> 12) + offset - shift. The product
// from its 16-bit halves (mulhi_epu16 reads s as unsigned, which adds
// span << 16 where s is negative). Unpacking and packing both work within
// each 128-bit half, so the lanes come back in order.
inline __m256i from_yc16_lanes(__m256i s, const yc_coeffs& c, int shift) {
    const __m256i span = _mm256_set1_epi16(static_cast<int16_t>(c.span));
    const __m256i low = _mm256_mullo_epi16(s, span);
    const __m256i high =
        _mm256_sub_epi16(_mm256_mulhi_epu16(s, span), _mm256_and_si256(_mm256_srai_epi16(s, 15), span));
    const __m256i round = _mm256_set1_epi32(2048), offset = _mm256_set1_epi32(c.offset - shift);
    const __m256i lo =
        _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(_mm256_unpacklo_epi16(low, high), round), 12), offset);
    const __m256i hi =
        _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(_mm256_unpackhi_epi16(low, high), round), 12), offset);
    return _mm256_packs_epi32(lo, hi);
}

void from_yc8_avx2(const int16_t* src, uint8_t* dst, int n, const yc_coeffs& c) {
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i words = from_yc16_lanes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), c, 0);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm256_castsi256_si128(bytes));
    }
    for (; i < n; i++) dst[i] = static_cast<uint8_t>(yc_lane_from(src[i], c));
}

void from_yc16_avx2(const int16_t* src, uint8_t* dst, int n, const yc_coeffs& c) {
    // Saturation around 32768 clamps to 0..65535; then the depth's own maximum.
    const __m256i flip = _mm256_set1_epi16(-32768);
    const __m256i top = _mm256_set1_epi16(static_cast<int16_t>(c.max - 32768));
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i packed =
            from_yc16_lanes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), c, 32768);
        const __m256i words = _mm256_xor_si256(_mm256_min_epi16(packed, top), flip);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i), words);
    }
    for (; i < n; i++) yc_put_word(dst, i, yc_lane_from(src[i], c));
}

}  // namespace

bool yc_fill_avx2(yc_kernels& k) {
    k.to_yc8 = to_yc8_avx2;
    k.to_yc16 = to_yc16_avx2;
    k.from_yc8 = from_yc8_avx2;
    k.from_yc16 = from_yc16_avx2;
    return true;
}

#else
bool yc_fill_avx2(yc_kernels&) { return false; }
#endif
