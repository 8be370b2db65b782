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
static void spread_chroma(const int16_t* cb, const int16_t* cr, int sx, PIXEL_YC* row, int w) {
    for (int x = 0; x < w; x++) {
        row[x].cb = cb[x >> sx];
        row[x].cr = cr[x >> sx];
    }
}

void planes_to_yc(const y4m_format& f, const uint8_t* planes, PIXEL_YC* out, int pitch) {
    const yc_kernels& k = yc_kernels_used();
    yc_coeffs c[2];
    coeffs_for(f, c);
    const int bytes = sample_bytes(f);
    const int cw = chroma_width(f), sx = chroma_shift_x(f), sy = chroma_shift_y(f);
    const plane_set p = planes_of(f, planes);
    const bool mono = f.chroma == chroma_mono;
    std::vector<int16_t> luma(f.w), cb(cw), cr(cw);
    for (int y = 0; y < f.h; y++) {
        PIXEL_YC* row = out + static_cast<ptrdiff_t>(y) * pitch;
        row_to_yc(k, bytes, p.luma + static_cast<size_t>(y) * f.w * bytes, luma.data(), f.w, c[0]);
        // A chroma row is converted once for the rows of its blocks.
        if (!mono && (y == 0 || (y >> sy) != ((y - 1) >> sy))) {
            const size_t at = static_cast<size_t>(y >> sy) * cw * bytes;
            row_to_yc(k, bytes, p.cb + at, cb.data(), cw, c[1]);
            row_to_yc(k, bytes, p.cr + at, cr.data(), cw, c[1]);
        }
        for (int x = 0; x < f.w; x++) row[x].y = luma[x];
        if (mono) {
            for (int x = 0; x < f.w; x++) row[x].cb = row[x].cr = 0;
        } else {
            spread_chroma(cb.data(), cr.data(), sx, row, f.w);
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
    std::vector<int16_t> luma(f.w), was(given ? std::max(f.w, cw) : 0), was_cr(given ? cw : 0);
    for (int y = 0; y < f.h; y++) {
        const PIXEL_YC* row = in + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < f.w; x++) luma[x] = row[x].y;
        const size_t at = static_cast<size_t>(y) * f.w * bytes;
        row_from_yc(k, bytes, luma.data(), luma_out + at, f.w, c[0]);
        if (!changed) {
            row_to_yc(k, bytes, g.luma + at, was.data(), f.w, c[0]);
            changed = memcmp(was.data(), luma.data(), static_cast<size_t>(f.w) * sizeof(int16_t)) != 0;
        }
    }
    if (mono) {
        for (int y = 0; y < f.h && !changed; y++) {
            const PIXEL_YC* row = in + static_cast<ptrdiff_t>(y) * pitch;
            for (int x = 0; x < f.w; x++) changed = changed || row[x].cb != 0 || row[x].cr != 0;
        }
        return changed;
    }
    std::vector<int> sum_cb(cw), sum_cr(cw);
    std::vector<int16_t> mean_cb(cw), mean_cr(cw);
    for (int by = 0; by < ch; by++) {
        const int y0 = by * bh, y1 = y0 + bh < f.h ? y0 + bh : f.h;
        const size_t at = static_cast<size_t>(by) * cw * bytes;
        if (!changed) {
            row_to_yc(k, bytes, g.cb + at, was.data(), cw, c[1]);
            row_to_yc(k, bytes, g.cr + at, was_cr.data(), cw, c[1]);
        }
        std::fill(sum_cb.begin(), sum_cb.end(), 0);
        std::fill(sum_cr.begin(), sum_cr.end(), 0);
        for (int y = y0; y < y1; y++) {
            const PIXEL_YC* row = in + static_cast<ptrdiff_t>(y) * pitch;
            for (int x = 0; x < f.w; x++) {
                sum_cb[x >> sx] += row[x].cb;
                sum_cr[x >> sx] += row[x].cr;
            }
            if (!changed) {
                for (int x = 0; x < f.w; x++) {
                    changed = changed || row[x].cb != was[x >> sx] || row[x].cr != was_cr[x >> sx];
                }
            }
        }
        // Whole blocks have a power-of-two count: the mean is a shift.
        const int rows = y1 - y0, shift = sx + sy;
        for (int cx = 0; cx < cw; cx++) {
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
