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

// Eight bytes' worth of int32 (v - offset) to editor samples, in floats.
inline __m256i to_yc8_float_lanes(__m256i x, const yc_coeffs& c) {
    const __m256 sum = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(x), _mm256_set1_ps(c.recip8)),
                                     _mm256_set1_ps(c.forward_add8));
    return _mm256_sub_epi32(_mm256_cvttps_epi32(sum), _mm256_set1_epi32(c.forward_bias));
}

void to_yc8_avx2(const uint8_t* src, int16_t* dst, int n, const yc_coeffs& c) {
    const __m256i offset = _mm256_set1_epi32(c.offset);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m256i lo = _mm256_sub_epi32(_mm256_cvtepu8_epi32(bytes), offset);
        const __m256i hi = _mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_unpackhi_epi64(bytes, bytes)), offset);
        const __m256i packed = _mm256_packs_epi32(to_yc8_float_lanes(lo, c), to_yc8_float_lanes(hi, c));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_permute4x64_epi64(packed, 0xD8));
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

// Eight pixels are 24 samples in three registers, y cb cr y cb cr ...
// Sample s of pixel j is word 3j + s: in register (3j + s) / 8. The byte
// shuffles that gather one kind of sample from one register; 0x80 bytes
// give zero.
struct shuffle_masks {
    alignas(16) uint8_t split[3][3][16];  // [sample][register]
    shuffle_masks() {
        for (int s = 0; s < 3; s++) {
            for (int r = 0; r < 3; r++) {
                for (int lane = 0; lane < 8; lane++) {
                    const int word = 3 * lane + s;
                    const bool from = word / 8 == r;
                    split[s][r][2 * lane] = from ? static_cast<uint8_t>(2 * (word % 8)) : 0x80;
                    split[s][r][2 * lane + 1] = from ? static_cast<uint8_t>(2 * (word % 8) + 1) : 0x80;
                }
            }
        }
    }
};

const shuffle_masks& masks() {
    static const shuffle_masks m;
    return m;
}

inline __m128i mask(const uint8_t* m) { return _mm_load_si128(reinterpret_cast<const __m128i*>(m)); }

// Sixteen pixels are 96 bytes in three registers. The shuffles work within
// 128-bit halves, so the halves of the memory order a0 a1 | a2 b0 | b1 b2
// (a: pixels 0-7, b: 8-15) are moved into a0 b0 | a1 b1 | a2 b2 first: the
// two halves of each register then hold the same part of the two groups.
inline void halves_to_groups(const __m256i in[3], __m256i g[3]) {
    g[0] = _mm256_permute2x128_si256(in[0], in[1], 0x30);
    g[1] = _mm256_permute2x128_si256(in[0], in[2], 0x21);
    g[2] = _mm256_permute2x128_si256(in[1], in[2], 0x30);
}

inline __m256i mask2(const uint8_t* m) { return _mm256_broadcastsi128_si256(mask(m)); }

void split_avx2(const PIXEL_YC* src, int16_t* y, int16_t* cb, int16_t* cr, int n) {
    const shuffle_masks& m = masks();
    int16_t* out[3] = {y, cb, cr};
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i* p = reinterpret_cast<const __m256i*>(src + i);
        const __m256i in[3] = {_mm256_loadu_si256(p), _mm256_loadu_si256(p + 1), _mm256_loadu_si256(p + 2)};
        __m256i g[3];
        halves_to_groups(in, g);
        for (int s = 0; s < 3; s++) {
            const __m256i v = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(g[0], mask2(m.split[s][0])),
                                                              _mm256_shuffle_epi8(g[1], mask2(m.split[s][1]))),
                                              _mm256_shuffle_epi8(g[2], mask2(m.split[s][2])));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[s] + i), v);
        }
    }
    for (; i + 8 <= n; i += 8) {
        const __m128i* p = reinterpret_cast<const __m128i*>(src + i);
        const __m128i r[3] = {_mm_loadu_si128(p), _mm_loadu_si128(p + 1), _mm_loadu_si128(p + 2)};
        for (int s = 0; s < 3; s++) {
            const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r[0], mask(m.split[s][0])),
                                                        _mm_shuffle_epi8(r[1], mask(m.split[s][1]))),
                                           _mm_shuffle_epi8(r[2], mask(m.split[s][2])));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[s] + i), v);
        }
    }
    for (; i < n; i++) {
        y[i] = src[i].y;
        cb[i] = src[i].cb;
        cr[i] = src[i].cr;
    }
}

// Two pixels are three dwords: y0 | cb0 << 16, cr0 | y1 << 16, and the
// second pixel's cb | cr << 16 (the first's again where a chroma sample
// serves two pixels). Sixteen pixels make eight such dwords a, b and c,
// each in a register, interleaved a0 b0 c0 a1 b1 c1 ... into three.
struct dword_moves {
    __m256i index[3][3];  // [register][source a, b, c]: the source's dword for each lane
    dword_moves() {
        for (int r = 0; r < 3; r++) {
            alignas(32) int32_t idx[3][8] = {};
            for (int lane = 0; lane < 8; lane++) idx[(8 * r + lane) % 3][lane] = (8 * r + lane) / 3;
            for (int source = 0; source < 3; source++) {
                index[r][source] = _mm256_load_si256(reinterpret_cast<const __m256i*>(idx[source]));
            }
        }
    }
};

const dword_moves& dwords() {
    static const dword_moves m;
    return m;
}

// Register r of the interleave. The lanes from b and from c (dword d of
// the three registers is source d % 3): 0x92 and 0x24 in the first, 0x24
// and 0x49 in the second, 0x49 and 0x92 in the third.
template <int r, int from_b, int from_c>
inline __m256i interleave3(const dword_moves& m, __m256i a, __m256i b, __m256i c) {
    const __m256i ab = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(a, m.index[r][0]),
                                          _mm256_permutevar8x32_epi32(b, m.index[r][1]), from_b);
    return _mm256_blend_epi32(ab, _mm256_permutevar8x32_epi32(c, m.index[r][2]), from_c);
}

void join_avx2(const int16_t* y, const int16_t* cb, const int16_t* cr, PIXEL_YC* dst, int n, int sx) {
    const dword_moves& m = dwords();
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i luma = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + i));
        __m256i blue, red;  // each dword's low word: the first pixel's sample; high word: the second's
        if (sx == 0) {
            blue = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cb + i));
            red = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cr + i));
        } else {
            const __m256i b = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + i / 2)));
            const __m256i c = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + i / 2)));
            blue = _mm256_or_si256(b, _mm256_slli_epi32(b, 16));
            red = _mm256_or_si256(c, _mm256_slli_epi32(c, 16));
        }
        const __m256i a = _mm256_blend_epi16(luma, _mm256_slli_epi32(blue, 16), 0xAA);
        const __m256i b = _mm256_blend_epi16(red, luma, 0xAA);
        const __m256i c = _mm256_blend_epi16(_mm256_srli_epi32(blue, 16), red, 0xAA);
        __m256i* p = reinterpret_cast<__m256i*>(dst + i);
        _mm256_storeu_si256(p, interleave3<0, 0x92, 0x24>(m, a, b, c));
        _mm256_storeu_si256(p + 1, interleave3<1, 0x24, 0x49>(m, a, b, c));
        _mm256_storeu_si256(p + 2, interleave3<2, 0x49, 0x92>(m, a, b, c));
    }
    for (; i < n; i++) {
        dst[i].y = y[i];
        dst[i].cb = cb[i >> sx];
        dst[i].cr = cr[i >> sx];
    }
}

// Pairs summed by madd against ones (exact in int32), rounded, shifted and
// packed back (a mean of int16 samples fits an int16).
void mean_pairs_avx2(const int16_t* r0, const int16_t* r1, int16_t* mean, int n) {
    const __m256i ones = _mm256_set1_epi16(1);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256i s[2];
        for (int h = 0; h < 2; h++) {
            const int16_t* p = r0 + 2 * i + 16 * h;
            s[h] = _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), ones);
            if (r1) {
                const int16_t* q = r1 + 2 * i + 16 * h;
                s[h] = _mm256_add_epi32(s[h], _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)), ones));
                s[h] = _mm256_srai_epi32(_mm256_add_epi32(s[h], _mm256_set1_epi32(2)), 2);
            } else {
                s[h] = _mm256_srai_epi32(_mm256_add_epi32(s[h], _mm256_set1_epi32(1)), 1);
            }
        }
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(s[0], s[1]), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(mean + i), packed);
    }
    for (; i < n; i++) mean[i] = yc_lane_mean(r0, r1, i);
}

}  // namespace

bool yc_fill_avx2(yc_kernels& k) {
    k.to_yc8 = to_yc8_avx2;
    k.to_yc16 = to_yc16_avx2;
    k.from_yc8 = from_yc8_avx2;
    k.from_yc16 = from_yc16_avx2;
    k.split = split_avx2;
    k.join = join_avx2;
    k.mean_pairs = mean_pairs_avx2;
    return true;
}

#else
bool yc_fill_avx2(yc_kernels&) { return false; }
#endif
