// Where the frames come from: a YUV4MPEG2 stream, a still image repeated, or
// the built-in clip.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tools/pulvax-run/media_file.h"
#include "tools/pulvax-run/y4m.h"

enum source_kind { source_stream, source_image, source_clip, source_media };

struct frame_source {
    source_kind kind = source_clip;
    FILE* file = nullptr;
    bool owns_file = false;
    std::string name;  // for messages
    y4m_format format;
    std::vector<uint8_t> still;  // the image's frame
    int limit = -1;              // frames to deliver, -1 for the whole stream
    int next = 0;                // number of the next frame
    media_input* media = nullptr;  // a video file (builds with FFmpeg)
    long long pts = 0;             // the last frame's timestamp (video files), else its number
    long long total = -1;          // frames expected, or -1 when unknown
    // A YUV4MPEG2 stream's first frame, read ahead by prime_source.
    bool primed = false;
    int primed_got = 0;
    std::vector<uint8_t> first;
};

// Opens input ("" for the built-in clip, "-" for standard input): a
// YUV4MPEG2 stream, else a still image, else (builds with FFmpeg) a video
// file. frames is --frames or -1. False with a message for an input that
// cannot be used.
bool open_source(frame_source& source, const std::string& input, int frames, std::string& error);

// What the source hands on, in the input's order: frames, and the audio
// packets of a video file between them (to be copied unchanged).
enum item_kind { item_frame, item_audio };

struct source_item {
    item_kind kind = item_frame;
    // item_frame: the frame, a picture of a video file as decoded (picture),
    // else its planes packed (planes).
    media_picture_ptr picture;
    std::vector<uint8_t> planes;
    long long pts = 0;            // item_frame: its timestamp (as frame_source::pts)
    media_packet_ptr audio;       // item_audio: the packet
};

// Where a frame item's planes lie (f: the source's format).
plane_rows item_rows(const y4m_format& f, source_item& item);

// The next item. 1 for an item, 0 at the end, -1 with a message.
int next_item(frame_source& source, source_item& item, std::string& error);

// Reads a YUV4MPEG2 stream's first frame ahead, so that one whose data is
// missing is refused before the editor's buffers are made for its size (a
// pipe cannot be measured beforehand); next_item then hands it on. False
// with a message when that frame cannot be read.
bool prime_source(frame_source& source, std::string& error);

void close_source(frame_source& source);
