// YUV4MPEG2 streams as ffmpeg writes them: the stream header, and frames of
// planar YCbCr, 4:2:0, 4:2:2, 4:4:4, 4:1:1 or luma alone (mono), with 8-bit
// samples or, for 9 to 16 bits, 16-bit little-endian ones; any size (the
// chroma planes' sizes rounded up), progressive or interlaced.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

enum y4m_chroma { chroma_420, chroma_422, chroma_444, chroma_411, chroma_mono };

// Largest picture accepted: each side and the whole area.
enum { y4m_max_side = 16384 };
static const long long y4m_max_area = 40000000LL;

// Where 8-bit 4:2:0 chroma samples sit, as its C tag says (C420jpeg...);
// unstated: the header has no C tag.
enum y4m_siting { siting_unstated, siting_plain, siting_jpeg, siting_mpeg2, siting_paldv };

// A stream's header. Each tag the tool knows (I, A, C, XCOLORRANGE) lives in
// its fields alone; tags keeps the order the header gave them in, naming a
// known one by its letter alone ("I", "A", "C"; the range by a name with a
// space, which no tag can hold), and every other tag verbatim. The header text is written from the fields.
struct y4m_format {
    int w = 0;
    int h = 0;
    int rate = 0;   // frames per second = rate / scale
    int scale = 0;
    y4m_chroma chroma = chroma_420;
    int depth = 8;  // bits per sample, 8 to 16
    y4m_siting siting = siting_unstated;  // 8-bit 4:2:0 only; the C tag is written for any other layout
    bool full_range = false;   // XCOLORRANGE=FULL: samples use the whole range
    bool range_stated = false; // an XCOLORRANGE tag is written (FULL or LIMITED)
    char interlace = 'p';      // the I tag: p, t, b, m or ?
    bool interlace_stated = false;  // an I tag is written even when p
    int aspect_num = -1, aspect_den = -1;  // the A tag (0:0: unknown); -1 for none
    std::vector<std::string> tags;
};

// A w x h progressive stream at 30 frames per second with square pixels
// (Ip A1:1, and C420jpeg for 4:2:0): what stills and the built-in clip are.
y4m_format generated_format(int w, int h, y4m_chroma chroma);

// Horizontal and vertical subsampling of the chroma planes, as shifts.
int chroma_shift_x(const y4m_format& f);
int chroma_shift_y(const y4m_format& f);
// Size of a chroma plane in samples (0 for mono), rounded up.
int chroma_width(const y4m_format& f);
int chroma_height(const y4m_format& f);
int sample_bytes(const y4m_format& f);    // 1 for 8-bit, 2 for deeper samples
size_t frame_bytes(const y4m_format& f);  // Y plane, then Cb, then Cr

// Where a frame's planes lie: luma, cb, cr (a mono frame has the first
// alone); row y of plane p starts stride[p] bytes after row 0. A decoded
// frame's rows may be padded; a stream's frame is packed.
struct plane_rows {
    uint8_t* data[3];
    ptrdiff_t stride[3];
};

// The planes of a packed frame of frame_bytes(f) bytes at planes: each
// plane's rows one after another, the planes in turn. (Written through
// only where planes may be, as FFmpeg's av_image_fill_arrays.)
plane_rows packed_rows(const y4m_format& f, const uint8_t* planes);
// Bytes in a row of plane p (0 luma, 1 and 2 chroma), and its rows.
size_t plane_row_bytes(const y4m_format& f, int p);
int plane_height(const y4m_format& f, int p);
// Planes in f's layout: 1 for mono, else 3.
int plane_count(const y4m_format& f);

// Checks the size against the limits; false with a message for zero or too
// large sizes.
bool check_frame_size(const y4m_format& f, std::string& error);

// The layout, depth and siting of a C tag's value ("420jpeg", "422p10",
// "mono16"); false for one the tool does not take.
bool parse_chroma_tag(const std::string& value, y4m_chroma& chroma, int& depth, y4m_siting& siting);

// The C tag's value for f ("420jpeg", "444p10"), empty where f has none.
std::string chroma_tag_text(const y4m_format& f);

// Parses a header line (without its newline). False with a message for a
// malformed header or a layout the tool does not take.
bool parse_y4m_header(const std::string& line, y4m_format& f, std::string& error);

// The header line for f, newline included.
std::string y4m_header_text(const y4m_format& f);

// Reads the header line of a stream. consumed: the first bytes of the line,
// already read from in (such as the magic, read to tell the kind of input).
bool read_y4m_header(FILE* in, y4m_format& f, std::string& error, const std::string& consumed = "");

// After the header: false with a message when in is a regular file too
// short for the first frame f declares (the file is cut), so that nothing is
// made for frames of that size; true for a file holding no frame, and for
// a stream that cannot tell its length (a pipe).
bool check_first_frame_fits(FILE* in, const y4m_format& f, std::string& error);

// Reads one frame (the FRAME line and frame_bytes(f) bytes) into data.
// Returns 1 for a frame, 0 at a clean end of the stream, -1 with a message for a
// truncated or malformed frame. index is the frame's number, for the message.
int read_y4m_frame(FILE* in, const y4m_format& f, int index, std::vector<uint8_t>& data,
                   std::string& error);

// Writes one frame; false when the write fails.
bool write_y4m_frame(FILE* out, const y4m_format& f, const plane_rows& frame);
