/*
 * Drives the module through the editor host. module_start sizes the host's buffers and primes the
 * module with one frame at the stream's rate. footage_defaults puts the tool's defaults ahead of
 * the user's track settings and fills in --stretch-frames auto. check_settings checks every
 * setting against the module's ranges before apply_settings writes them. module_frame then carries
 * each frame from planes into the host, through editor_process and back, and reads a per-frame
 * time from the editor's title, which module_time_text summarises; tracks_text and
 * read_beat_tracks read the tracks back.
 */
#include "tools/pulvax-run/run_module.h"

#include <stdio.h>

#include <algorithm>

#include "shared/track_access.h"
#include "tools/beat/beat_editor.h"
#include "tools/pulvax-run/yc_convert.h"

bool module_start(editor_host& host, const int positions[key_count], const y4m_format& f,
                  std::string& error) {
    editor_set_frame_size(host, f.w, f.h, f.w);
    host.video_rate = f.rate;
    host.video_scale = f.scale;
    host.saving = FALSE;
    // Frame 0 is processed once so that the module has seen the stream's rate before any track
    // changes; a failure here stops the run.
    if (!editor_process(host, 0)) {
        error = "the module failed to process a frame";
        return false;
    }
    const int period = positions[key_period];
    // Only the period position is written, with the value host.track already holds, so no track
    // value changes.
    if (!editor_set_track(host, period, host.track[period])) {
        error = "the module refused its own period";
        return false;
    }
    return true;
}

bool check_settings(const editor_host& host, const int positions[key_count],
                    const std::vector<track_setting>& settings, std::string& error) {
    for (const track_setting& s : settings) {
        // Stops at the first setting out of range, with check_track_range's message in error; at
        // that point nothing has been set.
        if (!check_track_range(host.fp, s.key, positions[s.key], s.value, error)) return false;
    }
    return true;
}

bool apply_settings(editor_host& host, const int positions[key_count],
                    const std::vector<track_setting>& settings, std::string& error) {
    for (const track_setting& s : settings) {
        // In range (check_settings ran first), so the value fits a track.
        if (!editor_set_track(host, positions[s.key], static_cast<int>(s.value))) {
            // The message names the option of the first refused setting; settings before it stay
            // applied.
            error = std::string("the module refused ") + track_options[s.key].option;
            return false;
        }
    }
    return true;
}

// value within the range of the track at position.
static int in_track_range(const editor_host& host, int position, long long value) {
    // value is long long, so a setting far beyond int is clamped before the narrowing cast, and
    // the result always lies in [track_s, track_e].
    const int lo = host.fp.track_s[position], hi = host.fp.track_e[position];
    return static_cast<int>(value < lo ? lo : value > hi ? hi : value);
}

void footage_defaults(const editor_host& host, const int positions[key_count], int w, int h, int rate, int scale,
                      std::vector<track_setting>& settings, std::vector<std::string>& notes) {
    // given marks each key set at least once. stretch_auto_last ends true only when the last
    // --stretch-frames was auto, e.g. "--stretch-frames 3 --stretch-frames auto" but not the
    // reverse.
    bool given[key_count] = {};
    bool stretch_auto_last = false;
    for (track_setting& s : settings) {
        if (s.key < key_count) given[s.key] = true;
        if (s.key == key_stretch_frames) stretch_auto_last = s.value == stretch_auto;
    }
    // The rate's phase length, clamped to the track, replaces each stretch_auto placeholder that
    // parse_run_options put in for --stretch-frames auto.
    const int stretch = in_track_range(host, positions[key_stretch_frames], stretch_frames_for_rate(rate, scale));
    for (track_setting& s : settings) {
        if (s.key == key_stretch_frames && s.value == stretch_auto) s.value = stretch;
    }
    std::vector<track_setting> defaults;
    // Each coordinate the options leave alone.
    const struct {
        int key, centre;
        const char* name;
    } axes[2] = {{key_ref_x, w / 2, "x"}, {key_ref_y, h / 2, "y"}};
    std::string said;
    bool reached = true;
    for (const auto& a : axes) {
        if (given[a.key]) continue;
        // The centre is w/2 or h/2 (960 and 540 for 1920x1080), clamped to the track. reached
        // turns false if either axis was clamped, and the note then says so.
        const int v = in_track_range(host, positions[a.key], a.centre);
        defaults.push_back({a.key, v});
        reached = reached && v == a.centre;
        // said collects text such as "x 960, y 540" for the note.
        said += std::string(said.empty() ? "" : ", ") + a.name + " " + std::to_string(v);
    }
    if (!said.empty()) {
        notes.push_back("reference point " + said +
                        (reached ? ": the centre of the " : ": as near the centre as the track reaches, of the ") +
                        std::to_string(w) + "x" + std::to_string(h) + " picture (--ref-x, --ref-y to move it)");
    }
    // A note is due when no number was given, or when auto came last. A default setting is added
    // only in the first case, because an auto setting was already replaced in place.
    if (!given[key_stretch_frames] || stretch_auto_last) {
        if (!given[key_stretch_frames]) defaults.push_back({key_stretch_frames, stretch});
        char fps[32];
        // %.6g prints 30000/1001 as 29.97 and 30/1 as 30.
        snprintf(fps, sizeof fps, "%.6g", static_cast<double>(rate) / scale);
        notes.push_back("stretch-frames " + std::to_string(stretch) + ": bounces of about 0.13 s at " + fps +
                        " fps (--stretch-frames N to change)");
    }
    // Defaults go first so that the user's settings, applied after them in order, win.
    settings.insert(settings.begin(), defaults.begin(), defaults.end());
}

std::string tracks_text(const editor_host& host, const int positions[key_count]) {
    std::string s;
    for (int k = 0; k < key_count; k++) {
        const int v = host.track[positions[k]];
        if (k) s += " ";
        // Adding 2 drops the leading "--", so "--ref-x" shows as "ref-x".
        s += track_options[k].option + 2;
        // bpm is shown through bpm_text; every other track is shown as its plain integer.
        s += "=" + (k == key_bpm ? bpm_text(v) : std::to_string(v));
    }
    return s;
}

beat_tracks read_beat_tracks(const editor_host& host, const int positions[key_count]) {
    beat_tracks t;
    t.period = clamp_track(host.fp, positions[key_period]);
    t.period_div = clamp_track(host.fp, positions[key_period_div]);
    t.stretch_frames = clamp_track(host.fp, positions[key_stretch_frames]);
    t.start_frame = clamp_track(host.fp, positions[key_start_frame]);
    return t;
}

bool title_time(const std::string& title, int& ms) {
    static const char prefix[] = "PULVAX time:";
    // n is 12, the prefix's characters without the terminating null.
    const size_t n = sizeof prefix - 1;
    // Rejects any title without the prefix, and a bare "PULVAX time:" with nothing after it.
    if (title.compare(0, n, prefix) != 0 || title.size() == n) return false;
    long long v = 0;
    size_t i = n;
    const bool negative = title[i] == '-';
    if (negative) i++;
    // A lone "-" has no digits and is rejected.
    if (i == title.size()) return false;
    for (; i < title.size(); i++) {
        // Any non-digit fails, including a space, a plus sign or a decimal point. Checking v
        // before each multiplication keeps it far inside long long, at most about ten times the
        // int maximum.
        if (title[i] < '0' || title[i] > '9' || v > 2147483647LL) return false;
        v = v * 10 + (title[i] - '0');
    }
    if (negative) v = -v;
    // Accepts values down to the int minimum: "-2147483648" reads 2147483648 and then negates,
    // while "2147483648" fails.
    if (v > 2147483647LL || v < -2147483647LL - 1) return false;
    ms = static_cast<int>(v);
    return true;
}

bool module_frame(editor_host& host, const y4m_format& f, int index, const plane_rows& in,
                  std::vector<uint8_t>& out, frame_result& result, std::string& error) {
    // The input frame goes into the editor's input buffer before processing, with the row length
    // f.w that module_start gave the frame size.
    planes_to_yc(f, in, editor_input(host), f.w);
    if (!editor_process(host, index)) {
        error = "the module failed to process frame " + std::to_string(index);
        return false;
    }
    result.changed = editor_frame_changed(host);
    // The title is read for every frame. One that shows no time leaves result.timed false and
    // time_ms as it was.
    result.timed = title_time(editor_title(host), result.time_ms);
    if (result.changed) {
        // out is resized only for changed frames, to one whole frame in f's layout.
        out.resize(frame_bytes(f));
        yc_to_planes(f, editor_output(host), f.w, packed_rows(f, out.data()));
    }
    return true;
}

// times is taken by value, so the sort leaves the caller's list alone.
std::string module_time_text(std::vector<int> times) {
    if (times.empty()) return "";
    std::sort(times.begin(), times.end());
    // (size-1)/2 picks index 1 of 4 times, the lower median, and index 2 of 5.
    return "; module time per frame (PULVAX time): min " + std::to_string(times.front()) +
           " ms, median " + std::to_string(times[(times.size() - 1) / 2]) + " ms, max " +
           std::to_string(times.back()) + " ms";
}
