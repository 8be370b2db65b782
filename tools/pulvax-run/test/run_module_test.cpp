// The tool's frame path through the real module, loaded from its file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/phase_table.h"
#include "effect/resample.h"
#include "tools/pulvax-run/run_module.h"
#include "tools/pulvax-run/yc_convert.h"

// Each test gets its own module load: SetUp loads the module file named by PULVAX_MODULE_PATH into
// host and finds the key positions from it, so every test starts from the tracks as a fresh load
// leaves them. TearDown unloads only when host.module is set, so a load that failed in SetUp is
// not unloaded.
class module_run : public testing::Test {
protected:
    // The loaded module; tests read its track array directly to see what the tool's calls left
    // there.
    editor_host host;
    // For each key, the index of that key's track in the module, filled by find_track_positions in
    // SetUp.
    int positions[key_count];

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(editor_load(host, PULVAX_MODULE_PATH, error)) << error;
        ASSERT_TRUE(find_track_positions(host.fp, positions, error)) << error;
    }
    void TearDown() override {
        if (host.module) editor_unload(host);
    }
    // Runs check_settings over the whole list before apply_settings, so a refused value fails here
    // before any track is written.
    void apply(const std::vector<track_setting>& settings) {
        std::string error;
        ASSERT_TRUE(check_settings(host, positions, settings, error)) << error;
        ASSERT_TRUE(apply_settings(host, positions, settings, error)) << error;
    }
};

// Sets only chroma, size and rate; depth and the other fields keep y4m_format's defaults, which is
// why layouts below set depth afterwards.
static y4m_format format_of(y4m_chroma chroma, int w, int h, int rate, int scale) {
    y4m_format f;
    f.chroma = chroma;
    f.w = w;
    f.h = h;
    f.rate = rate;
    f.scale = scale;
    return f;
}

// The module's labels put the seven keys at tracks 0 to 6 in key order; each range check names the
// option and its bounds in the tool's units (bpm in tenths: 10001 is 1000.1).
TEST_F(module_run, labels_give_the_positions_and_ranges) {
    const int expected[key_count] = {0, 1, 2, 3, 4, 5, 6};
    for (int k = 0; k < key_count; k++) EXPECT_EQ(positions[k], expected[k]) << k;
    std::string error;
    EXPECT_FALSE(check_track_range(host.fp, key_period, positions[key_period], 0, error));
    EXPECT_EQ(error, "--period must be between 1 and 10000");
    EXPECT_FALSE(check_track_range(host.fp, key_bpm, positions[key_bpm], 10001, error));
    EXPECT_EQ(error, "--bpm must be between 0.1 and 1000.0");
    EXPECT_FALSE(check_track_range(host.fp, key_start_frame, positions[key_start_frame], -301, error));
    EXPECT_EQ(error, "--start-frame must be between -300 and 300");
    // Values that would wrap to an in-range int are refused as they are.
    EXPECT_FALSE(check_track_range(host.fp, key_bpm, positions[key_bpm], 4294967300LL, error));
    // 2^32 + 5 would become 5 if cut to 32 bits, which is inside the ref-x range; the check must
    // refuse the full value.
    EXPECT_FALSE(check_track_range(host.fp, key_ref_x, positions[key_ref_x], 4294967296LL + 5, error));
    // -300 is the lower edge itself and passes.
    EXPECT_TRUE(check_track_range(host.fp, key_start_frame, positions[key_start_frame], -300, error));
}

// The tempo goes through the module's coupling at the stream's rate, which
// the warm-up frame has shown it.
TEST_F(module_run, bpm_reaches_the_period_at_the_stream_rate) {
    std::string error;
    // 30000/1001 is about 29.97 fps; at 120 bpm a beat lasts 0.5 s, about 14.985 frames.
    ASSERT_TRUE(module_start(host, positions, format_of(chroma_420, 16, 16, 30000, 1001), error)) << error;
    apply({{key_bpm, 1200}});
    // The period is held in hundredths of a frame (period-div 100): 1498 is 14.98 frames per beat
    // at that rate.
    EXPECT_EQ(host.track[positions[key_period]], 1498);
    EXPECT_EQ(host.track[positions[key_period_div]], 100);
    EXPECT_EQ(host.track[positions[key_bpm]], 1200);
    // tracks_text prints the same three tracks, with bpm shown in whole beats and one decimal.
    EXPECT_NE(tracks_text(host, positions).find("period=1498 period-div=100 bpm=120.0"),
              std::string::npos)
        << tracks_text(host, positions);

    // At 25 fps a 120 bpm beat is 12.5 frames, so the period becomes 1250 over the same period-div
    // of 100.
    ASSERT_TRUE(module_start(host, positions, format_of(chroma_420, 16, 16, 25, 1), error)) << error;
    // The bpm track still holds 1200 from before; passing through 1201 makes the final 1200 a
    // change from the value before it.
    apply({{key_bpm, 1201}, {key_bpm, 1200}});
    EXPECT_EQ(host.track[positions[key_period]], 1250);
}

// A linear congruential step per byte, keeping the top 8 bits; the same seed always gives the same
// bytes.
static void fill_random(std::vector<uint8_t>& planes, uint32_t seed) {
    for (uint8_t& b : planes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
}

// The video-range conversion as the usage text gives it, written out here
// apart from the tool's loops: with k = 2^(depth-8), y = round((Y - 16k) *
// 4096 / 219k), c = round((C - 128k) * 4096 / 224k); back Y = round(y * 219k /
// 4096) + 16k, C = round(c * 224k / 4096) + 128k, clamped; chroma repeated
// over its bw x bh block and the block's mean taken back (halves up).
struct hand_conversion {
    // Only depth, w and h are read.
    y4m_format f;
    // Chroma block size in luma pixels: 2x2 for 4:2:0, 2x1 for 4:2:2, 1x1 for 4:4:4.
    int bw, bh;
    // floor((2n + d) / 2d), that is floor(n/d + 1/2); for negative a the ceiling form turns C++'s
    // truncation into a floor. n = -3, d = 2: a = -4, b = 4, -((4 + 3) / 4) = -1, so -1.5 rounds
    // up to -1; n = 3 gives 8 / 4 = 2.
    static long long half_up(long long n, long long d) {  // round(n / d), d > 0
        const long long a = 2 * n + d, b = 2 * d;
        return a >= 0 ? a / b : -((-a + b - 1) / b);
    }
    // 1 at 8 bits, 4 at 10, 256 at 16.
    int k() const { return 1 << (f.depth - 8); }
    int bytes() const { return f.depth > 8 ? 2 : 1; }
    // Rounded up so a partial block at the right edge keeps its own sample: 21 wide with bw 2
    // gives 11.
    int cw() const { return (f.w + bw - 1) / bw; }
    int ch() const { return (f.h + bh - 1) / bh; }
    // Planes are Y, then Cb, then Cr, indexed in samples; two-byte samples are stored low byte
    // first.
    int get(const std::vector<uint8_t>& p, size_t i) const {
        return bytes() == 1 ? p[i] : p[2 * i] | p[2 * i + 1] << 8;
    }
    // Clamps to 0..2^depth - 1 before storing, so out-of-range results are held to the depth's
    // range.
    void put(std::vector<uint8_t>& p, size_t i, long long v) const {
        const long long top = (1LL << f.depth) - 1;
        v = v < 0 ? 0 : v > top ? top : v;
        if (bytes() == 1) {
            p[i] = static_cast<uint8_t>(v);
        } else {
            p[2 * i] = static_cast<uint8_t>(v & 0xFF);
            p[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
    // Each pixel takes the chroma sample of its block. At 8 bits Y 235 gives (235 - 16) * 4096 /
    // 219 = 4096 and C 240 gives 112 * 4096 / 224 = 2048. Words far above a 10-bit depth, such as
    // 65535, give about 306000, which sat holds to 32767.
    std::vector<PIXEL_YC> to_yc(const std::vector<uint8_t>& planes) const {
        std::vector<PIXEL_YC> yc(static_cast<size_t>(f.w) * f.h);
        // Cb starts at sample area and Cr at area + chroma.
        const size_t area = yc.size(), chroma = static_cast<size_t>(cw()) * ch();
        for (int y = 0; y < f.h; y++) {
            for (int x = 0; x < f.w; x++) {
                // c is the chroma sample of the block holding (x, y).
                const size_t i = static_cast<size_t>(y) * f.w + x, c = static_cast<size_t>(y / bh) * cw() + x / bw;
                const long long yv = half_up((get(planes, i) - 16LL * k()) * 4096, 219LL * k());
                const long long cb = half_up((get(planes, area + c) - 128LL * k()) * 4096, 224LL * k());
                const long long cr = half_up((get(planes, area + chroma + c) - 128LL * k()) * 4096, 224LL * k());
                const auto sat = [](long long v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
                yc[i] = {sat(yv), sat(cb), sat(cr)};
            }
        }
        return yc;
    }
    // Luma comes back pixel by pixel; chroma is the mean of the block's pixels, then scaled back.
    std::vector<uint8_t> to_planes(const std::vector<PIXEL_YC>& yc) const {
        const size_t area = yc.size(), chroma = static_cast<size_t>(cw()) * ch();
        // 64x48 at 4:2:0 and 8 bits: 3072 + 2 * 768 = 4608 bytes.
        std::vector<uint8_t> planes((area + 2 * chroma) * bytes());
        // y = 4096 at 8 bits gives 219 + 16 = 235.
        for (size_t i = 0; i < area; i++) put(planes, i, half_up(yc[i].y * 219LL * k(), 4096) + 16 * k());
        for (int cy = 0; cy < ch(); cy++) {
            for (int cx = 0; cx < cw(); cx++) {
                long long cb = 0, cr = 0, n = 0;
                // The bounds stop at the picture's edge, so n counts only pixels inside it and an
                // edge block averages fewer.
                for (int y = cy * bh; y < f.h && y < (cy + 1) * bh; y++) {
                    for (int x = cx * bw; x < f.w && x < (cx + 1) * bw; x++, n++) {
                        cb += yc[static_cast<size_t>(y) * f.w + x].cb;
                        cr += yc[static_cast<size_t>(y) * f.w + x].cr;
                    }
                }
                const size_t c = static_cast<size_t>(cy) * cw() + cx;
                // Two roundings, the mean first and then the scaling, each halves up.
                put(planes, area + c, half_up(half_up(cb, n) * 224 * k(), 4096) + 128 * k());
                put(planes, area + chroma + c, half_up(half_up(cr, n) * 224 * k(), 4096) + 128 * k());
            }
        }
        return planes;
    }
};

// Frames 0..9 of a ten-frame cycle: the unchanged ones are left to the
// frame as read (out untouched: deep samples and words beyond a 10-bit
// depth are written as they came), the bouncing ones equal the reference
// resampling of the same samples, both conversions worked out by
// hand_conversion.
TEST_F(module_run, frames_match_the_reference_path) {
    // A format paired with its chroma block size for hand_conversion.
    struct layout {
        y4m_format f;
        int bw, bh;
    };
    // Odd sizes such as 37x23 and 21x7 leave partial chroma blocks on the right and bottom edges.
    layout layouts[] = {{format_of(chroma_420, 64, 48, 30, 1), 2, 2},
                        {format_of(chroma_444, 37, 23, 30, 1), 1, 1},
                        {format_of(chroma_422, 18, 9, 30, 1), 2, 1},
                        {format_of(chroma_420, 21, 7, 30, 1), 2, 2},
                        {format_of(chroma_420, 21, 7, 30, 1), 2, 2}};
    layouts[3].f.depth = 10;  // random words: most beyond the depth
    // At 16 bits every word is within the depth, with k = 256.
    layouts[4].f.depth = 16;
    for (const layout& l : layouts) {
        const y4m_format& f = l.f;
        const hand_conversion hand = {f, l.bw, l.bh};
        std::string error;
        ASSERT_TRUE(module_start(host, positions, f, error)) << error;
        // Reference point (20, 9), a ten-frame period, phase length 1, starting at frame 0: the
        // same cycle as beat below, so frame_phase predicts which frames bounce.
        apply({{key_ref_x, 20}, {key_ref_y, 9}, {key_period_div, 1}, {key_period, 10},
               {key_stretch_frames, 1}, {key_start_frame, 0}});
        const beat_tracks beat = {10, 1, 1, 0};
        std::vector<uint8_t> in(frame_bytes(f));
        for (int frame = 0; frame < 10; frame++) {
            // A different, repeatable input for each frame.
            fill_random(in, 100 + frame);
            frame_result r;
            // Three 0xEE bytes: an unchanged frame must leave out exactly as it was, neither
            // resized nor filled.
            const std::vector<uint8_t> untouched(3, 0xEE);
            std::vector<uint8_t> out = untouched;
            ASSERT_TRUE(module_frame(host, f, frame, packed_rows(f, in.data()), out, r, error)) << error;
            const int phase = frame_phase(beat, frame);
            // Phase 0 means no bounce, and changed must say the same.
            EXPECT_EQ(r.changed, phase != 0) << frame;
            EXPECT_TRUE(r.timed);
            const std::string where = "frame " + std::to_string(frame) + " " + std::to_string(f.w) + "x" +
                                      std::to_string(f.h) + " " + std::to_string(f.depth) + " bits";
            if (phase == 0) {
                EXPECT_EQ(out, untouched) << where;
                continue;
            }
            // The expected frame: converted by hand, resampled by resample_reference around (20,
            // 9) with a row stride of f.w, converted back, and compared byte for byte.
            const std::vector<PIXEL_YC> src = hand.to_yc(in);
            std::vector<PIXEL_YC> dst(src.size());
            resample_reference(phase_job(src.data(), dst.data(), f.w, f.h, f.w, 20, 9, phase));
            EXPECT_EQ(out, hand.to_planes(dst)) << where;
            // A bouncing frame must differ from its input.
            EXPECT_NE(out, in);
        }
    }
}

// The tool's defaults for footage as the module's tracks end up holding them:
// the reference point at the centre of the picture (each coordinate not
// given; held to the track's 0..2000), the phase length for the rate
// (round(fps * 0.13 / 4): 1 at 24 and 30 fps, 2 at 50 and 60), and the notes.
TEST_F(module_run, footage_defaults_reach_the_tracks) {
    // Shorthand for the value that asks for the rate's own phase length.
    const long long a = stretch_auto;
    const struct {
        int w, h, rate, scale;
        std::vector<track_setting> settings;
        int ref_x, ref_y, stretch;
        const char* note;  // a piece of the notes, or "" for none
    } cases[] = {
        {1920, 1080, 30, 1, {}, 960, 540, 1, "reference point x 960, y 540: the centre of the 1920x1080 picture"},
        {1080, 1920, 60, 1, {}, 540, 960, 2, "stretch-frames 2: bounces of about 0.13 s at 60 fps"},
        {1280, 720, 24, 1, {}, 640, 360, 1, "stretch-frames 1: bounces of about 0.13 s at 24 fps"},
        {720, 576, 50, 1, {}, 360, 288, 2, "stretch-frames 2"},
        {1280, 720, 30000, 1001, {}, 640, 360, 1, "at 29.97 fps"},
        {7680, 4320, 30, 1, {}, 2000, 2000, 1, "x 2000, y 2000: as near the centre as the track reaches"},
        {1920, 1080, 30, 1, {{key_ref_x, 10}}, 10, 540, 1, "reference point y 540: the centre"},
        {1920, 1080, 60, 1, {{key_stretch_frames, 3}}, 960, 540, 3, ""},
        {1920, 1080, 60, 1, {{key_stretch_frames, 3}, {key_stretch_frames, a}}, 960, 540, 2, "stretch-frames 2"},
        {1920, 1080, 60, 1, {{key_stretch_frames, a}, {key_stretch_frames, 3}}, 960, 540, 3, ""},
    };
    // Each case starts the module on a 16x16 picture at the case's rate; the footage size goes to
    // footage_defaults on its own, so the centre comes from c.w and c.h. 7680x4320 would centre at
    // 3840, 2160 and is held to 2000. Of two stretch settings the later decides: 3 then auto gives
    // 2 with its note; auto then 3 gives 3 and no stretch note.
    for (const auto& c : cases) {
        y4m_format f = format_of(chroma_420, 16, 16, c.rate, c.scale);
        std::string error;
        ASSERT_TRUE(module_start(host, positions, f, error)) << error;
        std::vector<track_setting> settings = c.settings;
        std::vector<std::string> notes;
        // Adds defaults to settings and explanations to notes; nothing reaches the tracks until
        // apply.
        footage_defaults(host, positions, c.w, c.h, c.rate, c.scale, settings, notes);
        apply(settings);
        const std::string where = std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.rate);
        EXPECT_EQ(host.track[positions[key_ref_x]], c.ref_x) << where;
        EXPECT_EQ(host.track[positions[key_ref_y]], c.ref_y) << where;
        EXPECT_EQ(host.track[positions[key_stretch_frames]], c.stretch) << where;
        std::string all;
        for (const std::string& n : notes) all += n + "\n";
        // An empty note means no note about stretch-frames at all.
        if (*c.note) {
            EXPECT_NE(all.find(c.note), std::string::npos) << where << ": " << all;
        } else {
            EXPECT_EQ(all.find("stretch-frames"), std::string::npos) << where << ": " << all;
        }
    }
}
