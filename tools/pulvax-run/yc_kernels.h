// The inner loops of the sample conversion (yc_convert.cpp), one row of one
// plane at a time, in levels chosen from the processor's features as the
// module's resampling kernels are: plain loops, then SSE2, AVX2, AVX-512. Every
// level gives exactly the samples of sample_to_yc and yc_to_sample.
//
// Samples of 8 bits are bytes; deeper ones are 16-bit little-endian words
// (any value 0..65535, beyond the depth too).
#pragma once

#include <stdint.h>

#include "host/filter_api.h"

// One plane kind at one depth and range, in the forms the loops use.
struct yc_coeffs {
    int offset;
    int span;
    int max;  // 2^d - 1
    // To the editor: floor((v - offset) * recip + forward_add) - forward_bias
    // in doubles. recip is 4096 / span rounded; forward_add = forward_bias +
    // 1/2 + 2^-20. The products are off the exact quotient by far less than
    // 2^-20, and a quotient that is not a half is at least 1 / (2 span) from
    // one, so the floor is the exact round-half-up; forward_bias (4096) makes
    // every sum positive, so truncation floors.
    double recip;
    double forward_add;
    int forward_bias;
    // Bytes (8-bit samples) go faster in floats, twice the lanes: the same
    // formula with recip8 = 4096 / span and forward_add8 = forward_bias + 1/2,
    // each rounded to float. There |v - offset| <= 255, so |quotient| < 4800
    // and the sum stays below 2^14: the divisor's rounding moves the product
    // by at most 3e-4, the product's own by 2^-12, the sum's by 2^-11, in all
    // less than the 1 / 510 that an 8-bit quotient keeps from a half (never
    // met: span is odd, or 224 with 4096 / 224 = 128 / 7).
    float recip8;
    float forward_add8;
};

yc_coeffs yc_coeffs_for(int offset, int span, int max);

// One sample each way, as every level computes it lane by lane (the plain
// loops, and the vector loops' last few samples).
inline int16_t yc_lane_to(int v, const yc_coeffs& c) {
    const int s = static_cast<int>(static_cast<double>(v - c.offset) * c.recip + c.forward_add) - c.forward_bias;
    return static_cast<int16_t>(s < -32768 ? -32768 : s > 32767 ? 32767 : s);
}

// s * span fits an int32 for any int16 s and span up to 65535.
inline int yc_lane_from(int s, const yc_coeffs& c) {
    const int v = ((s * c.span + 2048) >> 12) + c.offset;
    return v < 0 ? 0 : v > c.max ? c.max : v;
}

inline int16_t yc_lane_mean(const int16_t* r0, const int16_t* r1, int i) {
    return static_cast<int16_t>(r1 ? (r0[2 * i] + r0[2 * i + 1] + r1[2 * i] + r1[2 * i + 1] + 2) >> 2
                                   : (r0[2 * i] + r0[2 * i + 1] + 1) >> 1);
}

inline int yc_word(const uint8_t* p, int i) { return p[2 * i] | p[2 * i + 1] << 8; }

inline void yc_put_word(uint8_t* p, int i, int v) {
    p[2 * i] = static_cast<uint8_t>(v & 0xFF);
    p[2 * i + 1] = static_cast<uint8_t>(v >> 8);
}

struct yc_kernels {
    // n samples to the editor's, saturated at the int16 limits.
    void (*to_yc8)(const uint8_t* src, int16_t* dst, int n, const yc_coeffs& c);
    void (*to_yc16)(const uint8_t* src, int16_t* dst, int n, const yc_coeffs& c);
    // n editor samples back, clamped to 0..max.
    void (*from_yc8)(const int16_t* src, uint8_t* dst, int n, const yc_coeffs& c);
    void (*from_yc16)(const int16_t* src, uint8_t* dst, int n, const yc_coeffs& c);
    // n pixels of the editor's picture into their three samples, and back;
    // join takes one chroma sample for each 1 << sx pixels (sx 0 or 1).
    void (*split)(const PIXEL_YC* src, int16_t* y, int16_t* cb, int16_t* cr, int n);
    void (*join)(const int16_t* y, const int16_t* cb, const int16_t* cr, PIXEL_YC* dst, int n, int sx);
    // The rounded means (halves up) of n blocks of two samples side by side,
    // in row r0, or of 2 x 2 with row r1 under it (r1 not null).
    void (*mean_pairs)(const int16_t* r0, const int16_t* r1, int16_t* mean, int n);
};

// Each level fills what it does faster and leaves the rest; false where the
// build has no code for it.
bool yc_fill_plain(yc_kernels& k);
bool yc_fill_sse2(yc_kernels& k);
bool yc_fill_avx2(yc_kernels& k);
bool yc_fill_avx512(yc_kernels& k);

// The levels, each building on those before it.
enum yc_level { yc_level_plain, yc_level_sse2, yc_level_avx2, yc_level_avx512 };
int yc_level_count();
const char* yc_level_name(int level);
// Whether this processor and build run the level.
bool yc_level_runs(int level);
// The kernels of a level (for tests and the benchmark); false where it does not run.
bool yc_kernels_of(int level, yc_kernels& k);
// The tool's kernels: the widest level this processor runs, chosen once.
const yc_kernels& yc_kernels_used();
