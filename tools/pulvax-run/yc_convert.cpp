#include "tools/pulvax-run/yc_convert.h"

#include <stddef.h>

#include <algorithm>
#include <vector>

#include "tools/pulvax-run/yc_kernels.h"

long long floor_div(long long n, long long d) {
    long long q = n / d;
    if (n % d != 0 && ((n < 0) != (d < 0))) q--;
    return q;
}

long long round_div(long long n, long long d) { return floor_div(2 * n + d, 2 * d); }

uint8_t clamp_byte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

sample_scale luma_scale(int depth, bool full_range) {
    const int max = (1 << depth) - 1, k = 1 << (depth - 8);
    return full_range ? sample_scale{0, max, max} : sample_scale{16 * k, 219 * k, max};
}

sample_scale chroma_scale(int depth, bool full_range) {
    const int max = (1 << depth) - 1, k = 1 << (depth - 8);
    return full_range ? sample_scale{1 << (depth - 1), max, max} : sample_scale{128 * k, 224 * k, max};
}

int16_t sample_to_yc(const sample_scale& s, int v) {
    // Values beyond the depth (malformed input) saturate rather than wrap.
    const long long yc = round_div(static_cast<long long>(v - s.offset) * 4096, s.span);
    return static_cast<int16_t>(yc < -32768 ? -32768 : yc > 32767 ? 32767 : yc);
}

int yc_to_sample(const sample_scale& s, int yc) {
    const long long v = round_div(static_cast<long long>(yc) * s.span, 4096) + s.offset;
    return static_cast<int>(v < 0 ? 0 : v > s.max ? s.max : v);
}

static const sample_scale luma_8 = luma_scale(8, false);
static const sample_scale chroma_8 = chroma_scale(8, false);

int16_t luma_to_yc(int luma) { return sample_to_yc(luma_8, luma); }
int16_t chroma_to_yc(int chroma) { return sample_to_yc(chroma_8, chroma); }
uint8_t yc_to_luma(int y) { return static_cast<uint8_t>(yc_to_sample(luma_8, y)); }
uint8_t yc_to_chroma(int c) { return static_cast<uint8_t>(yc_to_sample(chroma_8, c)); }

// The loops' coefficients for a depth and range: luma, chroma.
static void coeffs_for(const y4m_format& f, yc_coeffs c[2]) {
    const sample_scale luma = luma_scale(f.depth, f.full_range), chroma = chroma_scale(f.depth, f.full_range);
    c[0] = yc_coeffs_for(luma.offset, luma.span, luma.max);
    c[1] = yc_coeffs_for(chroma.offset, chroma.span, chroma.max);
}

// A row of samples (bytes, or words deeper than 8 bits) to the editor's.
static void row_to_yc(const yc_kernels& k, int bytes, const uint8_t* src, int16_t* dst, int n, const yc_coeffs& c) {
    (bytes == 1 ? k.to_yc8 : k.to_yc16)(src, dst, n, c);
}

static void row_from_yc(const yc_kernels& k, int bytes, const int16_t* src, uint8_t* dst, int n,
                        const yc_coeffs& c) {
    (bytes == 1 ? k.from_yc8 : k.from_yc16)(src, dst, n, c);
}

// Each chroma sample of a row given to the 1 << sx pixels of its block.
static void widen_chroma(const int16_t* c, int sx, int16_t* wide, int w) {
    for (int x = 0; x < w; x++) wide[x] = c[x >> sx];
}

// Row y of plane p.
static uint8_t* row_of(const plane_rows& rows, int p, int y) {
    return rows.data[p] + static_cast<ptrdiff_t>(y) * rows.stride[p];
}

void planes_to_yc(const y4m_format& f, const plane_rows& in, PIXEL_YC* out, int pitch) {
    const yc_kernels& k = yc_kernels_used();
    yc_coeffs c[2];
    coeffs_for(f, c);
    const int bytes = sample_bytes(f);
    const int cw = chroma_width(f), sx = chroma_shift_x(f), sy = chroma_shift_y(f);
    const bool mono = f.chroma == chroma_mono;
    // Mono pictures keep cb = cr = 0 in these rows.
    // join spreads one chroma sample over two pixels itself; 4:1:1 is widened first.
    const bool widen = sx > 1;
    std::vector<int16_t> luma(f.w), cb(cw), cr(cw), wide_cb(widen || mono ? f.w : 0), wide_cr(wide_cb.size());
    for (int y = 0; y < f.h; y++) {
        row_to_yc(k, bytes, row_of(in, 0, y), luma.data(), f.w, c[0]);
        // A chroma row is converted once for the rows of its blocks.
        if (!mono && (y == 0 || (y >> sy) != ((y - 1) >> sy))) {
            row_to_yc(k, bytes, row_of(in, 1, y >> sy), cb.data(), cw, c[1]);
            row_to_yc(k, bytes, row_of(in, 2, y >> sy), cr.data(), cw, c[1]);
            if (widen) {
                widen_chroma(cb.data(), sx, wide_cb.data(), f.w);
                widen_chroma(cr.data(), sx, wide_cr.data(), f.w);
            }
        }
        PIXEL_YC* row = out + static_cast<ptrdiff_t>(y) * pitch;
        if (widen || mono) {
            k.join(luma.data(), wide_cb.data(), wide_cr.data(), row, f.w, 0);
        } else {
            k.join(luma.data(), cb.data(), cr.data(), row, f.w, sx);
        }
    }
}

// The mean of n samples, rounded to nearest, halves up (round_div in int).
static int mean_of(int sum, int n) {
    const int a = 2 * sum + n, b = 2 * n;
    int q = a / b;
    if (a % b != 0 && a < 0) q--;
    return q;
}

// Adds a row of per-pixel chroma samples into the sums of their blocks.
static void add_to_blocks(const int16_t* c, int w, int sx, int* sum) {
    if (sx == 1) {
        int x = 0;
        for (; x + 1 < w; x += 2) sum[x >> 1] += c[x] + c[x + 1];
        if (x < w) sum[x >> 1] += c[x];
    } else {
        for (int x = 0; x < w; x++) sum[x >> sx] += c[x];
    }
}

void yc_to_planes(const y4m_format& f, const PIXEL_YC* in, int pitch, const plane_rows& out) {
    const yc_kernels& k = yc_kernels_used();
    yc_coeffs c[2];
    coeffs_for(f, c);
    const int bytes = sample_bytes(f);
    const int cw = chroma_width(f), sx = chroma_shift_x(f), sy = chroma_shift_y(f);
    const int bw = 1 << sx, bh = 1 << sy;
    const bool mono = f.chroma == chroma_mono;
    const size_t w = static_cast<size_t>(f.w);
    // The rows of one block row (one row for mono pictures), split.
    const int rows_max = mono ? 1 : bh;
    std::vector<int16_t> luma(w), cb(w * rows_max), cr(w * rows_max);
    std::vector<int> sum_cb(cw), sum_cr(cw);
    std::vector<int16_t> mean_cb(cw), mean_cr(cw);
    for (int y0 = 0; y0 < f.h; y0 += rows_max) {
        const int rows = std::min(rows_max, f.h - y0);
        for (int r = 0; r < rows; r++) {
            const int y = y0 + r;
            k.split(in + static_cast<ptrdiff_t>(y) * pitch, luma.data(), &cb[r * w], &cr[r * w], f.w);
            row_from_yc(k, bytes, luma.data(), row_of(out, 0, y), f.w, c[0]);
        }
        if (mono) continue;
        uint8_t* cb_out = row_of(out, 1, y0 >> sy);
        uint8_t* cr_out = row_of(out, 2, y0 >> sy);
        if (sx == 0 && sy == 0) {  // 4:4:4: the samples themselves
            row_from_yc(k, bytes, &cb[0], cb_out, cw, c[1]);
            row_from_yc(k, bytes, &cr[0], cr_out, cw, c[1]);
            continue;
        }
        // Whole blocks of 2 x 1 and 2 x 2 by the pairs loop; the rest below.
        const int pairs = sx == 1 && rows == bh && bh <= 2 ? f.w / 2 : 0;
        if (pairs > 0) {
            k.mean_pairs(&cb[0], bh == 2 ? &cb[w] : nullptr, mean_cb.data(), pairs);
            k.mean_pairs(&cr[0], bh == 2 ? &cr[w] : nullptr, mean_cr.data(), pairs);
        }
        if (pairs < cw) {
            std::fill(sum_cb.begin(), sum_cb.end(), 0);
            std::fill(sum_cr.begin(), sum_cr.end(), 0);
            for (int r = 0; r < rows; r++) {
                add_to_blocks(&cb[r * w], f.w, sx, sum_cb.data());
                add_to_blocks(&cr[r * w], f.w, sx, sum_cr.data());
            }
        }
        // Whole blocks have a power-of-two count: the mean is a shift.
        const int shift = sx + sy;
        for (int cx = pairs; cx < cw; cx++) {
            const int x0 = cx * bw, x1 = x0 + bw < f.w ? x0 + bw : f.w;
            const int n = rows * (x1 - x0);
            if (rows == bh && x1 - x0 == bw) {
                mean_cb[cx] = static_cast<int16_t>((sum_cb[cx] + (n >> 1)) >> shift);
                mean_cr[cx] = static_cast<int16_t>((sum_cr[cx] + (n >> 1)) >> shift);
            } else {
                mean_cb[cx] = static_cast<int16_t>(mean_of(sum_cb[cx], n));
                mean_cr[cx] = static_cast<int16_t>(mean_of(sum_cr[cx], n));
            }
        }
        row_from_yc(k, bytes, mean_cb.data(), cb_out, cw, c[1]);
        row_from_yc(k, bytes, mean_cr.data(), cr_out, cw, c[1]);
    }
}
