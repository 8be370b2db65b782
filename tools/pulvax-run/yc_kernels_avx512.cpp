// The sample conversion's loops in AVX-512 (F, BW, DQ, VL; no FMA): sixteen
// floats or thirty-two 16-bit lanes at a time. The moves between the
// editor's pixels and rows of samples are word permutations across the
// whole register, two or three for thirty-two pixels; the rest of each row
// is left to the AVX2 loops, which this level builds on.
#include "tools/pulvax-run/yc_kernels.h"

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512DQ__) && defined(__AVX512VL__)
#include <immintrin.h>

namespace {

// The AVX2 loops, for the samples after the last whole step.
const yc_kernels& avx2() {
    static const yc_kernels k = [] {
        yc_kernels level = {};
        yc_kernels_of(yc_level_avx2, level);
        return level;
    }();
    return k;
}

// The conversions with a full zeroing mask: the same instructions, without
// the unmasked forms' undefined pass-through operand.
const __mmask16 all16 = 0xFFFF;

// Sixteen bytes to editor samples, in floats (yc_coeffs: recip8).
inline __m256i to_yc16_bytes(__m128i bytes, const yc_coeffs& c) {
    const __m512i x = _mm512_sub_epi32(_mm512_maskz_cvtepu8_epi32(all16, bytes), _mm512_set1_epi32(c.offset));
    const __m512 sum = _mm512_add_ps(_mm512_mul_ps(_mm512_maskz_cvtepi32_ps(all16, x), _mm512_set1_ps(c.recip8)),
                                     _mm512_set1_ps(c.forward_add8));
    const __m512i s = _mm512_sub_epi32(_mm512_maskz_cvttps_epi32(all16, sum), _mm512_set1_epi32(c.forward_bias));
    return _mm512_maskz_cvtsepi32_epi16(all16, s);
}

void to_yc8_avx512(const uint8_t* src, int16_t* dst, int n, const yc_coeffs& c) {
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), to_yc16_bytes(_mm256_castsi256_si128(bytes), c));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 16),
                            to_yc16_bytes(_mm256_extracti128_si256(bytes, 1), c));
    }
    avx2().to_yc8(src + i, dst + i, n - i, c);
}

// Thirty-two pixels are 96 words in three registers; word g is sample g % 3
// of pixel g / 3. The permutations' indices: a word of two registers (0-63)
// and, where a third one is needed, its word (0-31) with a mask of the lanes
// taken from it.
struct word_moves {
    alignas(64) int16_t split_pair[3][32];  // [sample]: from registers 0 and 1
    alignas(64) int16_t split_third[3][32];  // [sample]: from register 2
    uint32_t split_mask[3];
    alignas(64) int16_t join_pair[3][32];   // [register]: from y and cb
    alignas(64) int16_t join_third[3][32];  // [register]: from cr
    uint32_t join_mask[3];
    alignas(64) int16_t join_half[3][32];   // [register]: from y and the pairs cb cr (one to two pixels)
    alignas(64) int16_t pairs[32];          // cb cr side by side from the two halves of a row
    word_moves() {
        for (int r = 0; r < 3; r++) {
            split_mask[r] = join_mask[r] = 0;
            for (int lane = 0; lane < 32; lane++) {
                // split: lane is a pixel; r the sample.
                const int g = 3 * lane + r;
                split_pair[r][lane] = static_cast<int16_t>(g < 64 ? g : 0);
                split_third[r][lane] = static_cast<int16_t>(g < 64 ? 0 : g - 64);
                if (g >= 64) split_mask[r] |= 1u << lane;
                // join: lane is a word of register r.
                const int w = 32 * r + lane, pixel = w / 3, sample = w % 3;
                join_pair[r][lane] = static_cast<int16_t>(sample == 0 ? pixel : 32 + pixel);
                join_third[r][lane] = static_cast<int16_t>(pixel);
                if (sample == 2) join_mask[r] |= 1u << lane;
                join_half[r][lane] = static_cast<int16_t>(sample == 0 ? pixel : 32 + 2 * (pixel >> 1) + sample - 1);
            }
        }
        for (int j = 0; j < 16; j++) {
            pairs[2 * j] = static_cast<int16_t>(j);
            pairs[2 * j + 1] = static_cast<int16_t>(32 + j);
        }
    }
};

const word_moves& moves() {
    static const word_moves m;
    return m;
}

inline __m512i words(const int16_t* p) { return _mm512_load_si512(p); }

void split_avx512(const PIXEL_YC* src, int16_t* y, int16_t* cb, int16_t* cr, int n) {
    const word_moves& m = moves();
    int16_t* out[3] = {y, cb, cr};
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const int16_t* p = reinterpret_cast<const int16_t*>(src + i);
        const __m512i in0 = _mm512_loadu_si512(p), in1 = _mm512_loadu_si512(p + 32),
                      in2 = _mm512_loadu_si512(p + 64);
        for (int s = 0; s < 3; s++) {
            const __m512i pair = _mm512_permutex2var_epi16(in0, words(m.split_pair[s]), in1);
            const __m512i v = _mm512_mask_permutexvar_epi16(pair, m.split_mask[s], words(m.split_third[s]), in2);
            _mm512_storeu_si512(out[s] + i, v);
        }
    }
    avx2().split(src + i, y + i, cb + i, cr + i, n - i);
}

void join_avx512(const int16_t* y, const int16_t* cb, const int16_t* cr, PIXEL_YC* dst, int n, int sx) {
    const word_moves& m = moves();
    int i = 0;
    if (sx == 1) {
        // Sixteen cb and sixteen cr for thirty-two pixels: side by side in
        // one register, then one permutation a register of pixels.
        for (; i + 32 <= n; i += 32) {
            const __m512i luma = _mm512_loadu_si512(y + i);
            const __m512i c = _mm512_permutex2var_epi16(
                _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cb + i / 2))),
                words(m.pairs),
                _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cr + i / 2))));
            int16_t* p = reinterpret_cast<int16_t*>(dst + i);
            for (int r = 0; r < 3; r++) _mm512_storeu_si512(p + 32 * r, _mm512_permutex2var_epi16(luma, words(m.join_half[r]), c));
        }
    } else {
        for (; i + 32 <= n; i += 32) {
            const __m512i luma = _mm512_loadu_si512(y + i), blue = _mm512_loadu_si512(cb + i),
                          red = _mm512_loadu_si512(cr + i);
            int16_t* p = reinterpret_cast<int16_t*>(dst + i);
            for (int r = 0; r < 3; r++) {
                const __m512i pair = _mm512_permutex2var_epi16(luma, words(m.join_pair[r]), blue);
                _mm512_storeu_si512(p + 32 * r,
                                    _mm512_mask_permutexvar_epi16(pair, m.join_mask[r], words(m.join_third[r]), red));
            }
        }
    }
    avx2().join(y + i, cb + (i >> sx), cr + (i >> sx), dst + i, n - i, sx);
}

}  // namespace

bool yc_fill_avx512(yc_kernels& k) {
    k.to_yc8 = to_yc8_avx512;
    k.split = split_avx512;
    k.join = join_avx512;
    return true;
}

#else
bool yc_fill_avx512(yc_kernels&) { return false; }
#endif
