// Reading video files through libavformat and libavcodec.
#include <string.h>

#include "tools/pulvax-run/media_internal.h"

#include <math.h>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

// Each planar layout the tool takes, by chroma subsampling and bit depth, with FFmpeg's format for
// it. The deeper formats are the little-endian ones, and 4:1:1 appears at 8 bits only.
// pixel_format_of and layout_of_pixel_format both search this one table, so a row added here works
// in both directions.
static const struct {
    y4m_chroma chroma;
    int depth;
    AVPixelFormat fmt;
} pixel_formats[] = {
    {chroma_420, 8, AV_PIX_FMT_YUV420P},       {chroma_420, 9, AV_PIX_FMT_YUV420P9LE},
    {chroma_420, 10, AV_PIX_FMT_YUV420P10LE},  {chroma_420, 12, AV_PIX_FMT_YUV420P12LE},
    {chroma_420, 14, AV_PIX_FMT_YUV420P14LE},  {chroma_420, 16, AV_PIX_FMT_YUV420P16LE},
    {chroma_422, 8, AV_PIX_FMT_YUV422P},       {chroma_422, 9, AV_PIX_FMT_YUV422P9LE},
    {chroma_422, 10, AV_PIX_FMT_YUV422P10LE},  {chroma_422, 12, AV_PIX_FMT_YUV422P12LE},
    {chroma_422, 14, AV_PIX_FMT_YUV422P14LE},  {chroma_422, 16, AV_PIX_FMT_YUV422P16LE},
    {chroma_444, 8, AV_PIX_FMT_YUV444P},       {chroma_444, 9, AV_PIX_FMT_YUV444P9LE},
    {chroma_444, 10, AV_PIX_FMT_YUV444P10LE},  {chroma_444, 12, AV_PIX_FMT_YUV444P12LE},
    {chroma_444, 14, AV_PIX_FMT_YUV444P14LE},  {chroma_444, 16, AV_PIX_FMT_YUV444P16LE},
    {chroma_411, 8, AV_PIX_FMT_YUV411P},       {chroma_mono, 8, AV_PIX_FMT_GRAY8},
    {chroma_mono, 9, AV_PIX_FMT_GRAY9LE},      {chroma_mono, 10, AV_PIX_FMT_GRAY10LE},
    {chroma_mono, 12, AV_PIX_FMT_GRAY12LE},    {chroma_mono, 14, AV_PIX_FMT_GRAY14LE},
    {chroma_mono, 16, AV_PIX_FMT_GRAY16LE},
};

// Returns the first row whose chroma and depth both match, or AV_PIX_FMT_NONE for a pair the table
// lacks, such as 4:1:1 at 10 bits.
AVPixelFormat pixel_format_of(const y4m_format& f) {
    for (const auto& p : pixel_formats) {
        if (p.chroma == f.chroma && p.depth == f.depth) return p.fmt;
    }
    return AV_PIX_FMT_NONE;
}

bool layout_of_pixel_format(AVPixelFormat fmt, y4m_chroma& chroma, int& depth, bool& full) {
    // full is written on every call and is false for any format other than yuvj. The yuvj formats
    // are then searched as their plain counterparts.
    full = fmt == AV_PIX_FMT_YUVJ420P || fmt == AV_PIX_FMT_YUVJ422P || fmt == AV_PIX_FMT_YUVJ444P;
    if (fmt == AV_PIX_FMT_YUVJ420P) fmt = AV_PIX_FMT_YUV420P;
    if (fmt == AV_PIX_FMT_YUVJ422P) fmt = AV_PIX_FMT_YUV422P;
    if (fmt == AV_PIX_FMT_YUVJ444P) fmt = AV_PIX_FMT_YUV444P;
    for (const auto& p : pixel_formats) {
        if (p.fmt != fmt) continue;
        chroma = p.chroma;
        depth = p.depth;
        return true;
    }
    return false;
}

// The layout the tool converts a pixel format it cannot take directly into:
// the same chroma subsampling where it has one (4:4:4 for RGB and others),
// and the depth rounded up to 8, 10, 12 or 16 bits.
static void nearest_layout(AVPixelFormat fmt, y4m_chroma& chroma, int& depth) {
    // A format with no descriptor gives 8 bits and 4:4:4.
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(fmt);
    const int bits = d ? d->comp[0].depth : 8;
    // Rounds up even where the table has the exact depth: 9 bits gives 10, and 14 bits gives 16.
    depth = bits <= 8 ? 8 : bits <= 10 ? 10 : bits <= 12 ? 12 : 16;
    chroma = chroma_444;
    if (!d || (d->flags & AV_PIX_FMT_FLAG_RGB)) return;
    // One or two components is luma alone, or luma with alpha, and becomes grey.
    if (d->nb_components <= 2) chroma = chroma_mono;
    else if (d->log2_chroma_w == 1 && d->log2_chroma_h == 1) chroma = chroma_420;
    else if (d->log2_chroma_w == 1 && d->log2_chroma_h == 0) chroma = chroma_422;
    else if (d->log2_chroma_w == 2 && d->log2_chroma_h == 0) chroma = chroma_411;
    // The table has 4:1:1 only at 8 bits, so deeper 4:1:1 becomes 4:2:2. With this rule, every
    // result of this function names a row of pixel_formats.
    if (chroma == chroma_411 && depth > 8) chroma = chroma_422;
}

static void fill_tags(media_input* in, const AVStream* st) {
    y4m_format& f = in->format;
    const AVCodecParameters* par = st->codecpar;
    const AVFieldOrder order = par->field_order;
    // Top field first for TT and TB, bottom field first for BB and BT, and progressive for
    // anything else, unknown included.
    f.interlace = order == AV_FIELD_TT || order == AV_FIELD_TB ? 't'
                  : order == AV_FIELD_BB || order == AV_FIELD_BT ? 'b'
                                                                 : 'p';
    const AVRational sar = av_guess_sample_aspect_ratio(in->file.fmt, const_cast<AVStream*>(st), nullptr);
    // An unknown or zero aspect (num 0) leaves both parts 0, which means no A tag.
    f.aspect_num = sar.num > 0 ? sar.num : 0;
    f.aspect_den = sar.num > 0 ? sar.den : 0;
    // As ffmpeg tags 8-bit 4:2:0 by its chroma siting.
    const AVChromaLocation location = par->chroma_location;
    // Top-left siting tags paldv and left tags mpeg2. Every other location, unspecified included,
    // tags jpeg.
    f.siting = location == AVCHROMA_LOC_TOPLEFT ? siting_paldv : location == AVCHROMA_LOC_LEFT ? siting_mpeg2 : siting_jpeg;
    f.interlace_stated = true;
    f.range_stated = true;
    f.tags.clear();  // in ffmpeg's order
}

media_input* media_open_input(const std::string& path, y4m_format& f, long long& total_frames,
                              media_open_failure& failure, std::string& error) {
    // Allocated first so that every failure below can release it, with whatever was opened,
    // through media_close_input.
    media_input* in = new media_input;
    total_frames = -1;
    ffmpeg_failure why;
    if (!ffmpeg_open(in->file, path.c_str(), AVMEDIA_TYPE_VIDEO, why, error)) {
        // Only a file the libraries could not read at all counts as not video. Every other failure
        // of ffmpeg_open is media_unusable.
        failure = why == ffmpeg_not_read ? media_not_video : media_unusable;
        if (failure == media_not_video) error = "FFmpeg: " + error;
        media_close_input(in);
        return nullptr;
    }
    // From here on, every failure is of a file that opened as video.
    failure = media_unusable;
    const std::string& name = in->file.name;
    const AVCodecContext* dec = in->file.dec;
    AVStream* st = in->file.fmt->streams[in->file.stream];
    // Reset, so that no field of an earlier format survives into this one.
    in->format = y4m_format();
    y4m_format& g = in->format;
    g.w = dec->width;
    g.h = dec->height;
    // A format the table lacks gets its nearest layout, and take_frame then converts each of its
    // frames.
    if (!layout_of_pixel_format(dec->pix_fmt, g.chroma, g.depth, g.full_range)) {
        nearest_layout(dec->pix_fmt, g.chroma, g.depth);
    }
    // A stream flagged full range counts as full even in a format that is not yuvj.
    if (dec->color_range == AVCOL_RANGE_JPEG) g.full_range = true;
    // Never AV_PIX_FMT_NONE here, because both paths above yield a layout that is in the table.
    in->planes_fmt = pixel_format_of(g);
    // An unknown picture format is refused only after nearest_layout has run on it. Its message
    // then replaces any message from check_frame_size.
    if (dec->pix_fmt == AV_PIX_FMT_NONE || !check_frame_size(g, error)) {
        error = name + ": " + (dec->pix_fmt == AV_PIX_FMT_NONE ? "the video's picture format is unknown" : error);
        media_close_input(in);
        return nullptr;
    }
    // The average rate is preferred, and r_frame_rate is used when it is unset. A rate with a zero
    // or negative part becomes 0/0, meaning no nominal rate, and then yields neither frame_ticks
    // nor a frame estimate.
    AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = AVRational{0, 0};
    g.rate = rate.num;
    g.scale = rate.den;
    fill_tags(in, st);
    if (rate.num > 0) {
        // One frame's duration in stream ticks: at 30000/1001 in a 1/90000 time base, 1001/30000 s
        // is 3003 ticks. A time base coarser than a frame rounds to 0, so the minimum of 1 keeps a
        // missing timestamp moving forward.
        in->frame_ticks = av_rescale_q(1, av_inv_q(rate), st->time_base);
        if (in->frame_ticks < 1) in->frame_ticks = 1;
    }
    // Uses the container's frame count where it states one. Otherwise the duration, in
    // AV_TIME_BASE units, is turned into frames: 10 s at 25/1 gives 250.
    if (st->nb_frames > 0) {
        total_frames = st->nb_frames;
    } else if (in->file.fmt->duration > 0 && rate.num > 0) {
        total_frames = av_rescale_q(in->file.fmt->duration, AVRational{1, AV_TIME_BASE}, av_inv_q(rate));
    }
    // f is written only on success, so a failed open leaves the caller's format untouched.
    f = g;
    return in;
}

int media_display_rotation(const media_input* in) {
    const AVStream* st = in->file.fmt->streams[in->file.stream];
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // The display matrix is nine 32-bit entries; shorter side data counts as none.
    if (!matrix || size < 9 * sizeof(int32_t)) return 0;
    // The matrix turns counter-clockwise; the picture is shown turned the
    // other way.
    const double turn = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    // A NaN angle gives no turn.
    if (isnan(turn)) return 0;
    const double quarters = turn / 90;
    // Rounds to the nearest whole quarter. A 45° turn is 0.5 quarters, rounds to 1, and then fails
    // the check below, giving 0.
    const double nearest = floor(quarters + 0.5);
    if (fabs(quarters - nearest) > 1.0 / 90) return 0;  // within a degree
    // Example: a matrix for 90° counter-clockwise gives turn -90, quarters -1 and nearest -1; then
    // ((-1 % 4) + 4) % 4 = 3, which is 270.
    return static_cast<int>(((static_cast<long long>(nearest) % 4) + 4) % 4) * 90;
}

int media_audio_streams(const media_input* in) {
    int n = 0;
    for (unsigned i = 0; i < in->file.fmt->nb_streams; i++) {
        // Counts every audio stream of the container, not only those the tool reads.
        // media_output's drops_audio depends on this count.
        n += in->file.fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    }
    return n;
}

void media_free_picture(media_picture* p) {
    // Null is allowed. Releasing the frame's reference hands a decoder's picture back to it.
    if (!p) return;
    av_frame_free(&p->frame);
    delete p;
}

plane_rows media_picture_rows(const media_picture* p) {
    // Only the pointers and strides of the first three planes are copied, so the rows stay valid
    // only while p holds its frame.
    plane_rows rows;
    for (int i = 0; i < 3; i++) {
        rows.data[i] = p->frame->data[i];
        rows.stride[i] = p->frame->linesize[i];
    }
    return rows;
}

// The decoded frame handed over in the input's layout: the decoder's own
// picture where it is in that layout, else a conversion of it.
static bool take_frame(media_input* in, media_picture_ptr& out, std::string& error) {
    AVFrame* fr = in->file.frame;
    const y4m_format& f = in->format;
    const std::string& name = in->file.name;
    // A stream whose size changes mid-file is refused rather than converted. in->frames, the count
    // of frames handed out so far, numbers this frame from 0 in the message.
    if (fr->width != f.w || fr->height != f.h) {
        error = name + ": the picture size changes at frame " + std::to_string(in->frames) + " (" +
                std::to_string(f.w) + "x" + std::to_string(f.h) + " to " + std::to_string(fr->width) + "x" +
                std::to_string(fr->height) + ")";
        return false;
    }
    // The caller's picture is reused across calls. Its frame is allocated once and unreferenced
    // before each new picture, which drops the previous one.
    if (!out) out.reset(new media_picture);
    if (!out->frame) out->frame = av_frame_alloc();
    if (!out->frame) {
        error = "out of memory";
        return false;
    }
    AVFrame* to = out->frame;
    av_frame_unref(to);
    const AVPixelFormat fmt = static_cast<AVPixelFormat>(fr->format);
    y4m_chroma chroma;
    int depth = 0;
    bool full = false;
    // Yuvj frames land here too, since layout_of_pixel_format maps them to plain formats. The move
    // leaves the decoder's frame empty.
    if (layout_of_pixel_format(fmt, chroma, depth, full) && chroma == f.chroma && depth == f.depth) {
        av_frame_move_ref(to, fr);
        return true;
    }
    // Formats the tool does not take (semi-planar, RGB, alpha...) are
    // converted by libswscale, sample for sample, no scaling.
    in->sws = sws_getCachedContext(in->sws, f.w, f.h, fmt, f.w, f.h, in->planes_fmt,
                                   SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    // to was unreferenced above, so av_frame_get_buffer gives it fresh buffers in planes_fmt each
    // time. The cached context is reused while the source format stays the same.
    to->format = in->planes_fmt;
    to->width = f.w;
    to->height = f.h;
    // sws_scale returns the number of output rows written; anything short of the full height
    // counts as a failure.
    if (!in->sws || av_frame_get_buffer(to, 0) < 0 ||
        sws_scale(in->sws, fr->data, fr->linesize, 0, f.h, to->data, to->linesize) != f.h) {
        error = name + ": cannot convert the picture format " +
                (av_get_pix_fmt_name(fmt) ? av_get_pix_fmt_name(fmt) : "?");
        return false;
    }
    return true;
}

void media_free_packet(media_packet* p) {
    if (!p) return;
    av_packet_free(&p->pkt);
    delete p;
}

// The packet just read, handed over as an audio item. Its decoding time
// must come after its stream's last: a muxer refuses any other, so a copy
// could not hold it, and only damage makes it so.
static media_item take_audio(media_input* in, media_packet_ptr& audio, std::string& error) {
    ffmpeg_file& file = in->file;
    const int index = file.pkt->stream_index;
    const int64_t dts = file.pkt->dts;
    // Grown to the container's stream count on first use, with each entry starting with no time.
    if (in->audio_dts.size() < file.fmt->nb_streams) in->audio_dts.resize(file.fmt->nb_streams, AV_NOPTS_VALUE);
    // Equal decoding times count as backwards too. A packet without a decoding time is neither
    // checked nor recorded.
    if (dts != AV_NOPTS_VALUE && in->audio_dts[index] != AV_NOPTS_VALUE && dts <= in->audio_dts[index]) {
        // Released on this path as on every other, so file.pkt holds nothing after the call.
        av_packet_unref(file.pkt);
        error = file.name + " is damaged: the timestamps of its audio stream " + std::to_string(index) +
                " go backwards (after frame " + std::to_string(in->frames) + ")";
        return media_error;
    }
    if (dts != AV_NOPTS_VALUE) in->audio_dts[index] = dts;
    // As with pictures, the caller's packet holder is reused across calls.
    if (!audio) audio.reset(new media_packet);
    if (!audio->pkt) audio->pkt = av_packet_alloc();
    if (!audio->pkt) {
        av_packet_unref(file.pkt);
        error = "out of memory";
        return media_error;
    }
    av_packet_unref(audio->pkt);
    // Moves the packet without copying its data, which leaves file.pkt empty for the next read.
    // The stream's time base goes along so media_write_audio can rescale by it.
    av_packet_move_ref(audio->pkt, file.pkt);
    audio->time_base = file.fmt->streams[index]->time_base;
    return media_audio;
}

media_item media_read_item(media_input* in, media_picture_ptr& picture, long long& pts, media_packet_ptr& audio,
                           std::string& error) {
    ffmpeg_file& file = in->file;
    // Taken before the loop: the number, from 0, of the frame being sought, used in the decode and
    // read messages.
    const std::string frame_number = std::to_string(in->frames);
    for (;;) {
        int code = 0;
        switch (ffmpeg_next(file, false, code)) {
        case ffmpeg_frame: {
            // Read before take_frame, because take_frame may move the picture out of file.frame.
            long long t = file.frame->best_effort_timestamp;
            const bool ok = take_frame(in, picture, error);
            // Needed after a conversion, which leaves the decoder's frame referenced; after a move
            // the frame is already empty.
            av_frame_unref(file.frame);
            if (!ok) return media_error;
            // Timestamps kept; a missing or repeated one continues the count.
            if (t == AV_NOPTS_VALUE) t = in->frames ? in->last_pts + in->frame_ticks : 0;
            // Example: with frame_ticks 3003 after a frame at 3003, a missing timestamp becomes
            // 6006 and a repeated 3003 becomes 3004, so timestamps only rise.
            if (in->frames && t <= in->last_pts) t = in->last_pts + 1;
            in->last_pts = pts = t;
            in->frames++;
            return media_frame;
        }
        case ffmpeg_end: {
            // A file cut short ends like a whole one, but the demuxer says so.
            const std::string why = ffmpeg_take_error(file.log);
            // A clean end requires at least one frame; a file with no frame at all is an error
            // even when nothing was logged.
            if (why.empty() && in->frames > 0) return media_end;
            // in->frames - 1 is the number, from 0, of the last frame handed out.
            error = why.empty() ? file.name + ": no frame of its video could be decoded"
                                : file.name + " is damaged: " + why +
                                      (in->frames ? " (seen by the end of frame " + std::to_string(in->frames - 1) + ")"
                                                  : std::string(" (before its first frame)"));
            return media_error;
        }
        case ffmpeg_decode_failed:
            error = file.name + ": cannot decode frame " + frame_number + ": " + ffmpeg_error_text(code);
            return media_error;
        case ffmpeg_read_failed:
            error = file.name + ": cannot read after frame " + frame_number + ": " + ffmpeg_error_text(code);
            return media_error;
        case ffmpeg_other_packet:
            // Of the other streams' packets, audio goes back to the caller one packet at a time.
            // Anything else is dropped and reading goes on.
            if (file.fmt->streams[file.pkt->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                return take_audio(in, audio, error);
            }
            av_packet_unref(file.pkt);
            break;
        }
    }
}

void media_close_input(media_input* in) {
    // Null is allowed. Partly opened inputs are released here as well, as media_open_input does on
    // its failures.
    if (!in) return;
    sws_freeContext(in->sws);
    ffmpeg_close(in->file);
    delete in;
}
