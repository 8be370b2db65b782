// Frames turned by quarter turns: a video file's picture stored on its side
// (a phone's portrait clip) turned upright before the filter, as players and
// ffmpeg show it.
#pragma once

#include <stdint.h>

#include "tools/pulvax-run/y4m.h"

// Whether frames in f can be turned by degrees (0, 90, 180 or 270, clockwise):
// a quarter turn of 4:2:2 or 4:1:1 would need chroma subsampled down the
// columns, which no layout here has.
bool can_turn(const y4m_format& f, int degrees);

// The format of f's frames turned by degrees: width and height swapped for a
// quarter turn, everything else kept.
y4m_format turned_format(const y4m_format& f, int degrees);

// One frame in f's layout turned clockwise by degrees into out, packed
// (frame_bytes(turned_format(f, degrees)) bytes); can_turn(f, degrees).
void turn_planes(const y4m_format& f, const plane_rows& in, int degrees, uint8_t* out);
