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

// One plane of w x h samples of bytes each. Clockwise by 90: the output's
// row y, column x is the input's row h-1-x, column y; by 180: row h-1-y,
// column w-1-x; by 270: row x, column w-1-y.
static void turn_plane(const uint8_t* in, int w, int h, int bytes, int degrees, uint8_t* out) {
    const int ow = degrees == 180 ? w : h, oh = degrees == 180 ? h : w;
    for (int y = 0; y < oh; y++) {
        uint8_t* row = out + static_cast<size_t>(y) * ow * bytes;
        for (int x = 0; x < ow; x++) {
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
            memcpy(row + static_cast<size_t>(x) * bytes, in + (static_cast<size_t>(sy) * w + sx) * bytes, bytes);
        }
    }
}

void turn_planes(const y4m_format& f, const uint8_t* in, int degrees, uint8_t* out) {
    if (degrees == 0) {
        memcpy(out, in, frame_bytes(f));
        return;
    }
    const int bytes = sample_bytes(f);
    turn_plane(in, f.w, f.h, bytes, degrees, out);
    if (f.chroma == chroma_mono) return;
    const size_t luma = static_cast<size_t>(f.w) * f.h * bytes;
    const size_t chroma = static_cast<size_t>(chroma_width(f)) * chroma_height(f) * bytes;
    for (int p = 0; p < 2; p++) {
        turn_plane(in + luma + p * chroma, chroma_width(f), chroma_height(f), bytes, degrees, out + luma + p * chroma);
    }
}
