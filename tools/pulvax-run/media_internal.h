// What media_input.cpp and media_output.cpp share: the records behind the
// handles of media_file.h and the mapping between the tool's layouts and
// FFmpeg's pixel formats.
#pragma once

#include <string>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "tools/ffmpeg/ffmpeg_file.h"
#include "tools/pulvax-run/media_file.h"

struct media_input {
    ffmpeg_file file;              // its video stream's decoder
    SwsContext* sws = nullptr;     // to planes_fmt, where the decoder's format differs
    AVPixelFormat planes_fmt = AV_PIX_FMT_NONE;
    y4m_format format;
    int frames = 0;
    long long last_pts = 0;
    long long frame_ticks = 1;  // one frame at the nominal rate, in the stream's time base
    std::vector<int64_t> audio_dts;  // per stream: the last audio packet's decoding time
};

struct media_output {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* enc = nullptr;
    AVStream* video_st = nullptr;
    AVFrame* frame = nullptr;   // the frames the encoder gets, filled from rows
    AVFrame* shared = nullptr;  // or a decoded picture of the input, referenced
    AVPacket* pkt = nullptr;
    AVPacket* audio_pkt = nullptr;  // an audio packet on its way to the muxer
    SwsContext* sws = nullptr;
    AVPixelFormat planes_fmt = AV_PIX_FMT_NONE;
    std::vector<int> audio_map;  // input stream index -> output stream index, or -1
    y4m_format format;
    std::string path;
    bool removable = false;  // a regular file the tool created or replaces
    bool drops_audio = false;  // the container holds no sound; the input's is left out
    AVRational pts_clock = {0, 1};  // of the timestamps media_write_frame is given
    int frames = 0;
    int64_t last_pts = 0;      // of the last frame, on the encoder's clock
    ffmpeg_log log;            // what the libraries said about this file
};

// FFmpeg's planar format for f's layout and depth; AV_PIX_FMT_NONE if none.
AVPixelFormat pixel_format_of(const y4m_format& f);

// The layout and depth of a pixel format the tool takes directly; false for
// others. Full-range (yuvj) formats set full.
bool layout_of_pixel_format(AVPixelFormat p, y4m_chroma& chroma, int& depth, bool& full);

struct media_packet {
    AVPacket* pkt = nullptr;
    AVRational time_base = {0, 1};  // of the stream it was read from
};

struct media_picture {
    AVFrame* frame = nullptr;  // a reference to the picture, in planes_fmt
};
