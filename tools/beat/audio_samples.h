// Decoded sound, mixed down to one channel, as the beat finder takes it.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

// The most sound the readers hold: 30 minutes at 48 kHz, one channel (330
// MiB of floats), whatever the file's length and rate, so that a long mix
// is analysed in a bounded memory (its start: a tempo holds).
const size_t max_analysed_samples = size_t(30) * 60 * 48000;

struct audio_samples {
    std::vector<float> samples;  // mono, full scale -1..1
    int rate = 0;                // samples per second
    // Presentation time of the first sample, in seconds: beat times found in
    // the samples are shifted by this to land on the video's timeline. Zero
    // for WAV files.
    double start_s = 0;
    // The frame rate of the file's video stream as rate / scale, or 0 / 0
    // where the file has none.
    int video_fps_num = 0;
    int video_fps_den = 0;
    // The sound ran on past the samples the reader holds; the rest was not read.
    bool cut = false;
};

// Appends n samples, up to max in all (the rest is dropped and cut set),
// growing the store by at most the cap so that it never holds much more.
inline void add_samples(audio_samples& a, const float* p, size_t n, size_t max) {
    std::vector<float>& v = a.samples;
    if (v.size() >= max) {
        if (n) a.cut = true;
        return;
    }
    if (n > max - v.size()) {
        n = max - v.size();
        a.cut = true;
    }
    if (v.size() + n > v.capacity()) {
        size_t grown = v.capacity() < max / 2 ? v.capacity() * 2 : max;
        v.reserve(grown < v.size() + n ? v.size() + n : grown);
    }
    v.insert(v.end(), p, p + n);
}
