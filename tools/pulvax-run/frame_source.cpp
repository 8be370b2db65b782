/*
 * Opens the input and reads its frames. open_source probes the input: an empty name gives the
 * built-in clip, and standard input or a file starting with "YUV4MPEG2" is read as a stream.
 * Failing that, a file is tried as a still image and then, in FFmpeg builds, as a video file.
 * next_item hands out one item at a time, advancing next and setting pts, and stops at limit.
 * prime_source can read a stream's first frame ahead, which next_item then hands out before
 * reading more. close_source releases the file and any media input.
 */
#include "tools/pulvax-run/frame_source.h"

#include <errno.h>
#include <string.h>

#include "tools/pulvax-run/image_input.h"
#include "tools/pulvax-run/run_platform.h"
#include "tools/pulvax-run/test_clip.h"
#include "tools/utf8/utf8_file.h"

// The number of frames a still image repeats when --frames is not given.
enum { image_default_frames = 30 };

bool open_source(frame_source& s, const std::string& input, int frames, std::string& error) {
    s = frame_source();
    // -1 means the whole input. The clip then uses test_clip_frames.
    s.limit = frames;
    if (input.empty()) {
        s.kind = source_clip;
        s.name = "built-in clip";
        s.format = test_clip_format();
        if (s.limit < 0) s.limit = test_clip_frames;
        return true;
    }
    s.kind = source_stream;
    if (input == "-") {
        s.name = "standard input";
        s.file = stdin;
        set_binary_mode(stdin);
    } else {
        s.name = "'" + input + "'";
        s.file = utf8_fopen(input.c_str(), "rb");
        if (!s.file) {
            error = "cannot open " + s.name + ": " + strerror(errno);
            return false;
        }
        s.owns_file = true;
    }
    // The magic tells a stream from the rest. It stays read: a pipe cannot
    // go back, so the header reader is given it.
    char magic[9];
    // At most 9 bytes are read, the length of "YUV4MPEG2".
    const size_t got = fread(magic, 1, sizeof magic, s.file);
    const std::string consumed(magic, got);
    // Only a named file is reported empty here. An empty standard input goes on to the header
    // reader, which refuses it.
    if (got == 0 && input != "-" && !ferror(s.file)) {
        error = s.name + " is empty";
        return false;
    }
    // Only a named file can be rewound and tried as another format. Standard input is always read
    // as a stream.
    if (input != "-" && consumed != "YUV4MPEG2") {
        if (fseek(s.file, 0, SEEK_SET) != 0) {
            error = s.name + " is not a YUV4MPEG2 stream, and cannot be read again from its start "
                             "to try the other formats (a pipe?)";
            return false;
        }
        // The image and video readers open the file again by its path, so this handle is closed.
        close_source(s);
        s.name = "'" + input + "'";
        if (is_image(input.c_str())) {
            s.kind = source_image;
            // An image repeats limit frames: --frames when given, else 30. total equals limit.
            s.limit = frames < 0 ? image_default_frames : frames;
            s.total = s.limit;
            return load_image(input.c_str(), s.format, s.still, error);
        }
        std::string why;
#ifdef PULVAX_HAVE_FFMPEG
        media_open_failure failure;
        s.media = media_open_input(input, s.format, s.total, failure, why);
        if (s.media) {
            s.kind = source_media;
            // A known total is capped by limit, and an unknown one (-1) becomes limit when a limit
            // is set.
            if (s.limit >= 0 && (s.total < 0 || s.total > s.limit)) s.total = s.limit;
            return true;
        }
        // A file FFmpeg knows but cannot use: its message says why.
        if (failure == media_unusable) {
            error = why;
            return false;
        }
        why = ", nor a video file (" + why + ")";
#else
        why = "; this build reads video files through a pipe from ffmpeg only: "
              "ffmpeg -i in.mp4 -f yuv4mpegpipe - | pulvax-run - -o out.y4m";
#endif
        error = s.name + " is neither a YUV4MPEG2 stream nor a readable PNG, JPEG or BMP image" + why;
        return false;
    }
    // The header reader is given the bytes already consumed, since they cannot be read again.
    if (!read_y4m_header(s.file, s.format, error, consumed)) {
        error = s.name + ": " + error;
        return false;
    }
    return true;
}

#ifndef PULVAX_HAVE_FFMPEG
void media_free_packet(media_packet*) {}  // no packets or decoded frames without FFmpeg
void media_free_picture(media_picture*) {}
#endif

// A decoded picture's rows are used as they are. A packed frame's planes are located inside
// item.planes.
plane_rows item_rows(const y4m_format& f, source_item& item) {
#ifdef PULVAX_HAVE_FFMPEG
    if (item.picture) return media_picture_rows(item.picture.get());
#endif
    return packed_rows(f, item.planes.data());
}

int next_item(frame_source& s, source_item& item, std::string& error) {
    item.picture.reset();  // a picture of the decoder's goes back to it
    // The primed frame goes out first with pts 0 and the result stored by prime_source. next
    // already counted it when prime_source read it, so it is not advanced again.
    if (s.primed) {
        s.primed = false;
        item.kind = item_frame;
        item.planes.swap(s.first);
        item.pts = 0;
        return s.primed_got;
    }
    // The limit is checked before reading, so no frame past it is consumed.
    if (s.limit >= 0 && s.next >= s.limit) return 0;
    item.kind = item_frame;
    std::vector<uint8_t>& planes = item.planes;
    switch (s.kind) {
    case source_clip:
        test_clip_frame(s.next, planes);
        break;
    case source_image:
        planes = s.still;
        break;
    case source_media:
#ifdef PULVAX_HAVE_FFMPEG
        {
            // An audio packet returns before next is advanced, so limit counts frames only. For a
            // frame, media_read_item writes its timestamp into s.pts.
            const media_item got = media_read_item(s.media, item.picture, s.pts, item.audio, error);
            if (got == media_error) return -1;
            if (got == media_end) return 0;
            if (got == media_audio) {
                item.kind = item_audio;
                return 1;
            }
        }
#endif
        break;
    case source_stream:
        {
            // A negative result is a malformed frame. Zero is the end or a read error, which
            // ferror tells apart.
            const int got = read_y4m_frame(s.file, s.format, s.next, planes, error);
            if (got < 0) {
                error = s.name + ": " + error;
                return -1;
            }
            if (got == 0) {
                if (ferror(s.file)) {
                    error = s.name + ": read error: " + strerror(errno);
                    return -1;
                }
                return 0;
            }
        }
        break;
    }
    // Outside video files a frame's pts is its number: 0, 1, 2 and so on.
    if (s.kind != source_media) s.pts = s.next;
    item.pts = s.pts;
    s.next++;
    return 1;
}

bool prime_source(frame_source& s, std::string& error) {
    // Only a YUV4MPEG2 stream is read ahead. Other sources need nothing measured first.
    if (s.kind != source_stream) return true;
    source_item item;
    s.primed_got = next_item(s, item, error);
    s.first.swap(item.planes);
    s.primed = true;
    // Only a read error fails. Reaching the end still primes, and next_item then returns 0.
    return s.primed_got >= 0;
}

void close_source(frame_source& s) {
#ifdef PULVAX_HAVE_FFMPEG
    media_close_input(s.media);
#endif
    s.media = nullptr;
    // Standard input is not owned, so it stays open.
    if (s.owns_file && s.file) fclose(s.file);
    s.file = nullptr;
    s.owns_file = false;
}
