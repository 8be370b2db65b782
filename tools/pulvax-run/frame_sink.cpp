/*
 * Sends the filtered frames to their destination. open_sink chooses, from the output name, between
 * no output, a YUV4MPEG2 stream (standard output or a file) and a video file through the media
 * writer. sink_frame and sink_audio pass each item on, and close_sink or abort_sink ends the
 * output. A file is written under the temporary name from output_begin. close_sink moves it into
 * place only after finishing succeeds, while abort_sink decides whether a partial run is kept.
 * frames counts the frames written and drives both the messages and abort_sink's choice.
 */
#include "tools/pulvax-run/frame_sink.h"

#include <errno.h>
#include <string.h>

#include "tools/pulvax-run/run_platform.h"
#include "tools/utf8/utf8_file.h"

// The extension runs from the last dot only if that dot comes after the last separator.
// "dir.v/clip" has none, "a.MP4" lowercases to ".mp4" and is video, and "x.Y4M" is not.
bool is_video_file_name(const std::string& path) {
    const size_t base = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (base != std::string::npos && dot < base)) return false;
    std::string ext = path.substr(dot);
    for (char& c : ext) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return ext != ".y4m";
}

bool can_write_video_files() {
#ifdef PULVAX_HAVE_FFMPEG
    return true;
#else
    return false;
#endif
}

bool open_sink(frame_sink& sink, const std::string& path, const y4m_format& f, frame_source& source,
               const media_settings& settings, std::string& error) {
    // Resetting first leaves nothing from an earlier sink. An empty path leaves kind as sink_none,
    // and sink_frame then accepts and drops every frame.
    sink = frame_sink();
    if (path.empty()) return true;
    sink.name = path == "-" ? std::string("standard output") : "'" + path + "'";
    // output_begin sets out.path, the name actually opened for both video and YUV4MPEG2 files.
    output_begin(sink.out, path);
    if (is_video_file_name(path)) {
#ifdef PULVAX_HAVE_FFMPEG
        sink.media = media_open_output(sink.out.path, f, source.media, settings, error);
        error = output_message(sink.out, error);
        if (!sink.media) return false;
        sink.kind = sink_media;
        return true;
#else
        (void)source;
        (void)settings;
        error = "this build writes YUV4MPEG2 only (.y4m or -)";
        return false;
#endif
    }
    if (path == "-") {
        // Standard output is not owned by the sink, so it is never closed, discarded or renamed.
        sink.file = stdout;
        set_binary_mode(stdout);
    } else {
        sink.file = utf8_fopen(sink.out.path.c_str(), "wb");
        if (!sink.file) {
            error = "cannot write " + sink.name + ": " + strerror(errno);
            return false;
        }
        sink.owns_file = true;
    }
    sink.kind = sink_y4m;  // from here on close_sink or abort_sink cleans up
    // A decoded picture's rows are padded and written one by one: they
    // leave in large writes.
    setvbuf(sink.file, nullptr, _IOFBF, size_t{1} << 20);
    // A failure here returns with kind already set. The caller still has to call close_sink or
    // abort_sink to release the file.
    if (fputs(y4m_header_text(f).c_str(), sink.file) < 0) {
        error = "cannot write " + sink.name + ": " + strerror(errno);
        return false;
    }
    return true;
}

bool sink_frame(frame_sink& sink, const y4m_format& f, source_item& frame, std::string& error) {
    // A packed frame must hold exactly frame_bytes(f). A decoded picture carries its own layout
    // and skips this check.
    if (sink.kind != sink_none && !frame.picture && frame.planes.size() != frame_bytes(f)) {
        error = "frame " + std::to_string(sink.frames) + " has " + std::to_string(frame.planes.size()) +
                " bytes, not the " + std::to_string(frame_bytes(f)) + " of a frame";
        return false;
    }
    switch (sink.kind) {
    case sink_none:
        return true;
    case sink_y4m:
        // frames grows only on success, so in the size message above it is the index of the frame
        // that failed.
        if (write_y4m_frame(sink.file, f, item_rows(f, frame))) {
            sink.frames++;
            return true;
        }
        error = "cannot write " + sink.name + ": " + strerror(errno);
        return false;
    case sink_media:
#ifdef PULVAX_HAVE_FFMPEG
        if (media_write_frame(sink.media, item_rows(f, frame), frame.picture.get(), frame.pts, error)) {
            sink.frames++;
            return true;
        }
        error = output_message(sink.out, error);
        return false;
#else
        return false;
#endif
    }
    return false;
}

// Audio goes only into a video file. Any other sink accepts the packet and drops it.
bool sink_audio(frame_sink& sink, const media_packet* packet, std::string& error) {
#ifdef PULVAX_HAVE_FFMPEG
    if (sink.kind == sink_media) return media_write_audio(sink.media, packet, error);
#else
    (void)sink;
    (void)error;
#endif
    (void)packet;
    return true;
}

// Finishes the file under its temporary name; false with a message, the file
// then removed.
static bool finish_file(frame_sink& sink, std::string& error) {
    bool ok = true;
    if (sink.kind == sink_y4m && sink.file) {
        // Flushing before closing catches buffered write errors on standard output too, which is
        // never closed. ferror also catches a write that failed earlier.
        ok = fflush(sink.file) == 0 && !ferror(sink.file);
        if (sink.owns_file) ok = fclose(sink.file) == 0 && ok;
        if (!ok) error = "cannot write " + sink.name + ": " + strerror(errno);
        // Only a file the sink opened is discarded; standard output keeps what went there.
        if (!ok && sink.owns_file) output_discard(sink.out);
    }
#ifdef PULVAX_HAVE_FFMPEG
    if (sink.kind == sink_media) {
        ok = media_finish_output(sink.media, error);  // removes the file when it fails
        error = output_message(sink.out, error);
    }
#endif
    // These are cleared, so a later call finds no file or writer to finish again.
    sink.file = nullptr;
    sink.media = nullptr;
    return ok;
}

// Tells whether the result must be moved into place: always for a video file, and for a YUV4MPEG2
// file the sink opened unless out.direct.
static bool owns_output(const frame_sink& sink) {
    return sink.kind == sink_media || (sink.kind == sink_y4m && sink.owns_file && !sink.out.direct);
}

bool close_sink(frame_sink& sink, std::string& error) {
    const bool owned = owns_output(sink);
    bool ok = finish_file(sink, error);
    // The file is committed only when finishing succeeded. The sink is reset either way.
    if (ok && owned) ok = output_commit(sink.out, error);
    sink = frame_sink();
    return ok;
}

void abort_sink(frame_sink& sink) {
    if (sink.kind == sink_none) return;
    const bool owned = owns_output(sink);
    // Copies are kept because the sink is reset before they are used.
    const output_file out = sink.out;
    const int frames = sink.frames;
    const std::string name = sink.name;
    std::string error;
    const bool kept = finish_file(sink, error);
    sink = frame_sink();
    if (!owned) return;  // standard output, a device or a pipe: what went there stays
    // The output is dropped when finishing failed, when no frame was written, or when a file
    // already existed, which a partial run never replaces.
    if (!kept || frames == 0 || out.existed) {
        output_discard(out);
        if (out.existed) {
            utf8_printf(stderr, "pulvax-run: note: %s is left as it was; the frames of this run (%d) are not kept\n",
                        name.c_str(), frames);
        } else {
            utf8_printf(stderr, "pulvax-run: note: nothing written to %s\n", name.c_str());
        }
        return;
    }
    // output_commit takes a non-const file, so the const copy is copied again.
    output_file target = out;
    if (!output_commit(target, error)) {
        utf8_printf(stderr, "pulvax-run: %s\n", error.c_str());
        return;
    }
    utf8_printf(stderr, "pulvax-run: note: %s holds the first %d frame%s, a finished file\n", name.c_str(), frames,
                frames == 1 ? "" : "s");
}
