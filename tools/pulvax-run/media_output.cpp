// Writing video files through libavcodec and libavformat: the filtered video
// encoded, the input's audio streams copied packet for packet.
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "tools/pulvax-run/media_internal.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

// The quality used when media_settings gives a crf of -1.
enum { default_crf = 18 };

// Valid only on an output with an open encoder, which every output returned by media_open_output
// has.
std::string media_encoder_name(const media_output* out) { return out->enc->codec->name; }

bool media_output_drops_audio(const media_output* out) { return out->drops_audio; }

// "cannot write 'path': why", with the libraries' own word where they said one.
static std::string write_error(media_output* out, int err) {
    // A logged message is preferred over err's generic text.
    const std::string why = ffmpeg_take_error(out->log);
    return "cannot write '" + out->path + "': " + (why.empty() ? ffmpeg_error_text(err) : why);
}

static bool container_holds(const AVOutputFormat* ofmt, AVCodecID id) {
    // avformat_query_codec answers 1 for yes, 0 for no, and a negative value when the container
    // cannot tell; only a firm yes counts here.
    return avformat_query_codec(ofmt, id, FF_COMPLIANCE_NORMAL) == 1;
}

// The default encoder: x264 (High 10 for 10-bit samples), x265 for deeper
// samples, or the container's own where it cannot hold H.264 (WebM: VP9).
static const AVCodec* choose_encoder(const media_output* out, const media_settings& s, std::string& error) {
    const AVOutputFormat* ofmt = out->fmt->oformat;
    const AVCodec* codec = nullptr;
    // A named encoder must exist and be a video encoder; there is no fallback.
    if (!s.codec.empty()) {
        codec = avcodec_find_encoder_by_name(s.codec.c_str());
        if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) {
            error = "no video encoder '" + s.codec + "' in this FFmpeg ('ffmpeg -encoders' lists them)";
            return nullptr;
        }
    } else {
        // Depth above 10 bits picks libx265, otherwise libx264. If that encoder is absent, or the
        // container refuses its codec, the container's own default video codec is used.
        codec = avcodec_find_encoder_by_name(out->format.depth > 10 ? "libx265" : "libx264");
        if (!codec || !container_holds(ofmt, codec->id)) codec = avcodec_find_encoder(ofmt->video_codec);
        if (!codec) {
            error = "no encoder for the video of '" + out->path + "'; give --codec";
            return nullptr;
        }
    }
    // Only a firm no is refused. A container that cannot tell is given the encoder and left to the
    // header write to decide.
    if (avformat_query_codec(ofmt, codec->id, FF_COMPLIANCE_NORMAL) == 0) {
        error = "'" + out->path + "' (" + ofmt->name + ") cannot hold " + codec->name + " video";
        return nullptr;
    }
    return codec;
}

// The encoder's pixel format: the planes' own where it takes it, else the
// nearest it has.
static AVPixelFormat encoder_pixel_format(const AVCodec* codec, AVPixelFormat planes_fmt) {
    // An encoder that lists no formats is given the planes' own.
    if (!codec->pix_fmts) return planes_fmt;
    for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; p++) {
        if (*p == planes_fmt) return planes_fmt;
    }
    // Otherwise picks the listed format that loses least from planes_fmt, alpha not counted;
    // frame_to_encode then converts each frame into it.
    return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, planes_fmt, 0, nullptr);
}

// The pixel aspect of an A tag, 0:0 where it has none.
static AVRational tag_aspect(const y4m_format& f) {
    // Both parts must be positive; 0/1 is how FFmpeg marks an unknown aspect.
    if (f.aspect_num > 0 && f.aspect_den > 0) return AVRational{f.aspect_num, f.aspect_den};
    return AVRational{0, 1};
}

static bool open_encoder(media_output* out, const media_input* in, const AVCodec* codec, AVRational clock,
                         const media_settings& s, std::string& error) {
    const y4m_format& f = out->format;
    // Stored in out at once, so free_output frees it on any failure below.
    AVCodecContext* enc = out->enc = avcodec_alloc_context3(codec);
    if (!enc) {
        error = "out of memory";
        return false;
    }
    enc->width = f.w;
    enc->height = f.h;
    enc->pix_fmt = encoder_pixel_format(codec, out->planes_fmt);
    enc->framerate = AVRational{f.rate, f.scale};
    enc->time_base = clock;
    // With an input, uses the decoder's own sample aspect; without one, the format's A tag.
    enc->sample_aspect_ratio = in ? in->file.dec->sample_aspect_ratio : tag_aspect(f);
    enc->color_range = f.full_range ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    // Colour tags, chroma siting and field order are carried over only from an input file.
    if (in) {
        enc->color_primaries = in->file.dec->color_primaries;
        enc->color_trc = in->file.dec->color_trc;
        enc->colorspace = in->file.dec->colorspace;
        enc->chroma_sample_location = in->file.dec->chroma_sample_location;
        enc->field_order = in->file.dec->field_order;
    }
    // Containers that keep codec setup in their header need the encoder to produce it as a global
    // header.
    if (out->fmt->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int crf = s.crf >= 0 ? s.crf : default_crf;
    // An encoder with no crf option fails this set. That is an error only when --crf was given;
    // otherwise the default is dropped silently.
    if (av_opt_set_int(enc->priv_data, "crf", crf, 0) < 0 && s.crf >= 0) {
        error = std::string("the encoder ") + codec->name + " has no --crf setting";
        return false;
    }
    // Limits x265's own console output to errors.
    if (strcmp(codec->name, "libx265") == 0) av_opt_set(enc->priv_data, "x265-params", "log-level=error", 0);
    // The encoder's messages go into out->log, so the failure message below can give the reason.
    ffmpeg_log_to(enc, &out->log);
    const int r = avcodec_open2(enc, codec, nullptr);
    if (r < 0) {
        const std::string why = ffmpeg_take_error(out->log);  // such as x264's "width not divisible by 2"
        error = std::string("cannot open the encoder ") + codec->name + ": " + (why.empty() ? ffmpeg_error_text(r) : why);
        return false;
    }
    return true;
}

// The encoder, on the input stream's clock where it takes it (timestamps
// kept as they are); encoders that want the frame rate's clock (MPEG-1/2
// video) get that, the timestamps rounded to it, and so do containers that
// take the video's clock for its frame rate (MXF).
static bool open_encoder_on_a_clock(media_output* out, const media_input* in, const media_settings& s,
                                    std::string& error) {
    const AVCodec* codec = choose_encoder(out, s, error);
    if (!codec) return false;
    // One frame's duration as a clock: 1/25 for a rate of 25/1.
    const AVRational rate_clock = AVRational{out->format.scale, out->format.rate};
    // Timestamps given to media_write_frame are on the input stream's clock when there is an
    // input, and are frame counts otherwise.
    out->pts_clock = in ? in->file.fmt->streams[in->file.stream]->time_base : rate_clock;
    // Formats whose names begin with mxf are opened on the rate clock from the first try.
    const bool rate_container = strncmp(out->fmt->oformat->name, "mxf", 3) == 0;
    if (open_encoder(out, in, codec, rate_container ? rate_clock : out->pts_clock, s, error)) return true;
    // When pts_clock equals the rate clock, a retry would open the same way, so the first error
    // stands.
    if (av_cmp_q(out->pts_clock, rate_clock) == 0) return false;
    // The failed context and its logged messages are dropped, so any error reported comes from the
    // second try alone.
    avcodec_free_context(&out->enc);
    ffmpeg_take_error(out->log);
    return open_encoder(out, in, codec, rate_clock, s, error);
}

// The video stream, with the input's rotation (display matrix) and tags.
static bool add_video_stream(media_output* out, const media_input* in, bool keep_rotation, std::string& error) {
    // Added first, so the video is stream 0 of the output; audio_refused relies on this.
    AVStream* st = out->video_st = avformat_new_stream(out->fmt, nullptr);
    // The stream's codec parameters come from the opened encoder, which is why the encoder is
    // opened before any stream is added.
    if (!st || avcodec_parameters_from_context(st->codecpar, out->enc) < 0) {
        error = "out of memory";
        return false;
    }
    // The muxer may pick another time base when the header is written; encode rescales each packet
    // to whatever the stream has by then.
    st->time_base = out->enc->time_base;
    st->avg_frame_rate = out->enc->framerate;
    st->sample_aspect_ratio = out->enc->sample_aspect_ratio;
    if (!in) return true;
    const AVStream* in_st = in->file.fmt->streams[in->file.stream];
    // Stream and file metadata are copied whole from the input.
    av_dict_copy(&st->metadata, in_st->metadata, 0);
    av_dict_copy(&out->fmt->metadata, in->file.fmt->metadata, 0);
    if (!keep_rotation) {
        // Setting a null value deletes the key, so an upright output carries no rotate tag, and
        // its display matrix is not copied either.
        av_dict_set(&st->metadata, "rotate", nullptr, 0);
        return true;
    }
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(in_st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // The input's display matrix is copied byte for byte, so the output is shown turned the same
    // way.
    if (matrix) {
        uint8_t* copy = av_stream_new_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, size);
        if (!copy) {
            error = "out of memory";
            return false;
        }
        memcpy(copy, matrix, size);
    }
    return true;
}

static bool add_audio_streams(media_output* out, const media_input* in, std::string& error) {
    // Every input stream starts unmapped, and media_write_audio lets go of packets of unmapped
    // streams.
    out->audio_map.assign(in->file.fmt->nb_streams, -1);
    // A container of pictures alone (raw .yuv, .h264, .ivf, images) would
    // take the sound's bytes into the picture stream: it gets none.
    if (out->fmt->oformat->audio_codec == AV_CODEC_ID_NONE) {
        // Set only where the input actually has sound to leave out.
        out->drops_audio = media_audio_streams(in) > 0;
        return true;
    }
    for (unsigned i = 0; i < in->file.fmt->nb_streams; i++) {
        const AVStream* in_st = in->file.fmt->streams[i];
        if (in_st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        const AVCodecID id = in_st->codecpar->codec_id;
        // Only a firm no refuses here. A container that cannot tell is tried, and if it refuses at
        // header time, audio_refused traces which stream caused it.
        if (avformat_query_codec(out->fmt->oformat, id, FF_COMPLIANCE_NORMAL) == 0) {
            error = "'" + out->path + "' (" + out->fmt->oformat->name + ") cannot hold the input's " +
                    avcodec_get_name(id) + " audio unchanged; write .mkv";
            return false;
        }
        AVStream* st = avformat_new_stream(out->fmt, nullptr);
        if (!st || avcodec_parameters_copy(st->codecpar, in_st->codecpar) < 0) {
            error = "out of memory";
            return false;
        }
        // The input container's codec tag may mean nothing in the output's; zero lets the muxer
        // choose its own.
        st->codecpar->codec_tag = 0;
        st->time_base = in_st->time_base;
        st->disposition = in_st->disposition;
        av_dict_copy(&st->metadata, in_st->metadata, 0);
        // Example: input streams video, audio, subtitle and audio map to -1, 1, -1 and 2, with the
        // output's video being stream 0.
        out->audio_map[i] = st->index;
    }
    return true;
}

// Whether out's container takes the header of its first streams streams
// (in memory, nothing written).
static bool header_taken(const media_output* out, unsigned streams) {
    AVFormatContext* trial = nullptr;
    // A throwaway context of the same container, fed copies of the first streams' parameters and
    // time bases.
    bool taken = avformat_alloc_output_context2(&trial, out->fmt->oformat, nullptr, nullptr) >= 0 && trial;
    for (unsigned i = 0; taken && i < streams; i++) {
        AVStream* st = avformat_new_stream(trial, nullptr);
        taken = st && avcodec_parameters_copy(st->codecpar, out->fmt->streams[i]->codecpar) >= 0;
        if (taken) st->time_base = out->fmt->streams[i]->time_base;
    }
    // The header goes into a memory buffer, which is then freed along with its bytes. pb is
    // cleared because that buffer is already closed.
    if (taken && avio_open_dyn_buf(&trial->pb) >= 0) {
        ffmpeg_log quiet;
        // Uses a log of its own, so the trials leave out->log holding only the real header's
        // message.
        ffmpeg_log_to(trial, &quiet);
        taken = avformat_write_header(trial, nullptr) >= 0;
        uint8_t* bytes = nullptr;
        avio_close_dyn_buf(trial->pb, &bytes);
        av_free(bytes);
        trial->pb = nullptr;
    } else {
        taken = false;
    }
    avformat_free_context(trial);
    return taken;
}

// Which of the audio streams the container refused where it refused the
// header (it takes the streams before it, not it), or -1 where the fault is
// another (the file, the video).
static int audio_refused(const media_output* out) {
    // Stream 0 is the video; if it alone fails, the fault does not lie with any audio stream.
    if (!header_taken(out, 1)) return -1;
    // Adds streams one at a time. With video, AAC and a refused third stream, two streams pass and
    // three fail, giving 2.
    for (unsigned i = 1; i < out->fmt->nb_streams; i++) {
        if (!header_taken(out, i + 1)) return static_cast<int>(i);
    }
    return -1;
}

static void free_output(media_output* out) {
    // Closes the file before the context is freed, unless the container writes no file of its own.
    // The file on disk is left in place.
    if (out->fmt && !(out->fmt->oformat->flags & AVFMT_NOFILE)) avio_closep(&out->fmt->pb);
    avformat_free_context(out->fmt);
    avcodec_free_context(&out->enc);
    av_frame_free(&out->frame);
    av_frame_free(&out->shared);
    av_packet_free(&out->pkt);
    av_packet_free(&out->audio_pkt);
    sws_freeContext(out->sws);
    delete out;
}

static void remove_output(media_output* out) {
    // path and removable are taken before out is deleted. Only a regular file, or a path that did
    // not exist, is removed, so a device or pipe named as output stays.
    const std::string path = out->path;
    const bool removable = out->removable;
    free_output(out);
    if (removable) remove(path.c_str());
}

media_output* media_open_output(const std::string& path, const y4m_format& f, media_input* audio_from,
                                const media_settings& s, std::string& error) {
    ffmpeg_quiet_log();
    media_output* out = new media_output;
    out->path = path;
    out->format = f;
    out->planes_fmt = pixel_format_of(f);
    struct stat info;
    // A path that does not exist yet counts as removable, since the tool is about to create it.
    out->removable = stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
    // The container is guessed from the file name alone.
    if (avformat_alloc_output_context2(&out->fmt, nullptr, nullptr, path.c_str()) < 0 || !out->fmt) {
        error = "cannot tell a container from the name '" + path + "' (write .mp4, .mkv, .mov or .webm)";
        // Nothing else is allocated yet, so a plain delete is enough.
        delete out;
        return nullptr;
    }
    ffmpeg_log_to(out->fmt, &out->log);
    out->frame = av_frame_alloc();
    out->shared = av_frame_alloc();
    out->pkt = av_packet_alloc();
    out->audio_pkt = av_packet_alloc();
    bool ok = out->frame && out->shared && out->pkt && out->audio_pkt;
    if (!ok) error = "out of memory";
    // The order matters: the encoder comes before the video stream that copies its parameters, and
    // the video comes before the audio streams so that it is stream 0.
    ok = ok && open_encoder_on_a_clock(out, audio_from, s, error) && add_video_stream(out, audio_from, s.keep_rotation, error) &&
         (!audio_from || add_audio_streams(out, audio_from, error));
    // The file is opened only once every stream is set up, so a setup failure creates nothing.
    if (ok && !(out->fmt->oformat->flags & AVFMT_NOFILE)) {
        const int r = avio_open(&out->fmt->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (r < 0) {
            error = "cannot write '" + path + "': " + ffmpeg_error_text(r);
            free_output(out);  // nothing was created
            return nullptr;
        }
    }
    if (ok) {
        const int r = avformat_write_header(out->fmt, nullptr);
        ok = r >= 0;
        // Taken straight after the header write, so the message belongs to it, before
        // audio_refused runs its trials.
        const std::string why = ffmpeg_take_error(out->log);
        // On a refused header, audio_refused tells whether an audio stream caused it, so the
        // message can name that codec.
        const int refused = ok ? -1 : audio_refused(out);
        if (refused >= 0) {
            error = "'" + out->path + "' (" + out->fmt->oformat->name + ") cannot hold the input's " +
                    avcodec_get_name(out->fmt->streams[refused]->codecpar->codec_id) + " audio unchanged" +
                    (why.empty() ? "" : " (" + why + ")") + "; write .mkv";
        } else if (!ok) {
            error = "cannot write '" + out->path + "': " + (why.empty() ? ffmpeg_error_text(r) : why);
        }
    }
    if (ok) {
        // The frame that rows are copied or converted into is in the encoder's format and is
        // allocated once, here.
        out->frame->format = out->enc->pix_fmt;
        out->frame->width = f.w;
        out->frame->height = f.h;
        ok = av_frame_get_buffer(out->frame, 0) >= 0;
        if (!ok) error = "out of memory";
    }
    if (!ok) {
        // Once pb is open the file exists, so it is removed where removable; before that, only
        // memory is freed.
        if (out->fmt->pb) remove_output(out);
        else free_output(out);
        return nullptr;
    }
    return out;
}

// Writes the packets the encoder has ready; frame null drains it.
static bool encode(media_output* out, const AVFrame* frame, std::string& error) {
    // A null frame starts draining. AVERROR_EOF from the send means the encoder is already
    // drained, which is not an error.
    int r = avcodec_send_frame(out->enc, frame);
    if (r < 0 && r != AVERROR_EOF) {
        error = std::string("the encoder ") + out->enc->codec->name + " failed: " + ffmpeg_error_text(r);
        return false;
    }
    for (;;) {
        r = avcodec_receive_packet(out->enc, out->pkt);
        // EAGAIN means the encoder wants more frames and EOF that draining is done; both end this
        // call normally.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) {
            error = std::string("the encoder ") + out->enc->codec->name + " failed: " + ffmpeg_error_text(r);
            return false;
        }
        // Rescales from the encoder's clock to the stream's, which the muxer may have changed when
        // the header was written.
        av_packet_rescale_ts(out->pkt, out->enc->time_base, out->video_st->time_base);
        out->pkt->stream_index = out->video_st->index;
        // The muxer takes over the packet's reference, which leaves out->pkt ready for the next
        // receive.
        r = av_interleaved_write_frame(out->fmt, out->pkt);
        if (r < 0) {
            error = write_error(out, r);
            return false;
        }
    }
}

bool media_write_audio(media_output* out, const media_packet* packet, std::string& error) {
    const AVPacket* in_pkt = packet->pkt;
    // Packets of streams outside the map or left unmapped are let go and count as written. When
    // the container drops audio, that is every packet.
    if (in_pkt->stream_index < 0 || static_cast<size_t>(in_pkt->stream_index) >= out->audio_map.size()) return true;
    const int index = out->audio_map[in_pkt->stream_index];
    if (index < 0) return true;
    // The muxer takes the packet's data over: it gets a reference of its own.
    AVPacket* pkt = out->audio_pkt;
    // Takes a reference of its own, because the caller's packet stays with the caller and is const
    // here.
    if (av_packet_ref(pkt, in_pkt) < 0) {
        error = "out of memory";
        return false;
    }
    // Rescales from the input stream's time base to the output stream's, which the muxer may have
    // set differently.
    av_packet_rescale_ts(pkt, packet->time_base, out->fmt->streams[index]->time_base);
    pkt->stream_index = index;
    // A byte position in the input file means nothing in the output.
    pkt->pos = -1;
    const int r = av_interleaved_write_frame(out->fmt, pkt);
    // Leaves pkt blank after a failed write, as after a successful one.
    av_packet_unref(pkt);
    if (r < 0) {
        error = write_error(out, r);
        return false;
    }
    return true;
}

// The frame the encoder gets: the decoded picture itself where it is in the
// encoder's format (a new reference to its buffers, with none of the
// decoder's frame properties: the frame type, side data and such would
// steer the encoder), else out's own frame with rows copied or converted in.
static AVFrame* frame_to_encode(media_output* out, const plane_rows& rows, const media_picture* decoded,
                                std::string& error) {
    const y4m_format& f = out->format;
    // The picture is shared only when it is already in the encoder's format and its buffers are
    // reference counted.
    if (decoded && decoded->frame->format == out->enc->pix_fmt && decoded->frame->buf[0]) {
        AVFrame* frame = out->shared;
        av_frame_unref(frame);
        const AVFrame* from = decoded->frame;
        // Each of the decoded frame's buffers gets a new reference, so the picture stays valid
        // while the encoder holds it, whatever the decoder does next.
        for (int i = 0; i < AV_NUM_DATA_POINTERS && from->buf[i]; i++) {
            frame->buf[i] = av_buffer_ref(from->buf[i]);
            if (!frame->buf[i]) {
                error = "out of memory";
                return nullptr;
            }
        }
        // Only pointers, strides, format and size are set here; media_write_frame sets the pts.
        memcpy(frame->data, from->data, sizeof frame->data);
        memcpy(frame->linesize, from->linesize, sizeof frame->linesize);
        frame->format = from->format;
        frame->width = from->width;
        frame->height = from->height;
        return frame;
    }
    // The encoder may still hold the previous frame's buffers; if so, a new buffer is allocated so
    // that frame is not overwritten.
    if (av_frame_make_writable(out->frame) < 0) {
        error = "out of memory";
        return nullptr;
    }
    // rows are taken to be in planes_fmt, and the fourth plane is left empty.
    const uint8_t* src[4] = {rows.data[0], rows.data[1], rows.data[2], nullptr};
    const int src_lines[4] = {static_cast<int>(rows.stride[0]), static_cast<int>(rows.stride[1]),
                              static_cast<int>(rows.stride[2]), 0};
    if (out->enc->pix_fmt == out->planes_fmt) {
        // In the same format, a plain copy is made, with the row strides adjusted.
        av_image_copy(out->frame->data, out->frame->linesize, src, src_lines, out->planes_fmt, f.w, f.h);
    } else {
        // Otherwise a cached point conversion into the encoder's format is made, at the same size.
        out->sws = sws_getCachedContext(out->sws, f.w, f.h, out->planes_fmt, f.w, f.h, out->enc->pix_fmt,
                                        SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
        if (!out->sws || sws_scale(out->sws, src, src_lines, 0, f.h, out->frame->data, out->frame->linesize) != f.h) {
            error = "cannot convert the frames for the encoder " + media_encoder_name(out);
            return nullptr;
        }
    }
    return out->frame;
}

bool media_write_frame(media_output* out, const plane_rows& rows, const media_picture* decoded, long long pts,
                       std::string& error) {
    AVFrame* frame = frame_to_encode(out, rows, decoded, error);
    if (!frame) return false;
    // Example: rescaling from 1/90000 to a 1/25 clock, pts 3600 gives 1 and 4000 gives 1.11, also
    // 1; the line below then moves the second frame to 2.
    frame->pts = av_rescale_q(pts, out->pts_clock, out->enc->time_base);
    // Rounded to a coarser clock, two frames may meet: the later one moves on.
    if (out->frames && frame->pts <= out->last_pts) frame->pts = out->last_pts + 1;
    out->last_pts = frame->pts;
    out->frames++;
    // Set on each frame, because the shared frame carries none of the decoder's properties.
    frame->color_range = out->enc->color_range;
    const bool ok = encode(out, frame, error);
    if (frame == out->shared) av_frame_unref(frame);  // the decoder's picture goes back to it
    return ok;
}

bool media_finish_output(media_output* out, std::string& error) {
    // Drains the encoder first; the trailer is written only when every packet was.
    bool ok = encode(out, nullptr, error);
    if (ok) {
        const int r = av_write_trailer(out->fmt);
        ok = r >= 0;
        if (!ok) error = write_error(out, r);
    }
    // Write errors that the I/O layer kept without reporting show up in pb->error.
    if (ok && out->fmt->pb) {
        ok = out->fmt->pb->error >= 0;
        if (!ok) error = write_error(out, out->fmt->pb->error);
    }
    // out is released either way, and on failure the file is removed where removable; out must not
    // be used after this call.
    if (ok) {
        free_output(out);
    } else {
        remove_output(out);
    }
    return ok;
}
