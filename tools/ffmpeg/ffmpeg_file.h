// The FFmpeg chores both tools share (builds with FFmpeg only): opening a
// file, choosing its stream, decoding it packet by packet, and keeping the
// libraries' errors with the file they concern.
#pragma once

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// The first error the libraries reported about one file. A file's contexts
// point at it (their opaque), so that what they log, from whatever thread,
// lands with that file and no other.
struct ffmpeg_log {
    std::string first;  // "" while none
};

// Routes the libraries' log to the ffmpeg_log of the context that speaks:
// nothing is printed. Messages of contexts no file owns are dropped.
void ffmpeg_quiet_log();

// Lets the log of ctx's messages go to log (ctx: an AVFormatContext or an
// AVCodecContext).
void ffmpeg_log_to(AVFormatContext* ctx, ffmpeg_log* log);
void ffmpeg_log_to(AVCodecContext* ctx, ffmpeg_log* log);

// The error kept for the file ("" if none), cleared.
std::string ffmpeg_take_error(ffmpeg_log& log);

std::string ffmpeg_error_text(int code);

// One input file opened for decoding one of its streams. It must stay in
// place while open: its contexts point at its log.
struct ffmpeg_file {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* dec = nullptr;
    AVPacket* pkt = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;  // the decoded stream's index
    std::string name;  // 'path', for messages
    bool drained = false;  // the end was read, the decoder told to give what it holds
    ffmpeg_log log;
};

enum ffmpeg_failure {
    ffmpeg_not_read,       // the libraries read no container in the file
    ffmpeg_no_stream,      // no stream of the kind asked for
    ffmpeg_no_decoder,     // none for the stream's codec
    ffmpeg_decoder_failed, // the decoder would not open
    ffmpeg_no_memory,
};

// Opens path and the decoder of its best stream of the given type. A file
// only the text reader ("tty", ANSI art) would take is not read. False
// with the kind of failure and a message: the libraries' words for
// ffmpeg_not_read, else a sentence naming the file.
bool ffmpeg_open(ffmpeg_file& f, const char* path, AVMediaType type, ffmpeg_failure& failure, std::string& error);

void ffmpeg_close(ffmpeg_file& f);

// What ffmpeg_next found.
enum ffmpeg_step {
    ffmpeg_frame,           // f.frame holds a decoded frame (unref it)
    ffmpeg_other_packet,    // f.pkt holds a packet of another stream (take or unref it)
    ffmpeg_end,             // the decoder is drained
    ffmpeg_read_failed,     // code: why (not with tolerant)
    ffmpeg_decode_failed,   // code: why (not with tolerant)
};

// The next step of the decode loop: frames the decoder has ready first, then
// the next packet read, the decoder drained at the end. tolerant, as a
// player: a packet the decoder refuses is skipped, and a read error ends the
// file like its end.
ffmpeg_step ffmpeg_next(ffmpeg_file& f, bool tolerant, int& code);
