// pulvax-run: renders video through the PULVAX module outside the editor.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <stdlib.h>

#include <chrono>
#include <thread>
#include <new>
#include <string>
#include <vector>

#include "tools/beat/beat_command.h"
#include "tools/pulvax-run/contact_sheet.h"
#include "tools/pulvax-run/frame_sink.h"
#include "tools/pulvax-run/frame_source.h"
#include "tools/pulvax-run/frame_turn.h"
#include "tools/pulvax-run/item_queue.h"
#include "tools/pulvax-run/run_beat.h"
#include "tools/pulvax-run/run_module.h"
#include "tools/pulvax-run/run_options.h"
#include "tools/pulvax-run/run_platform.h"
#include "tools/utf8/utf8_file.h"

enum { exit_done = 0, exit_failure = 1, exit_usage = 2 };

static int fail(const std::string& message, int status) {
    if (stop_signal() != 0) return status;  // a stop's consequence: stopped() says what happened
    utf8_printf(stderr, "pulvax-run: %s\n", message.c_str());
    if (status == exit_usage) utf8_printf(stderr, "pulvax-run: try 'pulvax-run --help'\n");
    return status;
}

// Everything that must be let go on the way out.
struct run_state {
    frame_source source;
    editor_host host;
    bool loaded = false;
    frame_sink sink;
    // A picture stored on its side is turned upright before the filter:
    // turn degrees clockwise from stored (source.format is the turned one).
    int turn = 0;
    y4m_format stored;
    std::vector<std::string> notes;  // the defaults taken for the footage, said with the summary
};

static void finish(run_state& st) {
    abort_sink(st.sink);  // after a fault: keeps the frames written, or removes the file
    close_source(st.source);
    if (st.loaded) editor_unload(st.host);
    st.loaded = false;
}

// "frame 120/300, 48.1 fps, 3.7 s left" on one line, while stderr is a terminal.
static void show_progress(int frames, long long total, double seconds) {
    const double fps = seconds > 0 ? frames / seconds : 0;
    fprintf(stderr, "\rpulvax-run: frame %d", frames);
    if (total > 0) fprintf(stderr, "/%lld", total);
    fprintf(stderr, ", %.1f fps", fps);
    if (total > 0 && fps > 0 && total >= frames) fprintf(stderr, ", %.1f s left", (total - frames) / fps);
    fputs("   ", stderr);
}

// What a step returns when the run goes on; any other value is the exit status.
enum { step_ok = -1 };

static std::string module_path(const run_options& o) {
    return o.module.empty() ? executable_dir() + default_module_name : o.module;
}

// Writing a file the run reads would lose it: every file read (the input,
// standard input, the song, the module) against every file written, by the
// files' identity, so that links and other names are seen through.
static int check_same_files(const run_options& o) {
    struct named_file {
        std::string text;  // for the message
        file_identity id;
    };
    std::vector<named_file> read, written;
    if (o.input == "-") {
        read.push_back({"standard input", identity_of_stream(stdin)});
    } else if (!o.input.empty()) {
        read.push_back({"the input", identity_of_path(o.input)});
    }
    if (!o.beat_from.empty() && o.beat_from != o.input) {
        read.push_back({"the --beat-from song", identity_of_path(o.beat_from)});
    }
    read.push_back({"the module", identity_of_path(module_path(o))});
    if (o.output == "-") {
        written.push_back({"standard output", identity_of_stream(stdout)});
    } else if (!o.output.empty()) {
        written.push_back({"'" + o.output + "'", identity_of_path(o.output)});
    }
    if (!o.sheet.empty()) written.push_back({"'" + o.sheet + "'", identity_of_path(o.sheet)});
    if (!o.output.empty() && o.output != "-" &&
        (o.output == o.sheet || same_file(identity_of_path(o.output), identity_of_path(o.sheet)))) {
        return fail("-o and --sheet name one file, '" + o.sheet + "'; give each its own", exit_usage);
    }
    for (const named_file& w : written) {
        for (const named_file& r : read) {
            if (same_file(w.id, r.id)) return fail(w.text + " is " + r.text + "; write to another file", exit_usage);
        }
    }
    return step_ok;
}

// Whether the file there may be written over: -y, -n, else the answer to a
// question on the terminal (never asked when standard input is the input).
static int check_overwrite(const run_options& o, const std::string& path) {
    if (path.empty() || path == "-" || !file_exists(path) || utf8_is_special(path.c_str())) return step_ok;
    if (o.overwrite == overwrite_yes) return step_ok;
    if (o.overwrite == overwrite_no) return fail("'" + path + "' already exists; not overwriting it (-n)", exit_failure);
    if (o.input != "-" && is_terminal(stdin) && is_terminal(stderr)) {
        utf8_printf(stderr, "File '%s' already exists. Overwrite? [y/N] ", path.c_str());
        char answer[16] = "";
        if (fgets(answer, sizeof answer, stdin) && (answer[0] == 'y' || answer[0] == 'Y')) return step_ok;
        return fail("not overwriting '" + path + "'", exit_failure);
    }
    return fail("'" + path + "' already exists; give -y to overwrite it (or -n never to)", exit_failure);
}

// The outputs the options name can be written, none of them is the input,
// and the ones already there may be replaced.
static int check_outputs(const run_options& o) {
    if (is_video_file_name(o.output) && !can_write_video_files()) {
        return fail("cannot write '" + o.output + "': this build writes YUV4MPEG2 only (.y4m or -); "
                    "pipe it to ffmpeg",
                    exit_usage);
    }
    if ((!o.codec.empty() || o.crf >= 0) && !is_video_file_name(o.output)) {
        return fail("--codec and --crf are for video file output (-o out.mp4)", exit_usage);
    }
    const int status = check_same_files(o);
    if (status != step_ok) return status;
    for (const std::string& written : {o.output, o.sheet}) {
        const int status = check_overwrite(o, written);
        if (status != step_ok) return status;
    }
    return step_ok;
}

// Opens the input and settles its frame rate (--fps over the stream's own).
static int open_input(run_state& st, const run_options& o) {
    std::string error;
    if (!open_source(st.source, o.input, o.frames, error)) return fail(error, exit_failure);
    y4m_format& format = st.source.format;
    if (o.have_fps) {
        format.rate = o.fps_rate;
        format.scale = o.fps_scale;
    }
    if (format.rate < 1 || format.scale < 1) {
        return fail(st.source.name + ": the stream's frame rate is unknown (F" +
                        std::to_string(format.rate) + ":" + std::to_string(format.scale) +
                        "); give --fps",
                    exit_failure);
    }
    if (st.source.kind == source_stream && !check_first_frame_fits(st.source.file, format, error)) {
        return fail(st.source.name + ": " + error, exit_failure);
    }
    if (!prime_source(st.source, error)) return fail(error, exit_failure);
    if (format.interlace == 't' || format.interlace == 'b' || format.interlace == 'm') {
        utf8_printf(stderr, "pulvax-run: %s is interlaced (I%c); its frames are processed as whole "
                        "frames, both fields together\n", st.source.name.c_str(), format.interlace);
    }
#ifdef PULVAX_HAVE_FFMPEG
    const int rotation = st.source.media ? media_display_rotation(st.source.media) : 0;
    if (rotation != 0 && o.autorotate) {
        const std::string degrees = std::to_string(rotation);
        if (can_turn(format, rotation)) {
            st.turn = rotation;
            st.stored = format;
            format = turned_format(format, rotation);
            st.notes.push_back("the picture turned " + degrees + " degrees clockwise, upright as it is shown (" +
                               std::to_string(format.w) + "x" + std::to_string(format.h) +
                               "); --no-autorotate keeps it as stored");
        } else {
            st.notes.push_back("the picture is shown turned " + degrees +
                               " degrees, which its chroma layout cannot be turned by here: processed as stored");
        }
    }
#endif
    return step_ok;
}

// Loads the module, finds its tracks and sets them: the options' values and
// the beat found in sound, each followed by func_update as in the editor.
static int load_module(run_state& st, const run_options& o, int positions[key_count]) {
    std::string error;
    const y4m_format& format = st.source.format;
    const std::string module = module_path(o);
    if (!editor_load(st.host, module.c_str(), error)) return fail(error, exit_failure);
    st.loaded = true;
    if (!find_track_positions(st.host.fp, positions, error)) return fail(error, exit_failure);
    std::vector<track_setting> settings = o.settings;
    std::string beat_summary;
    if (!resolve_beat_settings(settings, o.beat_from, o.beat_nudge_ms, format.rate, format.scale, beat_summary,
                               error)) {
        return fail(error, exit_failure);
    }
    if (!beat_summary.empty()) utf8_printf(stderr, "pulvax-run: %s\n", beat_summary.c_str());
    footage_defaults(st.host, positions, format.w, format.h, format.rate, format.scale, settings, st.notes);
    if (!check_settings(st.host, positions, settings, error)) return fail(error, exit_usage);
    if (!module_start(st.host, positions, format, error)) return fail(error, exit_failure);
    if (!apply_settings(st.host, positions, settings, error)) return fail(error, exit_failure);
    if (o.print_tracks) utf8_printf(stderr, "pulvax-run: tracks %s\n", tracks_text(st.host, positions).c_str());
    return step_ok;
}

static int open_output(run_state& st, const run_options& o) {
    if (o.output.empty() && o.sheet.empty() && !o.null_output) {
        utf8_printf(stderr, "pulvax-run: note: no -o or --sheet, so nothing will be written "
                            "(--null says so on purpose)\n");
    }
    std::string error;
    media_settings encoding;
    encoding.codec = o.codec;
    encoding.crf = o.crf;
    encoding.keep_rotation = st.turn == 0;
    if (!open_sink(st.sink, o.output, st.source.format, st.source, encoding, error)) return fail(error, exit_failure);
#ifdef PULVAX_HAVE_FFMPEG
    if (st.sink.kind == sink_y4m && st.source.media && media_audio_streams(st.source.media) > 0) {
        utf8_printf(stderr, "pulvax-run: note: YUV4MPEG2 carries no sound; write a video file to keep it\n");
    }
    if (st.sink.kind == sink_media && media_output_drops_audio(st.sink.media)) {
        utf8_printf(stderr, "pulvax-run: note: '%s' holds pictures only; the input's sound is left out\n",
                    o.output.c_str());
    }
#endif
    return step_ok;
}

// What the frame loop counts for the summary.
struct run_counts {
    int frames = 0;
    int changed = 0;
    std::vector<int> times;  // the module's time of each timed frame, ms
};

// The three stages of the frame loop. Reading: the next item of the source,
// a frame turned upright where the picture is stored on its side; 1, 0 at
// the end, -1 with a message.
static int read_stage(run_state& st, source_item& item, std::vector<uint8_t>& turned, std::string& error) {
    const int got = next_item(st.source, item, error);
    if (got == 1 && item.kind == item_frame && st.turn) {
        turned.resize(frame_bytes(st.source.format));
        turn_planes(st.stored, item_rows(st.stored, item), st.turn, turned.data());
        item.planes.swap(turned);
        item.picture.reset();
    }
    return got;
}

// Filtering (the module's thread, the only one that calls it): a frame
// through the module, onto the sheet and counted. A frame the module
// changed is written from its planes (out takes the planes read, to be
// reused); any other is written as read.
static bool filter_stage(run_state& st, const run_options& o, contact_sheet& sheet, run_counts& counts,
                         source_item& item, std::vector<uint8_t>& out, std::string& error) {
    const y4m_format& format = st.source.format;
    frame_result r;
    if (!module_frame(st.host, format, counts.frames, item_rows(format, item), out, r, error)) return false;
    if (r.changed) {
        item.planes.swap(out);
        item.picture.reset();
    }
    if (!o.sheet.empty()) sheet_add(sheet, counts.frames, format, editor_output(st.host), format.w);
    if (r.changed) counts.changed++;
    if (r.timed) counts.times.push_back(r.time_ms);
    counts.frames++;
    return true;
}

// Writing: a filtered frame, or the input's sound copied in its place
// between the frames.
static bool write_stage(run_state& st, source_item& item, std::string& error) {
    if (item.kind == item_audio) return sink_audio(st.sink, item.audio.get(), error);
    return sink_frame(st.sink, st.source.format, item, error);
}

struct progress_line {
    bool shown;
    std::chrono::steady_clock::time_point started;
    long long total;
};

static void progress_step(const progress_line& p, int frames) {
    if (!p.shown) return;
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - p.started;
    show_progress(frames, p.total, spent.count());
}

// The whole loop on this thread: what PULVAX_RUN_THREADS=1 asks for.
static bool render_serial(run_state& st, const run_options& o, contact_sheet& sheet, run_counts& counts,
                          const progress_line& progress, std::string& error) {
    source_item item;
    std::vector<uint8_t> out, turned;
    for (;;) {
        if (stop_signal() != 0) return true;  // run() says so
        const int got = read_stage(st, item, turned, error);
        if (got < 0) return false;
        if (got == 0) return true;
        if (item.kind == item_frame && !filter_stage(st, o, sheet, counts, item, out, error)) return false;
        if (!write_stage(st, item, error)) return false;
        if (item.kind == item_frame) progress_step(progress, counts.frames);
    }
}

// Reading, filtering and writing on three threads, with two small queues
// between them: the items keep the input's order, frames and audio packets
// alike, and the module is called from this thread only, as the editor
// does. A failure anywhere reaches the writer after every item before it,
// as in the serial loop, and stops the other stages.
static bool render_threaded(run_state& st, const run_options& o, contact_sheet& sheet, run_counts& counts,
                            const progress_line& progress, std::string& error) {
    item_queue read, filtered;
    buffer_pool buffers;
    std::string write_error;  // the writer's own, or the failure it was handed
    hold_stop_signals(true);  // for this thread and the writer
    // The frame buffers go round: taken where a frame is made in one (read
    // into, turned, or converted back from the module), given back once it
    // is written. A video file's pictures are the decoder's own.
    const bool reads_into_buffers = st.source.kind != source_media;
    std::thread reader([&] {
        hold_stop_signals(false);
        std::vector<uint8_t> turned;
        for (;;) {
            loop_item li;
            if (reads_into_buffers) li.item.planes = pool_take(buffers);
            if (st.turn && turned.empty()) turned = pool_take(buffers);
            // A stop ends the input here; run() says so.
            const int got = stop_signal() != 0 ? 0 : read_stage(st, li.item, turned, li.error);
            li.kind = got < 0 ? loop_error : got == 0 ? loop_end : li.item.kind == item_frame ? loop_frame : loop_audio;
            if (!queue_put(read, std::move(li)) || got <= 0) return;
        }
    });
    std::thread writer([&] {
        loop_item li;
        while (queue_take(filtered, li)) {
            if (li.kind == loop_end) return;
            if (li.kind == loop_error) {
                write_error = li.error;
                return;
            }
            if (!write_stage(st, li.item, write_error)) {
                queue_close(filtered);
                queue_close(read);
                return;
            }
            li.item.picture.reset();  // back to the decoder
            if (!li.item.planes.empty()) pool_give(buffers, std::move(li.item.planes));
        }
    });
    std::vector<uint8_t> out;
    loop_item li;
    while (queue_take(read, li)) {
        const loop_item_kind kind = li.kind;
        if (out.empty()) out = pool_take(buffers);
        if (kind == loop_frame && !filter_stage(st, o, sheet, counts, li.item, out, li.error)) li.kind = loop_error;
        const bool last = li.kind == loop_error || li.kind == loop_end;
        if (!queue_put(filtered, std::move(li)) || last) break;
        if (kind == loop_frame) progress_step(progress, counts.frames);
    }
    queue_close(read);  // the reader stops at its next item
    writer.join();
    reader.join();
    hold_stop_signals(false);
    error = write_error;
    return error.empty();
}

// Every frame: read, through the module, written, and onto the sheet; the
// input's audio packets written in their place.
static int render(run_state& st, const run_options& o, contact_sheet& sheet, run_counts& counts) {
    const progress_line progress = {is_terminal(stderr), std::chrono::steady_clock::now(), st.source.total};
    const char* threads = getenv("PULVAX_RUN_THREADS");
    const bool serial = threads && strcmp(threads, "1") == 0;
    std::string error;
    const bool ok = serial ? render_serial(st, o, sheet, counts, progress, error)
                           : render_threaded(st, o, sheet, counts, progress, error);
    if (!ok) {
        if (progress.shown) fputc('\n', stderr);
        return fail(error, exit_failure);
    }
    if (progress.shown) fprintf(stderr, "\r%70s\r", "");
    return step_ok;
}

// After a stop signal: the status a shell gives a program its signal ended,
// 128 + the signal's number (130 for Ctrl-C), once the outputs are seen to.
static int stopped(int frames) {
    const int sig = stop_signal();
    const char* name = sig == SIGINT ? "Ctrl-C (SIGINT)" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
    utf8_printf(stderr, "pulvax-run: stopped by %s after %d frames\n", name, frames);
    return 128 + sig;
}

static int run(run_state& st, const run_options& o) {
    int status = check_outputs(o);
    if (status == step_ok) status = open_input(st, o);
    int positions[key_count];
    if (status == step_ok) status = load_module(st, o, positions);
    if (status == step_ok && stop_signal() != 0) return stopped(0);
    if (status != step_ok) return status;

    contact_sheet sheet;
    if (!o.sheet.empty()) sheet_init(sheet, read_beat_tracks(st.host, positions), st.source.format);
    status = open_output(st, o);
    run_counts counts;
    if (status == step_ok) status = render(st, o, sheet, counts);
    if (stop_signal() != 0) return stopped(counts.frames);
    if (status != step_ok) return status;

    std::string error;
    if (!close_sink(st.sink, error)) return fail(error, exit_failure);
    if (!o.sheet.empty() && !sheet_write(sheet, o.sheet.c_str(), error)) return fail(error, exit_failure);
    for (const std::string& note : st.notes) utf8_printf(stderr, "pulvax-run: %s\n", note.c_str());
    utf8_printf(stderr, "pulvax-run: %d frames, %d changed%s\n", counts.frames, counts.changed,
            module_time_text(counts.times).c_str());
    return exit_done;
}

static int tool_main(int argc, char** argv) {
#ifndef _WIN32
    signal(SIGPIPE, SIG_IGN);  // a closed pipe is a write error with a message
#endif
    utf8_arguments(argc, argv);  // Windows: the command line as UTF-16, kept as UTF-8
    run_options o;
    std::string error;
    if (!parse_run_options(argc, argv, o, error)) {
        utf8_printf(stderr, "pulvax-run: %s\n", error.c_str());
        utf8_printf(stderr, "pulvax-run: try 'pulvax-run %s--help'\n", o.beat_command ? "beat " : "");
        return exit_usage;
    }
    if (o.help) {
        utf8_write(stdout, o.beat_command ? beat_usage : run_usage);
        return exit_done;
    }
    if (o.version) {
        utf8_write(stdout, run_version);
        return exit_done;
    }
    if (o.beat_command) return beat_command_run(o.beat, stdout, stderr);
    catch_stop_signals();
    run_state st;
    int status = exit_failure;
    try {
        status = run(st, o);
    } catch (const std::bad_alloc&) {
        status = fail("out of memory", exit_failure);
    }
    finish(st);
    return status;
}

// Memory running out anywhere is a message and status 1, not an abort.
int main(int argc, char** argv) {
    try {
        return tool_main(argc, argv);
    } catch (const std::bad_alloc&) {
        fputs("pulvax-run: out of memory\n", stderr);
        return exit_failure;
    }
}
