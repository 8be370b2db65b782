/*
 * Builds the coefficient record, the plain loops and the table that picks kernels by level. The
 * sets are listed in ascending order, and a level's index is its position there. yc_kernels_of
 * fills one yc_kernels by calling every set's fill from plain up to the requested level, so a
 * later level overwrites only the entries it provides and keeps the rest from earlier levels. A
 * level runs only where the processor has all the feature bits of it and every earlier set, and
 * each fill returns true. yc_kernels_used makes that choice once, for the widest level.
 */
#include "tools/pulvax-run/yc_kernels.h"

#include "effect/cpu_features.h"

// With span 255 and v - offset = 10, recip ≈ 16.0627, so 160.63 + 4096.5 + 2^-20 floors to 4257,
// minus 4096 gives 161, the rounded 40960 / 255.
yc_coeffs yc_coeffs_for(int offset, int span, int max) {
    yc_coeffs c;
    c.offset = offset;
    c.span = span;
    c.max = max;
    c.recip = 4096.0 / span;
    c.forward_bias = 4096;
    c.forward_add = 4096.5 + 1.0 / (1 << 20);
    c.recip8 = static_cast<float>(c.recip);
    // Unlike forward_add, this has no 2^-20 term: byte quotients never land on a half.
    c.forward_add8 = 4096.5f;
    return c;
}

namespace {

// The plain loops: the same double arithmetic as the vector levels, lane by
// lane, and the back conversion in exact integers.
void to_yc8_plain(const uint8_t* src, int16_t* dst, int n, const yc_coeffs& c) {
    for (int i = 0; i < n; i++) dst[i] = yc_lane_to(src[i], c);
}

void to_yc16_plain(const uint8_t* src, int16_t* dst, int n, const yc_coeffs& c) {
    for (int i = 0; i < n; i++) dst[i] = yc_lane_to(yc_word(src, i), c);
}

void from_yc8_plain(const int16_t* src, uint8_t* dst, int n, const yc_coeffs& c) {
    // The cast keeps the whole value only where c.max is at most 255, as for 8-bit samples.
    for (int i = 0; i < n; i++) dst[i] = static_cast<uint8_t>(yc_lane_from(src[i], c));
}

void from_yc16_plain(const int16_t* src, uint8_t* dst, int n, const yc_coeffs& c) {
    for (int i = 0; i < n; i++) yc_put_word(dst, i, yc_lane_from(src[i], c));
}

void split_plain(const PIXEL_YC* src, int16_t* y, int16_t* cb, int16_t* cr, int n) {
    for (int i = 0; i < n; i++) {
        y[i] = src[i].y;
        cb[i] = src[i].cb;
        cr[i] = src[i].cr;
    }
}

// With sx 1, pixels 2k and 2k + 1 share chroma sample k, so n pixels read (n + 1) / 2 chroma
// samples.
void join_plain(const int16_t* y, const int16_t* cb, const int16_t* cr, PIXEL_YC* dst, int n, int sx) {
    for (int i = 0; i < n; i++) {
        dst[i].y = y[i];
        dst[i].cb = cb[i >> sx];
        dst[i].cr = cr[i >> sx];
    }
}

// Reads 2n samples from r0, and from r1 where it is not null.
void mean_pairs_plain(const int16_t* r0, const int16_t* r1, int16_t* mean, int n) {
    for (int i = 0; i < n; i++) mean[i] = yc_lane_mean(r0, r1, i);
}

struct yc_set {
    const char* name;
    // The bits of feature must all be present in cpu_features(); 0 matches any processor.
    unsigned feature;  // 0: every processor
    bool (*fill)(yc_kernels& k);
};

const yc_set sets[] = {
    {"plain", 0, yc_fill_plain},
    {"sse2", cpu_sse2, yc_fill_sse2},
    {"avx2", cpu_avx2, yc_fill_avx2},
    {"avx512", cpu_avx512, yc_fill_avx512},
};
const int set_count = static_cast<int>(sizeof sets / sizeof sets[0]);

}  // namespace

bool yc_fill_plain(yc_kernels& k) {
    k.to_yc8 = to_yc8_plain;
    k.to_yc16 = to_yc16_plain;
    k.from_yc8 = from_yc8_plain;
    k.from_yc16 = from_yc16_plain;
    k.split = split_plain;
    k.join = join_plain;
    k.mean_pairs = mean_pairs_plain;
    return true;
}

int yc_level_count() { return set_count; }

const char* yc_level_name(int level) { return level >= 0 && level < set_count ? sets[level].name : "?"; }

// Stops at the first set that lacks its features or whose fill fails, returning false with k
// partly filled.
bool yc_kernels_of(int level, yc_kernels& k) {
    if (level < 0 || level >= set_count) return false;
    const unsigned have = cpu_features();
    for (int i = 0; i <= level; i++) {
        if ((have & sets[i].feature) != sets[i].feature || !sets[i].fill(k)) return false;
    }
    return true;
}

bool yc_level_runs(int level) {
    yc_kernels k;
    return yc_kernels_of(level, k);
}

// The function-local statics are set up once, on the first call.
const yc_kernels& yc_kernels_used() {
    static yc_kernels used;
    static const bool filled = [] {
        int level = set_count - 1;
        while (level > 0 && !yc_kernels_of(level, used)) level--;
        // If every wider level fails, the loop ends at 0 without a call, and this writes all seven
        // plain loops over what a failed try left.
        if (level == 0) yc_kernels_of(0, used);
        return true;
    }();
    (void)filled;
    return used;
}
