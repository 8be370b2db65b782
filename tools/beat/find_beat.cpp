#include "tools/beat/find_beat.h"

#include <math.h>

#include <algorithm>
#include <vector>

#include "tools/beat/beat_grid.h"
#include "tools/beat/onset.h"

const double beat_min_bpm = 60;
const double beat_max_bpm = 200;
const double beat_reliable_confidence = 0.35;

namespace {

const double two_pi = 6.283185307179586476925286766559;
// Where the envelope is looked at around a beat or the midpoint between two.
const double strength_tolerance_s = 0.02;
// Of two tempo octaves, the faster wins when the slower grid's off-beats are
// struck at least off_beat_share as hard as its beats (a snare on 2 and 4,
// a kick on every beat); where they hold only soft notes (hats, shakers),
// the slower one does. From fast_octave_bpm up that is not enough: a slow
// song's even eighths (piano, strings, hats) are struck nearly as hard as
// its beats. There the faster octave wins only where the off-beats are the
// louder ones above high_band_hz, twice as loud (a backbeat snare over a
// kick: drum and bass), or where every beat is struck alike (a metronome).
const double off_beat_share = 0.3;
const double fast_octave_bpm = 145;
const double backbeat_high_share = 2.0;
const double alike_share = 0.98;
// How much harder the notes on a moved grid's beats must be struck for
// strongest_phase to take it.
const double stronger_phase_share = 1.2;
// For swing_beat: how hard the note a third of a beat after the grid's beats
// must be struck against those on them, and how little may sound a third of
// a beat before them against it.
const double swing_pair_share = 0.3;
const double swing_gap_share = 0.2;
// How much harder the kick and bass must strike half a beat later for
// low_band_half to move the grid there, and how loud they must be there
// against all the notes on the beats.
const double low_half_share = 1.25;
const double low_presence_share = 0.1;
// Points a beat is cut into for beat_contrast.
const int contrast_points = 8;
// Below this contrast there is no beat at all (noise, a steady tone).
const double no_beat_confidence = 0.1;
// Scale of half_beat_clarity: off-beats half as loud as the beats leave the
// confidence at the contrast.
const double half_beat_weight = 2;
// How far the fitted tempo may leave 60..200 BPM (the search covers the range,
// the fit may end a little outside it).
const double range_slack = 0.05;
// The slowest pulse the grid is fitted on.
const double pulse_min_bpm = 200;

struct octave_check {
    double on, off;  // mean accent on the half of the faster grid's beats the slower one keeps, and the other
    int on_offset;   // 0 or 1: which half of the faster grid's beats the slower grid keeps
};

// The slower grid keeps every other beat of the faster one: the half the
// onsets lean to, each by how hard it is struck (its accent) and how close
// it lies to that half's beats (the cosine of its place on the slower
// grid's beat circle). Counting every onset, not only those at the beats,
// keeps the beat where the notes are, not on a loud off-beat or two.
octave_check compare_halves(const onset_envelope& env, const std::vector<onset>& onsets, const beat_grid& fast,
                            double from_s, double to_s) {
    double even = mean_on_grid(env, env.accent, fast, from_s, to_s, 2, 0, strength_tolerance_s);
    double odd = mean_on_grid(env, env.accent, fast, from_s, to_s, 2, 1, strength_tolerance_s);
    double lean = 0;
    for (const onset& o : onsets)
        lean += sqrt(o.weight) * cos(two_pi * (o.time_s - fast.phase_s) / (2 * fast.period_s));
    if (lean >= 0) return {even, odd, 0};
    return {odd, even, 1};
}

// Whether the faster octave, the grid fast, is the beat rather than every
// other of its beats.
bool faster_octave_wins(const onset_envelope& env, const std::vector<onset>& onsets, const beat_grid& fast,
                        double from_s, double to_s) {
    octave_check halves = compare_halves(env, onsets, fast, from_s, to_s);
    if (60 / fast.period_s < fast_octave_bpm) return halves.off >= off_beat_share * halves.on;
    if (halves.off >= alike_share * halves.on) return true;
    double on = mean_on_grid(env, env.high_accent, fast, from_s, to_s, 2, halves.on_offset, strength_tolerance_s);
    double off = mean_on_grid(env, env.high_accent, fast, from_s, to_s, 2, 1 - halves.on_offset, strength_tolerance_s);
    return off > 0 && off >= backbeat_high_share * on;
}

// The grid moved by a third or a quarter of a beat, where its beats then
// fall on harder-struck notes: the phase search and least squares settle
// between the beats and swung eighths (at two thirds of a beat), or lean
// on a pushed note a sixteenth early.
beat_grid strongest_phase(const onset_envelope& env, const std::vector<onset>& onsets, const beat_grid& grid,
                          double from_s, double to_s) {
    static const double shifts[] = {1.0 / 3, -1.0 / 3, 0.25, -0.25};
    beat_grid best = grid;
    double best_on = mean_on_grid(env, env.accent, grid, from_s, to_s, 1, 0, strength_tolerance_s);
    for (double shift : shifts) {
        beat_grid moved = {grid.period_s, grid.phase_s + shift * grid.period_s};
        double on = mean_on_grid(env, env.accent, moved, from_s, to_s, 1, 0, strength_tolerance_s);
        if (on > stronger_phase_share * best_on) {
            best = moved;
            best_on = on;
        }
    }
    return best.phase_s == grid.phase_s ? grid : settle_grid(onsets, best);
}

// The grid moved by half a beat, where the kick and bass (the accent below
// low_band_hz) strike the other half clearly harder: the broadband onsets
// can lean to the off-beats (a piano or hats pushing them), but the kick
// marks the downbeat side.
beat_grid low_band_half(const onset_envelope& env, const std::vector<onset>& onsets, const beat_grid& grid,
                        double from_s, double to_s) {
    beat_grid half = {grid.period_s, grid.phase_s + grid.period_s / 2};
    double on = mean_on_grid(env, env.low_accent, grid, from_s, to_s, 1, 0, strength_tolerance_s);
    double off = mean_on_grid(env, env.low_accent, half, from_s, to_s, 1, 0, strength_tolerance_s);
    double all = mean_on_grid(env, env.accent, grid, from_s, to_s, 1, 0, strength_tolerance_s);
    if (!(off > low_half_share * on) || !(off >= low_presence_share * all)) return grid;
    return settle_grid(onsets, half);
}

// The grid moved a third of a beat later where its beats fall on the second
// note of swung pairs: the long-short pair starts on the beat, so a third of
// a beat after each of the grid's beats there is a note (the beat) and a
// third before it next to none, where on the beat the swung eighth falls a
// third of a beat before the next beat.
beat_grid swing_beat(const onset_envelope& env, const std::vector<onset>& onsets, const beat_grid& grid,
                     double from_s, double to_s) {
    beat_grid later = {grid.period_s, grid.phase_s + grid.period_s / 3};
    beat_grid earlier = {grid.period_s, grid.phase_s - grid.period_s / 3};
    double on = mean_on_grid(env, env.accent, grid, from_s, to_s, 1, 0, strength_tolerance_s);
    double after = mean_on_grid(env, env.accent, later, from_s, to_s, 1, 0, strength_tolerance_s);
    double before = mean_on_grid(env, env.accent, earlier, from_s, to_s, 1, 0, strength_tolerance_s);
    if (!(after >= swing_pair_share * on) || !(before <= swing_gap_share * after)) return grid;
    return settle_grid(onsets, later);
}

beat_grid slower_grid(const beat_grid& fast, int offset) {
    return {2 * fast.period_s, fast.phase_s + offset * fast.period_s};
}

// How much harder the sound is struck on the grid's beats than anywhere in
// between: 1 - (mean accent at seven points evenly between the beats) /
// (mean accent at the beats). Noise, a steady tone or a grid that misses the
// beat gives about 0: the accent at the beats is no larger than anywhere.
double beat_contrast(const onset_envelope& env, const beat_grid& grid, double from_s, double to_s) {
    double on = mean_on_grid(env, env.accent, grid, from_s, to_s, 1, 0, strength_tolerance_s);
    if (!(on > 0)) return 0;
    double between = 0;
    for (int s = 1; s < contrast_points; ++s) {
        beat_grid shifted = {grid.period_s, grid.phase_s + s * grid.period_s / contrast_points};
        between += mean_on_grid(env, env.accent, shifted, from_s, to_s, 1, 0, strength_tolerance_s);
    }
    between /= contrast_points - 1;
    return std::max(0.0, std::min(1.0, 1 - between / on));
}

// How clearly the grid's beats, rather than the points half a beat later,
// are the beat, by values (an accent): half_beat_weight * (1 - mean half a
// beat later / mean at the beats). Where the off-beats are struck about as
// hard (a syncopated kick, even eighths), the grid could as well be half a
// beat off, and the tempo alone is sure.
double half_beat_clarity(const onset_envelope& env, const std::vector<double>& values, const beat_grid& grid,
                         double from_s, double to_s) {
    double on = mean_on_grid(env, values, grid, from_s, to_s, 1, 0, strength_tolerance_s);
    if (!(on > 0)) return 0;
    beat_grid half = {grid.period_s, grid.phase_s + grid.period_s / 2};
    double off = mean_on_grid(env, values, half, from_s, to_s, 1, 0, strength_tolerance_s);
    return std::max(0.0, std::min(1.0, half_beat_weight * (1 - off / on)));
}

}  // namespace

beat_result find_beat(const float* samples, size_t count, int rate) {
    beat_result result;
    onset_envelope env = onset_strength(samples, count, rate);
    std::vector<onset> onsets = pick_onsets(env);
    result.onsets = int(onsets.size());
    if (onsets.size() < 4) return result;
    double guess = autocorrelation_period(env, env.accent, beat_min_bpm, beat_max_bpm);
    if (!(guess > 0)) return result;
    // The grid is fitted on the pulse at 200..400 BPM (the eighths or
    // sixteenths of the beat), where the beats and the notes between them add
    // up: fitted at the beat itself, eighths struck as hard as the beats
    // would cancel them. Every other pulse is then the beat if that is
    // within 60..200 BPM, and of the two octaves left the slower one is
    // decided on the accent of its off-beats (faster_octave_wins).
    double guess_bpm = 60 / guess;
    beat_grid pulse = fit_grid(onsets, guess / (guess_bpm * 2 >= pulse_min_bpm ? 2 : 4));
    if (!(pulse.period_s > 0)) return result;
    double from = onsets.front().time_s, to = onsets.back().time_s;
    beat_grid grid = pulse;
    if (60 / pulse.period_s > beat_max_bpm)
        grid = settle_grid(onsets, slower_grid(pulse, compare_halves(env, onsets, pulse, from, to).on_offset));
    bool has_slower = 30 / grid.period_s >= beat_min_bpm * (1 - range_slack);
    if (has_slower && !faster_octave_wins(env, onsets, grid, from, to))
        grid = settle_grid(onsets, slower_grid(grid, compare_halves(env, onsets, grid, from, to).on_offset));

    grid = strongest_phase(env, onsets, grid, from, to);
    grid = swing_beat(env, onsets, grid, from, to);
    beat_grid kept = grid;
    grid = low_band_half(env, onsets, grid, from, to);
    bool moved_by_low_band = grid.phase_s != kept.phase_s;

    // Least squares on a handful of stray onsets can run off anywhere.
    double bpm = 60 / grid.period_s;
    if (!(bpm >= beat_min_bpm * (1 - range_slack) && bpm <= beat_max_bpm * (1 + range_slack))) return result;

    double contrast = beat_contrast(env, grid, from, to);
    if (contrast < no_beat_confidence) return result;
    // Where the kick and bass moved the grid, they alone say how clear the
    // beats are: the other notes lean to the off-beats.
    double clarity = half_beat_clarity(env, moved_by_low_band ? env.low_accent : env.accent, grid, from, to);
    result.confidence = std::min(contrast, clarity);
    result.found = true;
    result.reliable = result.confidence >= beat_reliable_confidence;
    result.bpm = bpm;
    result.first_beat_s = first_beat_at_or_after_zero(grid);
    beat_grid doubled = {grid.period_s / 2, grid.phase_s};
    result.doubled = {60 / doubled.period_s, first_beat_at_or_after_zero(doubled)};
    octave_check halves = compare_halves(env, onsets, grid, from, to);
    beat_grid halved = slower_grid(grid, halves.on_offset);
    result.halved = {60 / halved.period_s, first_beat_at_or_after_zero(halved)};
    result.grid_offsets = offsets_from_grid(onsets, grid);
    return result;
}
