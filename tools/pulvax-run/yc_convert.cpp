#include "tools/pulvax-run/yc_convert.h"

#include <stddef.h>
#include <string.h>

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

// The planes of a frame in f's layout.
struct plane_set {
    const uint8_t* luma;
    const uint8_t* cb;
    const uint8_t* cr;
};

static plane_set planes_of(const y4m_format& f, const uint8_t* planes) {
    const int bytes = sample_bytes(f);
    plane_set p;
    p.luma = planes;
    p.cb = p.luma + static_cast<size_t>(f.w) * f.h * bytes;
    p.cr = p.cb + static_cast<size_t>(chroma_width(f)) * chroma_height(f) * bytes;
    return p;
}

// Each chroma sample of a row given to the 1 << sx pixels of its block.
static void widen_chroma(const int16_t* c, int sx, int16_t* wide, int w) {
    for (int x = 0; x < w; x++) wide[x] = c[x >> sx];
}

void planes_to_yc(const y4m_format& f, const uint8_t* planes, PIXEL_YC* out, int pitch) {
    const yc_kernels& k = yc_kernels_used();
    yc_coeffs c[2];
    coeffs_for(f, c);
    const int bytes = sample_bytes(f);
    const int cw = chroma_width(f), sx = chroma_shift_x(f), sy = chroma_shift_y(f);
    const plane_set p = planes_of(f, planes);
    const bool mono = f.chroma == chroma_mono;
    // Mono pictures keep cb = cr = 0 in these rows.
    // join spreads one chroma sample over two pixels itself; 4:1:1 is widened first.
    const bool widen = sx > 1;
    std::vector<int16_t> luma(f.w), cb(cw), cr(cw), wide_cb(widen || mono ? f.w : 0), wide_cr(wide_cb.size());
    for (int y = 0; y < f.h; y++) {
        row_to_yc(k, bytes, p.luma + static_cast<size_t>(y) * f.w * bytes, luma.data(), f.w, c[0]);
        // A chroma row is converted once for the rows of its blocks.
        if (!mono && (y == 0 || (y >> sy) != ((y - 1) >> sy))) {
            const size_t at = static_cast<size_t>(y >> sy) * cw * bytes;
            row_to_yc(k, bytes, p.cb + at, cb.data(), cw, c[1]);
            row_to_yc(k, bytes, p.cr + at, cr.data(), cw, c[1]);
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

// Whether any pixel's chroma differs from its block's sample in was.
static bool differs_from_blocks(const int16_t* c, int w, int sx, const int16_t* was) {
    int differ = 0;
    for (int x = 0; x < w; x++) differ |= c[x] ^ was[x >> sx];
    return differ != 0;
}

// The conversion back. With given (the planes the editor's frame was made
// from), checks along the way whether the frame is still exactly their
// conversion; true when it is not (or when there was nothing to check).
static bool convert_back(const y4m_format& f, const PIXEL_YC* in, int pitch, const uint8_t* given,
                         uint8_t* planes) {
    const yc_kernels& k = yc_kernels_used();
    yc_coeffs c[2];
    coeffs_for(f, c);
    const int bytes = sample_bytes(f);
    const int cw = chroma_width(f), ch = chroma_height(f), sx = chroma_shift_x(f), sy = chroma_shift_y(f);
    const int bw = 1 << sx, bh = 1 << sy;
    const bool mono = f.chroma == chroma_mono;
    uint8_t* luma_out = planes;
    uint8_t* cb_out = luma_out + static_cast<size_t>(f.w) * f.h * bytes;
    uint8_t* cr_out = cb_out + static_cast<size_t>(cw) * ch * bytes;
    const plane_set g = given ? planes_of(f, given) : plane_set{nullptr, nullptr, nullptr};
    bool changed = given == nullptr;
    const size_t w = static_cast<size_t>(f.w);
    // The rows of one block row (one row for mono pictures), split.
    const int rows_max = mono ? 1 : bh;
    std::vector<int16_t> luma(w), cb(w * rows_max), cr(w * rows_max), was(std::max(f.w, cw)), was_cr(cw);
    std::vector<int> sum_cb(cw), sum_cr(cw);
    std::vector<int16_t> mean_cb(cw), mean_cr(cw);
    for (int y0 = 0; y0 < f.h; y0 += rows_max) {
        const int rows = std::min(rows_max, f.h - y0);
        for (int r = 0; r < rows; r++) {
            const int y = y0 + r;
            k.split(in + static_cast<ptrdiff_t>(y) * pitch, luma.data(), &cb[r * w], &cr[r * w], f.w);
            const size_t at = static_cast<size_t>(y) * w * bytes;
            row_from_yc(k, bytes, luma.data(), luma_out + at, f.w, c[0]);
            if (!changed) {
                row_to_yc(k, bytes, g.luma + at, was.data(), f.w, c[0]);
                changed = memcmp(was.data(), luma.data(), w * sizeof(int16_t)) != 0;
            }
            if (!changed && mono) {
                std::fill(was.begin(), was.end(), 0);
                changed = differs_from_blocks(&cb[0], f.w, 0, was.data()) || differs_from_blocks(&cr[0], f.w, 0, was.data());
            }
        }
        if (mono) continue;
        const int by = y0 >> sy;
        const size_t at = static_cast<size_t>(by) * cw * bytes;
        if (!changed) {
            row_to_yc(k, bytes, g.cb + at, was.data(), cw, c[1]);
            row_to_yc(k, bytes, g.cr + at, was_cr.data(), cw, c[1]);
            for (int r = 0; r < rows && !changed; r++) {
                changed = differs_from_blocks(&cb[r * w], f.w, sx, was.data()) ||
                          differs_from_blocks(&cr[r * w], f.w, sx, was_cr.data());
            }
        }
        if (sx == 0 && sy == 0) {  // 4:4:4: the samples themselves
            row_from_yc(k, bytes, &cb[0], cb_out + at, cw, c[1]);
            row_from_yc(k, bytes, &cr[0], cr_out + at, cw, c[1]);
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
        row_from_yc(k, bytes, mean_cb.data(), cb_out + at, cw, c[1]);
        row_from_yc(k, bytes, mean_cr.data(), cr_out + at, cw, c[1]);
    }
    return changed;
}

void yc_to_planes(const y4m_format& f, const PIXEL_YC* in, int pitch, uint8_t* planes) {
    convert_back(f, in, pitch, nullptr, planes);
}

void yc_to_planes_unless_same(const y4m_format& f, const PIXEL_YC* in, int pitch, const uint8_t* given,
                              uint8_t* planes) {
    // Every 8-bit sample comes back as it was, and a block of equal chroma
    // samples averages to itself: the conversion is given itself when the
    // frame is unchanged, with nothing to check.
    if (f.depth == 8) {
        convert_back(f, in, pitch, nullptr, planes);
    } else if (!convert_back(f, in, pitch, given, planes)) {
        memcpy(planes, given, frame_bytes(f));
    }
}
