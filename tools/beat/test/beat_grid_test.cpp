// The tempo guess on onset envelopes made by hand.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "tools/beat/beat_grid.h"
#include "tools/beat/onset.h"

namespace {

// An accent envelope of 40 s at 200 values a second: a hit every beat at
// bpm, over a slowly wandering level of held, ringing notes (random steps
// smoothed over about a second) that correlates with itself at every short
// lag, more the shorter.
onset_envelope hits_over_ringing(double bpm, double ringing, unsigned seed) {
    onset_envelope env;
    env.hop_s = 0.005;
    const size_t n = 8000;
    env.accent.assign(n, 0.0);
    unsigned state = seed;
    double level = 0, smooth = 0;
    for (size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        level += (double(state >> 8) / double(1u << 24) - 0.5) * 0.2;
        level *= 0.995;
        smooth += (level - smooth) * 0.02;
        env.accent[i] = ringing * (1 + smooth);
    }
    double period = 60 / bpm / env.hop_s;
    for (double t = 10; t < double(n); t += period) env.accent[size_t(t)] += 1;
    return env;
}

TEST(autocorrelation_period, finds_the_beat_under_notes_that_ring_on) {
    // BPM, level of the ringing notes under hits of 1
    const struct {
        double bpm, ringing;
    } cases[] = {{140, 0.5}, {97, 0.5}, {123.4, 0.3}, {175, 0.3}, {66, 0.5}, {110, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpm << " BPM, ringing " << c.ringing);
        onset_envelope env = hits_over_ringing(c.bpm, c.ringing, 7);
        double period = autocorrelation_period(env, env.accent, 60, 200);
        ASSERT_GT(period, 0);
        // The guess may be the beat or a multiple of it in range (halving
        // and doubling are decided on the fitted grid), never anything else.
        double ratio = 60 / c.bpm / period;
        double octave = pow(2, floor(log2(ratio) + 0.5));
        EXPECT_NEAR(ratio / octave, 1, 0.01) << "guessed " << 60 / period << " BPM";
    }
}

}  // namespace
