/*
 * Opens a media file with libavformat and libavcodec and yields decoded frames one at a time.
 * ffmpeg_open installs the log callback, opens the container, picks the best stream of the asked
 * type and opens its decoder. ffmpeg_next then alternates receiving frames and feeding packets
 * until it gets a frame, the end or a failure, and ffmpeg_close frees everything. Library messages
 * at error level or worse go, through the opaque pointer of a format or codec context, into that
 * file's ffmpeg_log. The log keeps only the first message until ffmpeg_take_error empties it.
 */
#include "tools/ffmpeg/ffmpeg_file.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <mutex>

static std::mutex log_lock;  // decoders log from their own threads

// The log a context's messages belong to: its own opaque, or that of the
// context it reports to.
static ffmpeg_log* log_of(void* ctx) {
    // Every AVClass-based context begins with its AVClass pointer, which the cast relies on. The
    // walk climbs parent contexts through parent_log_context_offset, at most 8 levels, until it
    // meets a format or codec context whose opaque holds the log.
    for (int depth = 0; ctx && depth < 8; depth++) {
        const AVClass* c = *static_cast<const AVClass* const*>(ctx);
        if (!c) return nullptr;
        if (c == avformat_get_class()) return static_cast<ffmpeg_log*>(static_cast<AVFormatContext*>(ctx)->opaque);
        if (c == avcodec_get_class()) return static_cast<ffmpeg_log*>(static_cast<AVCodecContext*>(ctx)->opaque);
        if (c->parent_log_context_offset <= 0) return nullptr;
        ctx = *reinterpret_cast<void**>(static_cast<char*>(ctx) + c->parent_log_context_offset);
    }
    return nullptr;
}

// Replaces the library's printing: nothing is printed. Messages less severe than AV_LOG_ERROR
// (higher level numbers) and context-less ones are dropped. The text is formatted before taking
// the lock, only the first message per log is kept, and trailing newlines and spaces are trimmed.
static void keep_error(void* ctx, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR || !ctx) return;
    ffmpeg_log* log = log_of(ctx);
    if (!log) return;
    char text[512];
    vsnprintf(text, sizeof text, format, args);
    std::lock_guard<std::mutex> hold(log_lock);
    if (!log->first.empty()) return;
    log->first = text;
    while (!log->first.empty() && (log->first.back() == '\n' || log->first.back() == ' ')) log->first.pop_back();
}

// The callback is process-wide and applies to every library context, not just one file's.
void ffmpeg_quiet_log() { av_log_set_callback(keep_error); }

// opaque is the route log_of follows, so the log must outlive the context.
void ffmpeg_log_to(AVFormatContext* ctx, ffmpeg_log* log) { ctx->opaque = log; }

void ffmpeg_log_to(AVCodecContext* ctx, ffmpeg_log* log) { ctx->opaque = log; }

// Empties log.first under the lock, so the next error can be kept.
std::string ffmpeg_take_error(ffmpeg_log& log) {
    std::lock_guard<std::mutex> hold(log_lock);
    std::string e;
    e.swap(log.first);
    return e;
}

std::string ffmpeg_error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return text;
}

// Opens the container; false with the libraries' words.
static bool open_container(ffmpeg_file& f, const char* path, std::string& error) {
    f.fmt = avformat_alloc_context();
    if (!f.fmt) {
        error = ffmpeg_error_text(AVERROR(ENOMEM));
        return false;
    }
    ffmpeg_log_to(f.fmt, &f.log);
    // On failure avformat_open_input frees and nulls f.fmt, so ffmpeg_close still works
    // afterwards.
    int r = avformat_open_input(&f.fmt, path, nullptr, nullptr);  // frees the context on failure
    // Any text is ANSI art to the tty reader: it is no video or sound.
    if (r >= 0 && strcmp(f.fmt->iformat->name, "tty") == 0) r = AVERROR_INVALIDDATA;
    if (r >= 0) r = avformat_find_stream_info(f.fmt, nullptr);
    if (r >= 0) return true;
    // The first logged message is preferred over the generic text for the code.
    const std::string why = ffmpeg_take_error(f.log);
    error = why.empty() ? ffmpeg_error_text(r) : why;
    return false;
}

static bool open_decoder(ffmpeg_file& f, ffmpeg_failure& failure, std::string& error) {
    const AVStream* st = f.fmt->streams[f.stream];
    const char* kind = st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) {
        failure = ffmpeg_no_decoder;
        error = f.name + ": no decoder for its " + kind + " codec (" + avcodec_get_name(st->codecpar->codec_id) + ")";
        return false;
    }
    f.dec = avcodec_alloc_context3(codec);
    f.pkt = av_packet_alloc();
    f.frame = av_frame_alloc();
    if (!f.dec || !f.pkt || !f.frame) {
        failure = ffmpeg_no_memory;
        error = "out of memory";
        return false;
    }
    ffmpeg_log_to(f.dec, &f.log);
    if (avcodec_parameters_to_context(f.dec, st->codecpar) < 0) {
        failure = ffmpeg_decoder_failed;
        error = f.name + ": cannot set up the " + codec->name + " decoder";
        return false;
    }
    // The decoder gets the stream's time base, so frame timestamps are in stream units.
    f.dec->pkt_timebase = st->time_base;
    // Pictures decode on all cores (frame and slice threads: the same
    // frames, sooner); sound needs no more than one.
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) f.dec->thread_count = 0;
    const int r = avcodec_open2(f.dec, codec, nullptr);
    if (r < 0) {
        failure = ffmpeg_decoder_failed;
        const std::string why = ffmpeg_take_error(f.log);
        error = f.name + ": cannot open the " + codec->name + " decoder: " + (why.empty() ? ffmpeg_error_text(r) : why);
        return false;
    }
    return true;
}

bool ffmpeg_open(ffmpeg_file& f, const char* path, AVMediaType type, ffmpeg_failure& failure, std::string& error) {
    ffmpeg_quiet_log();
    f.name = std::string("'") + path + "'";
    if (!open_container(f, path, error)) {
        failure = ffmpeg_not_read;
        return false;
    }
    // Returns a stream index, or a negative error code when no stream of that type exists.
    f.stream = av_find_best_stream(f.fmt, type, -1, -1, nullptr, 0);
    if (f.stream < 0) {
        failure = ffmpeg_no_stream;
        error = f.name + " has no " + (type == AVMEDIA_TYPE_VIDEO ? "video" : "audio") + " stream";
        return false;
    }
    return open_decoder(f, failure, error);
}

// Each free call takes a pointer to the member and nulls it, so this tolerates members left null
// by a failed open.
void ffmpeg_close(ffmpeg_file& f) {
    av_frame_free(&f.frame);
    av_packet_free(&f.pkt);
    avcodec_free_context(&f.dec);
    avformat_close_input(&f.fmt);
    f.stream = -1;
    f.drained = false;
}

// Receives first and reads a packet only when the decoder wants input. At the container's end, or
// on any read error when tolerant, it sends a null packet to flush, marks drained and keeps
// receiving until AVERROR_EOF. Packets of other streams are returned as ffmpeg_other_packet
// instead of being fed.
ffmpeg_step ffmpeg_next(ffmpeg_file& f, bool tolerant, int& code) {
    for (;;) {
        code = avcodec_receive_frame(f.dec, f.frame);
        if (code == 0) return ffmpeg_frame;
        if (code == AVERROR_EOF) return ffmpeg_end;
        // Tolerant, a frame the decoder cannot give is let go.
        if (code != AVERROR(EAGAIN) && !tolerant) return ffmpeg_decode_failed;
        // Once drained, no more packets are read, so a decoder that still asks for input ends the
        // stream.
        if (f.drained) return ffmpeg_end;
        code = av_read_frame(f.fmt, f.pkt);
        if (code == AVERROR_EOF || (code < 0 && tolerant)) {
            avcodec_send_packet(f.dec, nullptr);
            f.drained = true;
            continue;
        }
        if (code < 0) return ffmpeg_read_failed;
        if (f.pkt->stream_index != f.stream) return ffmpeg_other_packet;
        code = avcodec_send_packet(f.dec, f.pkt);
        av_packet_unref(f.pkt);
        // EAGAIN from sending loops back to receiving, which frees room in the decoder.
        if (code < 0 && code != AVERROR(EAGAIN) && !tolerant) return ffmpeg_decode_failed;
    }
}
