// Video files through the system's FFmpeg libraries (Linux builds only, where
// PULVAX_HAVE_FFMPEG is defined): decoding any container and codec they read,
// and encoding with the audio streams copied packet for packet.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/pulvax-run/y4m.h"

struct media_input;
struct media_output;
struct media_packet;  // one compressed audio packet of the input, with its stream

void media_free_packet(media_packet* p);
struct media_packet_free {
    void operator()(media_packet* p) const { media_free_packet(p); }
};
typedef std::unique_ptr<media_packet, media_packet_free> media_packet_ptr;

// One decoded picture of the input, held where the decoder put it (no copy).
struct media_picture;
void media_free_picture(media_picture* p);
struct media_picture_free {
    void operator()(media_picture* p) const { media_free_picture(p); }
};
typedef std::unique_ptr<media_picture, media_picture_free> media_picture_ptr;

// Where its planes lie, in the layout of the input's format.
plane_rows media_picture_rows(const media_picture* p);

struct media_settings {
    std::string codec;  // encoder name, or empty for the default
    int crf = -1;       // quality, or -1 for the default (18)
    // False where the frames come already turned upright: the output then
    // carries no rotation of the input's.
    bool keep_rotation = true;
};

// Why a file did not open as a video file.
enum media_open_failure {
    media_not_video,  // the libraries read no container in it (the message: "FFmpeg: " and their words)
    media_unusable,   // a file they read whose video the tool cannot take (the message says why)
};

// Opens the file's first video stream. f gets its size, layout, depth, range,
// nominal frame rate and the header tags a YUV4MPEG2 copy would carry;
// total_frames an estimate of its frames, or -1. Null with a message and
// the kind of failure.
media_input* media_open_input(const std::string& path, y4m_format& f, long long& total_frames,
                              media_open_failure& failure, std::string& error);

// The clockwise turn in degrees (0, 90, 180 or 270) that shows the input's
// frames upright, as its display matrix says; 0 without one, and for a turn
// that is no quarter turn.
int media_display_rotation(const media_input* in);

// Number of audio streams the input has.
int media_audio_streams(const media_input* in);

// What media_read_item hands back.
enum media_item { media_error = -1, media_end = 0, media_frame = 1, media_audio = 2 };

// The next item of the file in its order: a frame in f's layout, with its
// timestamp in the video stream's time base; or an audio packet, as read,
// for media_write_audio. media_error with a message.
media_item media_read_item(media_input* in, media_picture_ptr& picture, long long& pts, media_packet_ptr& audio,
                           std::string& error);

void media_close_input(media_input* in);

// Creates path: one video stream encoded from frames in f's layout, and
// when audio_from is given a stream for each of its audio streams (their
// packets come through media_write_audio), its timestamps, rotation and
// colour tags kept. Null with a message.
media_output* media_open_output(const std::string& path, const y4m_format& f, media_input* audio_from,
                                const media_settings& settings, std::string& error);

// Whether the container holds no sound, so that the input's is left out.
bool media_output_drops_audio(const media_output* out);

// The encoder's name, for messages.
std::string media_encoder_name(const media_output* out);

// Encodes one frame: rows, or where given (and rows are its planes) a frame
// of the input, whose picture the encoder may then take without a copy. pts
// in the input video stream's time base (or, without an input file, the
// frame's number at f's rate).
bool media_write_frame(media_output* out, const plane_rows& rows, const media_picture* decoded, long long pts,
                       std::string& error);

// Copies an audio packet of the input given to media_open_output into its
// stream; packets of streams not copied are let go.
bool media_write_audio(media_output* out, const media_packet* packet, std::string& error);

// Drains the encoder, writes the trailer and closes the file. False with a
// message; the output is then removed.
bool media_finish_output(media_output* out, std::string& error);
