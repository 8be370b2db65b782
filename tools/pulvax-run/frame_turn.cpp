#include "tools/pulvax-run/frame_turn.h"

#include <string.h>

bool can_turn(const y4m_format& f, int degrees) {
    if (degrees == 0 || degrees == 180) return true;
    return (degrees == 90 || degrees == 270) && f.chroma != chroma_422 && f.chroma != chroma_411;
}

y4m_format turned_format(const y4m_format& f, int degrees) {
    y4m_format t = f;
    if (degrees == 90 || degrees == 270) {
        t.w = f.h;
        t.h = f.w;
    }
    return t;
}

// One plane of w x h samples of type T, its rows stride bytes apart, into
// packed rows. Clockwise by 90: the output's row y, column x is the input's
// row h-1-x, column y; by 180: row h-1-y, column w-1-x; by 270: row x,
// column w-1-y. In tiles, so that the columns read stay in the cache.
template <typename T>
static void turn_plane(const uint8_t* in, ptrdiff_t stride, int w, int h, int degrees, uint8_t* out) {
    const int ow = degrees == 180 ? w : h, oh = degrees == 180 ? h : w;
    const int tile = 64;
    for (int y0 = 0; y0 < oh; y0 += tile) {
        const int y1 = y0 + tile < oh ? y0 + tile : oh;
        for (int x0 = 0; x0 < ow; x0 += tile) {
            const int x1 = x0 + tile < ow ? x0 + tile : ow;
            for (int y = y0; y < y1; y++) {
                uint8_t* row = out + static_cast<size_t>(y) * ow * sizeof(T);
                for (int x = x0; x < x1; x++) {
                    int sx, sy;
                    if (degrees == 90) {
                        sx = y;
                        sy = h - 1 - x;
                    } else if (degrees == 180) {
                        sx = w - 1 - x;
                        sy = h - 1 - y;
                    } else {
                        sx = w - 1 - y;
                        sy = x;
                    }
                    memcpy(row + static_cast<size_t>(x) * sizeof(T),
                           in + sy * stride + static_cast<ptrdiff_t>(sx) * sizeof(T), sizeof(T));
                }
            }
        }
    }
}

void turn_planes(const y4m_format& f, const plane_rows& in, int degrees, uint8_t* out) {
    const y4m_format t = turned_format(f, degrees);
    const plane_rows to = packed_rows(t, out);
    for (int p = 0; p < plane_count(f); p++) {
        const int w = p == 0 ? f.w : chroma_width(f), h = plane_height(f, p);
        if (degrees == 0) {
            for (int y = 0; y < h; y++) {
                memcpy(to.data[p] + y * to.stride[p], in.data[p] + y * in.stride[p], plane_row_bytes(f, p));
            }
        } else {
            (sample_bytes(f) == 1 ? turn_plane<uint8_t> : turn_plane<uint16_t>)(in.data[p], in.stride[p], w, h,
                                                                              degrees, to.data[p]);
        }
    }
}
