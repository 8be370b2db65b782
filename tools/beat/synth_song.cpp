/*
 * Builds test songs as mono samples and packs them into WAV files. synth_song steps through eighth
 * notes from the first beat and asks bar_eighth which instruments sound at each one. strike then
 * adds each instrument's decaying voice into a double-precision mix, and with end_bpm set the
 * tempo eases one beat at a time. One noise_source, seeded from the recipe, feeds every noisy
 * voice and the optional added noise, so a given seed gives the same samples on each run. The mix
 * is scaled down to a peak of at most 0.9, and encode_wav writes it as 16-bit PCM or 32-bit float,
 * repeating each sample on every channel.
 */
#include "tools/beat/synth_song.h"

#include <math.h>
#include <string.h>

#include <algorithm>

namespace {

const double two_pi = 6.283185307179586476925286766559;

struct noise_source {
    uint32_t state;
    // A 32-bit xorshift with shifts 13, 17 and 5; a zero state would stay zero, so synth_song sets
    // it to 1 in that case. Dividing by 2^31 and subtracting 1 maps the state into -1 up to just
    // under 1.
    double next() {  // uniform in -1..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state / 2147483648.0 - 1.0;
    }
};

enum instrument { kick, ghost_kick, snare, loud_snare, hat, shaker, house_bass, sub_bass, click, accent_click, chord, soft_chord };

// How long strike writes each voice. The bass lengths scale with the current beat, so notes
// shorten as the tempo rises.
double duration_s(instrument i, double beat_s) {
    switch (i) {
    case kick: case ghost_kick: return 0.6;
    case snare: case loud_snare: return 0.4;
    case hat: return 0.15;
    case shaker: return 0.2;
    case house_bass: return 0.45 * beat_s;
    case sub_bass: return 2 * beat_s;
    case click: case accent_click: return 0.05;
    default: return 1.5;
    }
}

// Value of the instrument tau seconds after it was struck.
double voice(instrument i, double tau, noise_source& noise, double& last_noise) {
    switch (i) {
    case kick: case ghost_kick: {
        // The phase is the integral of a frequency 45 + 90 exp(-tau/0.04) Hz, so the kick sweeps
        // down from 135 Hz to 45 Hz.
        double phase = 45 * tau + 90 * 0.04 * (1 - exp(-tau / 0.04));
        double body = exp(-tau / 0.18) * sin(two_pi * phase) + 0.3 * exp(-tau / 0.004) * noise.next();
        return (i == kick ? 0.9 : 0.45) * body;
    }
    case snare: case loud_snare:
        return (i == snare ? 0.45 : 0.8) * (0.7 * noise.next() * exp(-tau / 0.09) + 0.5 * sin(two_pi * 190 * tau) * exp(-tau / 0.06));
    case hat: case shaker: {
        // Subtracting the previous noise value acts as a high-pass filter; last_noise starts at 0
        // for each strike.
        double n = noise.next(), high = n - last_noise;
        last_noise = n;
        if (i == hat) return 0.15 * high * exp(-tau / 0.025);
        return 0.05 * high * std::min(1.0, tau / 0.01) * exp(-tau / 0.04);
    }
    case house_bass:
        return 0.35 * sin(two_pi * 55 * tau) * std::min(1.0, tau / 0.01) * exp(-tau / 0.25);
    case sub_bass:
        return 0.3 * sin(two_pi * 49 * tau) * std::min(1.0, tau / 0.02) * exp(-tau / 0.8);
    case click: case accent_click:
        return (i == click ? 0.4 : 0.6) * sin(two_pi * (i == click ? 1000 : 2000) * tau) * exp(-tau / 0.008);
    default: {
        // An A major triad; each note also gets its octave at half the level.
        static const double notes[3] = {220.0, 277.18, 329.63};
        double sum = 0;
        for (double f : notes) sum += sin(two_pi * f * tau) + 0.5 * sin(two_pi * 2 * f * tau);
        return (i == chord ? 0.1 : 0.07) * sum * std::min(1.0, tau / 0.005) * exp(-tau / 0.7);
    }
    }
}

void strike(std::vector<double>& out, int rate, double at_s, instrument i, double beat_s, noise_source& noise) {
    // Rounding up keeps every sample at or after the strike; a negative time starts at sample 0,
    // and end is cut at the mix length.
    size_t begin = size_t(std::max(0.0, ceil(at_s * rate)));
    size_t end = std::min(out.size(), size_t(ceil((at_s + duration_s(i, beat_s)) * rate)));
    double last_noise = 0;
    for (size_t n = begin; n < end; ++n) out[n] += voice(i, double(n) / rate - at_s, noise, last_noise);
}

// What sounds at eighth e (0..7) of a four-beat bar.
int bar_eighth(song_style style, int e, instrument* list) {
    int n = 0;
    bool on_beat = e % 2 == 0;
    int beat = e / 2;  // 0..3
    switch (style) {
    case style_four_on_the_floor:
        if (on_beat) list[n++] = kick;
        if (on_beat && (beat == 1 || beat == 3)) list[n++] = snare;
        if (!on_beat) list[n++] = hat, list[n++] = house_bass;
        break;
    case style_drum_and_bass:
        if (e == 0 || e == 4) list[n++] = kick;
        if (e == 5) list[n++] = ghost_kick;
        if (e == 2 || e == 6) list[n++] = loud_snare;
        if (!on_beat) list[n++] = hat;
        if (e == 0) list[n++] = sub_bass;
        break;
    case style_clicks:
        if (on_beat) list[n++] = beat == 0 ? accent_click : click;
        break;
    case style_ballad:
        if (e == 0) list[n++] = kick;
        if (e == 4) list[n++] = snare;
        if (on_beat) list[n++] = chord;
        list[n++] = shaker;
        break;
    case style_piano_eighths:
        list[n++] = on_beat ? chord : soft_chord;
        if (on_beat) list[n++] = house_bass;
        break;
    case style_swing:
        list[n++] = hat;
        if (e == 0) list[n++] = ghost_kick;
        if (on_beat) list[n++] = soft_chord;
        if (!on_beat) list[n++] = chord, list[n++] = snare;
        break;
    case style_offbeat_chords:
        if (on_beat) list[n++] = ghost_kick;
        if (!on_beat) list[n++] = chord, list[n++] = loud_snare;
        break;
    }
    return n;
}

// Writes the low byte first, the little-endian order WAV expects.
void put_u16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void put_u32(std::vector<unsigned char>& out, uint32_t v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

}  // namespace

// Any value not listed here, ballad included, gets "ballad".
const char* song_style_name(song_style style) {
    switch (style) {
    case style_four_on_the_floor: return "four on the floor";
    case style_drum_and_bass: return "drum and bass";
    case style_clicks: return "clicks";
    case style_piano_eighths: return "piano eighths";
    case style_swing: return "swing";
    case style_offbeat_chords: return "off-beat chords";
    default: return "ballad";
    }
}

std::vector<float> synth_song(const song_recipe& recipe) {
    // The length truncates seconds times rate, so a fraction of a sample is dropped.
    std::vector<double> mix(size_t(recipe.seconds * recipe.rate), 0.0);
    // Multiplying by the constant wraps mod 2^32 and spreads nearby seeds apart.
    noise_source noise = {recipe.seed * 2654435761u + 12345u};
    if (noise.state == 0) noise.state = 1;
    double beat_s = 60 / recipe.bpm;
    // Easing only happens when end_bpm is set and differs from bpm; otherwise beat_s stays fixed.
    bool eases = recipe.end_bpm > 0 && recipe.end_bpm != recipe.bpm;
    double beat_at = recipe.first_beat_s;  // where the tempo eases: the current beat
    for (long e = 0;; ++e) {
        if (eases && e % 2 == 0) {
            // Every second eighth advances beat_at by the previous beat's length. The tempo is
            // then set linearly by how far that beat lies between the first beat and the end.
            // Example: 120 to 123.6 BPM, first beat 1.0 s, song 30 s: the beat at 15.5 s is
            // 14.5/29 = 0.5 along, so 121.8 BPM.
            if (e > 0) beat_at += beat_s;
            double along = std::min(1.0, std::max(0.0, (beat_at - recipe.first_beat_s) / (recipe.seconds - recipe.first_beat_s)));
            beat_s = 60 / (recipe.bpm + (recipe.end_bpm - recipe.bpm) * along);
        }
        // Swung eighths: the second of each pair two thirds into the beat.
        double eighth = recipe.style == style_swing && e % 2 ? 2.0 / 3 : 0.5 * double(e % 2);
        // The steady tempo computes each time straight from e, so no rounding error builds up.
        // Example: e = 3 at 120 BPM, first beat 0.37 s: 0.37 + 1.5 × 0.5 = 1.12 s.
        double at = eases ? beat_at + eighth * beat_s : recipe.first_beat_s + (double(e / 2) + eighth) * beat_s;
        if (at >= recipe.seconds) break;
        instrument list[8];
        // e % 8 is the eighth within a four-beat bar.
        int n = bar_eighth(recipe.style, int(e % 8), list);
        for (int i = 0; i < n; ++i) strike(mix, recipe.rate, at, list[i], beat_s, noise);
    }
    if (recipe.noise) {
        double sum = 0;
        for (double v : mix) sum += v * v;
        double rms = mix.empty() ? 0 : sqrt(sum / mix.size());
        // Uniform noise in -a..a has RMS a / sqrt(3).
        double amplitude = 0.1 * rms * sqrt(3.0);
        for (double& v : mix) v += amplitude * noise.next();
    }
    double peak = 0;
    for (double v : mix) peak = std::max(peak, fabs(v));
    // Loud mixes are only scaled down; quiet ones keep their level.
    double gain = peak > 0.9 ? 0.9 / peak : 1.0;
    std::vector<float> out(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) out[i] = float(mix[i] * gain);
    return out;
}

std::vector<unsigned char> encode_wav(const std::vector<float>& samples, int rate, int channels, bool float32) {
    std::vector<unsigned char> out;
    unsigned width = float32 ? 4 : 2;
    uint32_t data_bytes = uint32_t(samples.size() * channels * width);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // 36 counts "WAVE", the 24-byte fmt chunk and the 8-byte data header.
    put_u32(out, 36 + data_bytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put_u32(out, 16);
    // Format tag 3 is IEEE float, 1 is integer PCM.
    put_u16(out, float32 ? 3 : 1);
    put_u16(out, channels);
    put_u32(out, rate);
    put_u32(out, rate * channels * width);
    put_u16(out, channels * width);
    put_u16(out, width * 8);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put_u32(out, data_bytes);
    for (float s : samples) {
        for (int c = 0; c < channels; ++c) {
            if (float32) {
                uint32_t u;
                // Copies the float's bits unchanged and writes them little-endian.
                memcpy(&u, &s, sizeof u);
                put_u32(out, u);
            } else {
                // Scales by 32768 and rounds half up, then clamps: 1.0 gives 32768, clamped to
                // 32767, while -1.0 gives -32768.
                double v = std::max(-32768.0, std::min(32767.0, floor(s * 32768.0 + 0.5)));
                // Keeps the low 16 bits of the two's-complement value, so -1 is written as 0xFFFF.
                put_u16(out, unsigned(int(v)) & 0xFFFF);
            }
        }
    }
    return out;
}
