/*
 * Checks the Y4M reader and writer. parse_y4m_header fills a y4m_format from a header line,
 * y4m_header_text writes a header back from the format's fields, and frame_bytes gives the size of
 * a frame's planes. On a FILE stream, read_y4m_header runs first; after it, either read_y4m_frame
 * is called once per frame or check_first_frame_fits measures the first frame against the bytes
 * left. Each of these reports failure through the error string, and the tests search that string
 * for a substring. stream_of supplies temporary-file streams, which each test closes.
 */
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "tools/pulvax-run/y4m.h"

// A header mixing known tags and X tags must parse and then be written back byte for byte, plus
// the newline. An 8-bit 4:2:0 frame of this size is 640*360 luma bytes plus half that again for
// the two chroma planes, 345600 in all.
TEST(y4m_header, keeps_every_tag_and_writes_it_back) {
    y4m_format f;
    std::string error;
    const std::string line = "YUV4MPEG2 W640 H360 F30000:1001 Ip A10:11 C420mpeg2 XYSCSS=420MPEG2 XCOLORRANGE=LIMITED";
    ASSERT_TRUE(parse_y4m_header(line, f, error)) << error;
    EXPECT_EQ(f.w, 640);
    EXPECT_EQ(f.h, 360);
    EXPECT_EQ(f.rate, 30000);
    EXPECT_EQ(f.scale, 1001);
    EXPECT_EQ(f.chroma, chroma_420);
    EXPECT_EQ(y4m_header_text(f), line + "\n");
    EXPECT_EQ(frame_bytes(f), 640u * 360 * 3 / 2);
}

// Each chroma tag is sized at 4x2 and at 5x3. For 4:2:0 at 5x3 the chroma planes are 3x2, so 15 +
// 2*6 = 27. For 4:1:1 the 5 columns round up to 2 chroma columns of 3 rows, again 6 per plane.
// Deeper tags use two bytes per sample, doubling every size. The empty tag gives the default
// layout, 8-bit 4:2:0.
TEST(y4m_header, chroma_layouts) {
    const struct {
        const char* tag;
        y4m_chroma chroma;
        int depth;
        size_t bytes;  // for 4 x 2
        size_t odd_bytes;  // for 5 x 3: chroma planes rounded up
    } cases[] = {
        {"", chroma_420, 8, 12, 15 + 2 * 6},          {" C420jpeg", chroma_420, 8, 12, 27},
        {" C420paldv", chroma_420, 8, 12, 27},        {" C420mpeg2", chroma_420, 8, 12, 27},
        {" C420", chroma_420, 8, 12, 27},             {" C422", chroma_422, 8, 16, 15 + 2 * 9},
        {" C444", chroma_444, 8, 24, 45},             {" C411", chroma_411, 8, 12, 15 + 2 * 6},
        {" Cmono", chroma_mono, 8, 8, 15},            {" C420p10", chroma_420, 10, 24, 54},
        {" C422p12", chroma_422, 12, 32, 66},         {" C444p16", chroma_444, 16, 48, 90},
        {" C420p9", chroma_420, 9, 24, 54},           {" C444p14", chroma_444, 14, 48, 90},
        {" Cmono16", chroma_mono, 16, 16, 30},        {" Cmono12", chroma_mono, 12, 16, 30},
    };
    for (const auto& c : cases) {
        y4m_format f;
        std::string error;
        ASSERT_TRUE(parse_y4m_header(std::string("YUV4MPEG2 W4 H2 F25:1") + c.tag, f, error))
            << c.tag << ": " << error;
        EXPECT_EQ(f.chroma, c.chroma) << c.tag;
        EXPECT_EQ(f.depth, c.depth) << c.tag;
        EXPECT_EQ(frame_bytes(f), c.bytes) << c.tag;
        // The 5x3 parse reuses the f filled by the 4x2 parse, so the odd size is measured on a
        // format parsed over an earlier one.
        ASSERT_TRUE(parse_y4m_header(std::string("YUV4MPEG2 W5 H3 F25:1") + c.tag, f, error)) << c.tag;
        EXPECT_EQ(frame_bytes(f), c.odd_bytes) << c.tag;
    }
}

// Each line must fail with its message somewhere in the error. The cases are a wrong magic word,
// unknown interlacing or chroma tags, and depth suffixes the table above does not accept (p8, p17,
// a leading zero, none). They also cover a zero, oversized, negative or non-numeric size, a rate
// or aspect without its colon, and a missing W, H or F.
TEST(y4m_header, rejects_what_it_cannot_carry) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"YUV4MPEG W4 H2 F25:1", "not a YUV4MPEG2 stream"},
        {"YUV4MPEG2X W4 H2 F25:1", "not a YUV4MPEG2 stream"},
        {"YUV4MPEG2 W4 H2 F25:1 Ix", "bad interlacing 'Ix'"},
        {"YUV4MPEG2 W4 H2 F25:1 Itb", "bad interlacing"},
        {"YUV4MPEG2 W4 H2 F25:1 C444alpha", "unsupported chroma layout 'C444alpha'"},
        {"YUV4MPEG2 W4 H2 F25:1 C420p8", "unsupported chroma layout"},
        {"YUV4MPEG2 W4 H2 F25:1 C420p17", "unsupported chroma layout"},
        {"YUV4MPEG2 W4 H2 F25:1 C420p010", "unsupported chroma layout"},
        {"YUV4MPEG2 W4 H2 F25:1 C420p", "unsupported chroma layout"},
        {"YUV4MPEG2 W4 H2 F25:1 Cmono8", "unsupported chroma layout"},
        {"YUV4MPEG2 W4 H2 F25:1 C422x10", "unsupported chroma layout"},
        {"YUV4MPEG2 W0 H2 F25:1", "frame size 0x2 is empty"},
        {"YUV4MPEG2 W16385 H2 F25:1 C444", "too large"},
        {"YUV4MPEG2 W10000 H10000 F25:1", "too large"},
        {"YUV4MPEG2 W999999999 H999999999 F25:1", "too large"},
        {"YUV4MPEG2 W-4 H2 F25:1", "bad width"},
        {"YUV4MPEG2 W4 Hx F25:1", "bad height"},
        {"YUV4MPEG2 W1234567890 H2 F25:1", "bad width"},
        {"YUV4MPEG2 W4 H2 F25", "bad frame rate"},
        {"YUV4MPEG2 W4 H2 F25:1 Ax", "bad pixel aspect"},
        {"YUV4MPEG2 W4 H2", "frame rate (F)"},
        {"YUV4MPEG2 H2 F25:1", "width (W)"},
        {"YUV4MPEG2 W4 F25:1", "height (H)"},
    };
    for (const auto& c : cases) {
        y4m_format f;
        std::string error;
        EXPECT_FALSE(parse_y4m_header(c.line, f, error)) << c.line;
        // Only a substring of the message is pinned: find returning npos means the expected text
        // is absent.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.line << " gave: " << error;
    }
}

// Interlacing, aspect 0:0 and the colour range: read, and written back as given.
TEST(y4m_header, interlacing_aspect_and_range) {
    const struct {
        const char* tags;
        char interlace;
        bool full;
    } cases[] = {
        {"It A0:0 C420p10 XCOLORRANGE=FULL", 't', true},
        {"Ib A1:1 Cmono XCOLORRANGE=LIMITED", 'b', false},
        {"Im C411", 'm', false},
        {"I? XYSCSS=420JPEG", '?', false},
        {"", 'p', false},
    };
    for (const auto& c : cases) {
        // Width and height are odd, and the line ends in a space when the tag list is empty.
        const std::string line = std::string("YUV4MPEG2 W641 H361 F30:1 ") + c.tags;
        y4m_format f;
        std::string error;
        ASSERT_TRUE(parse_y4m_header(line, f, error)) << line << ": " << error;
        EXPECT_EQ(f.interlace, c.interlace) << line;
        EXPECT_EQ(f.full_range, c.full) << line;
        EXPECT_EQ(y4m_header_text(f), (*c.tags ? line : line.substr(0, line.size() - 1)) + "\n");
    }
}

// A stream in a temporary file.
static FILE* stream_of(const std::string& bytes) {
    // The bytes go into a temporary file, and the position is rewound so readers start at the
    // first byte; the caller owns the FILE and closes it.
    FILE* f = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), f);
    rewind(f);
    return f;
}

// A 2x2 4:4:4 8-bit frame is 2*2*3 = 12 bytes. A FRAME line may carry parameters (Ixyz) and still
// read. A body cut to 7 bytes, a stream ending inside FRAME, a wrong keyword and an over-long
// FRAME line each give -1 after the complete frames before them.
TEST(y4m_stream, reads_frames_to_a_clean_end_and_reports_faults) {
    const std::string header = "YUV4MPEG2 W2 H2 F25:1 C444\n";
    const std::string frame(12, 'a');
    const struct {
        std::string body;
        int frames;           // complete frames before the end or fault
        const char* message;  // nullptr for a clean end
    } cases[] = {
        {"", 0, nullptr},
        {"FRAME\n" + frame + "FRAME Ixyz\n" + frame, 2, nullptr},
        {"FRAME\n" + frame + "FRAME\n" + frame.substr(5), 1, "frame 1 is truncated (7 of 12 bytes)"},
        {"FRAME\n" + frame + "FRA", 1, "frame 1 is truncated (the stream ends in its FRAME line)"},
        {"FRAMEX\n" + frame, 0, "frame 0: no FRAME line"},
        {"JUNK\n", 0, "frame 0: no FRAME line"},
        {"FRAME" + std::string(5000, ' ') + "\n", 0, "frame 0: its FRAME line is too long"},
    };
    for (const auto& c : cases) {
        FILE* in = stream_of(header + c.body);
        y4m_format f;
        std::string error;
        ASSERT_TRUE(read_y4m_header(in, f, error)) << error;
        std::vector<uint8_t> data;
        int got = 0, frames = 0;
        // read_y4m_frame takes the index of the frame it reads, which appears in its messages. It
        // returns 1 for a frame, 0 at a clean end and -1 on a fault, and the loop stops at the
        // first result other than 1.
        while ((got = read_y4m_frame(in, f, frames, data, error)) == 1) {
            EXPECT_EQ(data, std::vector<uint8_t>(frame.begin(), frame.end()));
            frames++;
        }
        EXPECT_EQ(frames, c.frames);
        if (c.message) {
            EXPECT_EQ(got, -1);
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        } else {
            EXPECT_EQ(got, 0);
        }
        fclose(in);
    }
}

// Each case must fail read_y4m_header: an empty stream, a header without its newline, a header
// line of over 5000 bytes, and a PNG signature.
TEST(y4m_stream, header_faults) {
    const struct {
        std::string bytes;
        const char* message;
    } cases[] = {
        {"", "the stream is empty"},
        {"YUV4MPEG2 W2 H2 F25:1", "cut short"},
        {"YUV4MPEG2 " + std::string(5000, 'X') + "\n", "too long"},
        {"\x89PNG\r\n", "not a YUV4MPEG2 stream"},
    };
    for (const auto& c : cases) {
        FILE* in = stream_of(c.bytes);
        y4m_format f;
        std::string error;
        EXPECT_FALSE(read_y4m_header(in, f, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        fclose(in);
    }
}

// The header is written from the fields: a field changed after reading is
// what the header says, in the order the tags came, other tags verbatim.
TEST(y4m_header, written_from_its_fields) {
    // change edits the parsed format before it is written; the captureless lambdas convert to this
    // function pointer.
    const struct {
        const char* line;
        void (*change)(y4m_format&);
        const char* written;
    } cases[] = {
        {"YUV4MPEG2 W4 H2 F25:1 C420mpeg2 Ib XFOO=1 A0:0", [](y4m_format& f) { f.depth = 10; },
         "YUV4MPEG2 W4 H2 F25:1 C420p10 Ib XFOO=1 A0:0"},
        {"YUV4MPEG2 W4 H2 F25:1 C420mpeg2 Ib XFOO=1 A0:0", [](y4m_format& f) { f.full_range = true; },
         "YUV4MPEG2 W4 H2 F25:1 C420mpeg2 Ib XFOO=1 A0:0 XCOLORRANGE=FULL"},
        {"YUV4MPEG2 W4 H2 F25:1 XCOLORRANGE=FULL Ip", [](y4m_format& f) { f.full_range = false; },
         "YUV4MPEG2 W4 H2 F25:1 XCOLORRANGE=LIMITED Ip"},
        {"YUV4MPEG2 W4 H2 F25:1", [](y4m_format& f) { f.interlace = 't'; },
         "YUV4MPEG2 W4 H2 F25:1 It"},
        {"YUV4MPEG2 W4 H2 F25:1 XYSCSS=420JPEG", [](y4m_format& f) { f.chroma = chroma_444; },
         "YUV4MPEG2 W4 H2 F25:1 C444 XYSCSS=420JPEG"},
        {"YUV4MPEG2 W4 H2 F25:1 A1:1 C422", [](y4m_format& f) { f.aspect_num = 4, f.aspect_den = 3; },
         "YUV4MPEG2 W4 H2 F25:1 A4:3 C422"},
        // One value per tag: the last of a repeated one, where the first stood.
        {"YUV4MPEG2 W4 H2 F25:1 Ip A1:1 It A0:0", [](y4m_format&) {}, "YUV4MPEG2 W4 H2 F25:1 It A0:0"},
        {"YUV4MPEG2 W4 H2 F25:1 C420jpeg Cmono12", [](y4m_format&) {}, "YUV4MPEG2 W4 H2 F25:1 Cmono12"},
    };
    for (const auto& c : cases) {
        y4m_format f;
        std::string error;
        ASSERT_TRUE(parse_y4m_header(c.line, f, error)) << c.line << ": " << error;
        c.change(f);
        EXPECT_EQ(y4m_header_text(f), std::string(c.written) + "\n") << c.line;
    }
    // Made by hand, without tags: ffmpeg's order.
    y4m_format f;
    // With no tags read, the writer uses its own order (W H F I A C, then XCOLORRANGE), and depth
    // 12 with chroma_444 is written C444p12.
    f.w = 2, f.h = 2, f.rate = 30, f.scale = 1, f.chroma = chroma_444, f.depth = 12, f.interlace = 'b';
    f.aspect_num = 1, f.aspect_den = 1, f.full_range = true;
    EXPECT_EQ(y4m_header_text(f), "YUV4MPEG2 W2 H2 F30:1 Ib A1:1 C444p12 XCOLORRANGE=FULL\n");
    // generated_format gives 30:1, progressive, square pixels and, for chroma_420, the 8-bit
    // C420jpeg tag.
    EXPECT_EQ(y4m_header_text(generated_format(3, 2, chroma_420)), "YUV4MPEG2 W3 H2 F30:1 Ip A1:1 C420jpeg\n");
}

// A header declaring a huge frame: a file too short for it is refused at the
// header; a pipe's bytes are read as they come, the buffer no larger than them.
TEST(y4m_stream, a_huge_declared_frame_costs_only_the_bytes_there) {
    // 16384*2441*3 = 119980032 bytes per frame. With the 6-byte FRAME line the stream needs
    // 119980038 bytes after the header, but this file holds only the 9 bytes of FRAME\nabc.
    const std::string header = "YUV4MPEG2 W16384 H2441 F30:1 C444\n";
    FILE* in = stream_of(header + "FRAME\nabc");
    y4m_format f;
    std::string error;
    ASSERT_TRUE(read_y4m_header(in, f, error)) << error;
    // check_first_frame_fits runs straight after read_y4m_header and measures what remains of the
    // file.
    EXPECT_FALSE(check_first_frame_fits(in, f, error));
    EXPECT_NE(error.find("frame 0 is truncated (the file holds 9 bytes after the header, a frame needs 119980038)"),
              std::string::npos)
        << error;
    fclose(in);
    // A file just long enough is fine, and so is one of the header alone.
    const struct {
        std::string after_header;
        bool fits;
    } cases[] = {{"FRAME\n" + std::string(12, 'x'), true}, {"", true}, {"FRAME\n" + std::string(11, 'x'), false}};
    for (const auto& c : cases) {
        in = stream_of("YUV4MPEG2 W2 H2 F25:1 C444\n" + c.after_header);
        ASSERT_TRUE(read_y4m_header(in, f, error)) << error;
        EXPECT_EQ(check_first_frame_fits(in, f, error), c.fits) << c.after_header.size();
        fclose(in);
    }
#ifndef _WIN32
    // fmemopen is POSIX, hence the _WIN32 guard. The memory stream has no file length to measure,
    // so check_first_frame_fits passes and the shortfall only shows when the frame is read; "rb"
    // means the const_cast buffer is only read.
    const std::string bytes = header + "FRAME\nabc";
    in = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");  // no file to measure
    ASSERT_TRUE(in);
    ASSERT_TRUE(read_y4m_header(in, f, error)) << error;
    EXPECT_TRUE(check_first_frame_fits(in, f, error));
    std::vector<uint8_t> data;
    EXPECT_EQ(read_y4m_frame(in, f, 0, data, error), -1);
    EXPECT_NE(error.find("frame 0 is truncated (3 of 119980032 bytes)"), std::string::npos) << error;
    // The frame buffer grows with the 3 bytes actually read rather than the 119980032 the header
    // declares, so its capacity stays within 1 MiB.
    EXPECT_LE(data.capacity(), size_t{1} << 20);
    fclose(in);
#endif
}
