#include "tools/beat/ffmpeg_audio.h"

#include <string.h>

#include <cmath>
#include <vector>

#include "tools/ffmpeg/ffmpeg_file.h"

namespace {

// Sample c of frame position i as a float in -1..1.
double sample_at(const AVFrame* f, AVSampleFormat format, int channels, int i, int c) {
    bool planar = av_sample_fmt_is_planar(format) != 0;
    const uint8_t* base = planar ? f->extended_data[c] : f->extended_data[0];
    int index = planar ? i : i * channels + c;
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        return (int(base[index]) - 128) / 128.0;
    case AV_SAMPLE_FMT_S16: {
        int16_t v;
        memcpy(&v, base + 2 * size_t(index), sizeof v);
        return v / 32768.0;
    }
    case AV_SAMPLE_FMT_S32: {
        int32_t v;
        memcpy(&v, base + 4 * size_t(index), sizeof v);
        return v / 2147483648.0;
    }
    case AV_SAMPLE_FMT_S64: {
        int64_t v;
        memcpy(&v, base + 8 * size_t(index), sizeof v);
        return double(v) / 9223372036854775808.0;
    }
    case AV_SAMPLE_FMT_FLT: {
        float v;
        memcpy(&v, base + 4 * size_t(index), sizeof v);
        return v;
    }
    case AV_SAMPLE_FMT_DBL: {
        double v;
        memcpy(&v, base + 8 * size_t(index), sizeof v);
        return v;
    }
    default:
        return 0;
    }
}

bool known_format(AVSampleFormat format) {
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8: case AV_SAMPLE_FMT_S16: case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S64: case AV_SAMPLE_FMT_FLT: case AV_SAMPLE_FMT_DBL:
        return true;
    default:
        return false;
    }
}

// Appends the decoded frame, mixed to mono, up to max_analysed_samples.
bool append_frame(const AVFrame* f, audio_samples& out, std::vector<float>& mixed, std::string& error) {
    AVSampleFormat format = AVSampleFormat(f->format);
    int channels = f->ch_layout.nb_channels;
    if (!known_format(format)) {
        error = std::string("unknown sample format ") + (av_get_sample_fmt_name(format) ? av_get_sample_fmt_name(format) : "?");
        return false;
    }
    if (channels <= 0) {
        error = "zero channels";
        return false;
    }
    mixed.resize(f->nb_samples > 0 ? size_t(f->nb_samples) : 0);
    for (int i = 0; i < f->nb_samples; ++i) {
        double sum = 0;
        for (int c = 0; c < channels; ++c) sum += sample_at(f, format, channels, i, c);
        if (!std::isfinite(sum)) {
            error = "float sample that is not a finite number";
            return false;
        }
        mixed[size_t(i)] = float(sum / channels);
    }
    add_samples(out, mixed.data(), mixed.size(), max_analysed_samples);
    return true;
}

double stream_start(const AVStream* s) {
    return s->start_time == AV_NOPTS_VALUE ? 0.0 : double(s->start_time) * av_q2d(s->time_base);
}

// Decodes every packet of the stream, tolerantly (a truncated file gives
// what it holds). first_s becomes the time of the first decoded sample where
// the decoder tells it.
bool decode_all(ffmpeg_file& d, audio_samples& out, double& first_s, std::string& error) {
    int code = 0;
    std::vector<float> mixed;
    while (!out.cut) {
        const ffmpeg_step step = ffmpeg_next(d, true, code);
        if (step == ffmpeg_end) return true;
        if (step == ffmpeg_other_packet) {
            av_packet_unref(d.pkt);
            continue;
        }
        // The first sound's own time: decoders drop priming samples, so
        // the stream's start time can lie a little before it.
        if (out.samples.empty() && d.frame->best_effort_timestamp != AV_NOPTS_VALUE)
            first_s = double(d.frame->best_effort_timestamp) * av_q2d(d.fmt->streams[d.stream]->time_base);
        bool ok = append_frame(d.frame, out, mixed, error);
        av_frame_unref(d.frame);
        if (!ok) return false;
    }
    return true;  // the rest is not read
}

}  // namespace

bool read_audio_file(const char* path, audio_samples& out, std::string& error) {
    out = audio_samples();
    ffmpeg_file d;
    ffmpeg_failure failure;
    bool ok = ffmpeg_open(d, path, AVMEDIA_TYPE_AUDIO, failure, error);
    if (!ok && failure == ffmpeg_not_read) error = std::string(path) + ": cannot open (" + error + ")";
    if (!ok && failure == ffmpeg_no_stream) error = std::string(path) + ": no audio stream";
    while (ok) {
        int video = av_find_best_stream(d.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        // Cover art of a music file comes as a one-picture video stream; it
        // is no timeline.
        if (video >= 0 && (d.fmt->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC)) video = -1;
        double presentation = 0;
        if (video >= 0) {
            const AVStream* v = d.fmt->streams[video];
            presentation = stream_start(v);
            AVRational rate = v->avg_frame_rate.num > 0 ? v->avg_frame_rate : v->r_frame_rate;
            if (rate.num > 0 && rate.den > 0) {
                out.video_fps_num = rate.num;
                out.video_fps_den = rate.den;
            }
        }
        out.rate = d.dec->sample_rate;
        ok = out.rate > 0;
        if (!ok) {
            error = std::string(path) + ": zero sample rate";
            break;
        }
        double first_s = stream_start(d.fmt->streams[d.stream]);
        ok = decode_all(d, out, first_s, error);
        if (!ok) {
            error = std::string(path) + ": " + error;
            break;
        }
        // Without a picture the sound is its own timeline, from its first sample.
        out.start_s = video >= 0 ? first_s - presentation : 0.0;
        ok = !out.samples.empty();
        if (!ok) error = std::string(path) + ": the audio stream holds no samples";
        break;
    }
    ffmpeg_close(d);
    if (!ok) out = audio_samples();
    return ok;
}
