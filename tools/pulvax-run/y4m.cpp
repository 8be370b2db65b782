/*
 * Reads, parses and writes YUV4MPEG2 streams, and derives every plane and frame size from a
 * y4m_format. parse_y4m_header fills the format's fields and records the order of the tags.
 * y4m_header_text later rebuilds the header line from those fields and that order. Callers read
 * the header first, optionally run check_first_frame_fits, and then call read_y4m_frame until it
 * returns 0 or -1, passing the same buffer each time. write_y4m_frame writes a FRAME line and then
 * each plane's rows, whether the rows are packed or padded.
 */
#include "tools/pulvax-run/y4m.h"

#include <string.h>
#include <sys/stat.h>

// The nine characters compared at the start of a header; they must end the line or be followed by
// a space.
static const char y4m_magic[] = "YUV4MPEG2";
// The place of the XCOLORRANGE tag in y4m_format::tags: a name with a space,
// which no tag of a header can be.
static const char range_place[] = "X COLORRANGE";
// Longest line read_line accepts, newline excluded; a longer one makes it return -2.
enum { max_line = 4096 };

// full_range and range_stated stay false, so y4m_header_text writes no XCOLORRANGE tag for these
// formats.
y4m_format generated_format(int w, int h, y4m_chroma chroma) {
    y4m_format f;
    f.w = w;
    f.h = h;
    f.rate = 30;
    f.scale = 1;
    f.chroma = chroma;
    // chroma_tag_text reads the siting only for 8-bit 4:2:0, so the siting of any other layout is
    // never written.
    f.siting = chroma == chroma_420 ? siting_jpeg : siting_plain;
    f.interlace_stated = true;
    f.aspect_num = f.aspect_den = 1;
    f.tags = {"I", "A", "C"};
    return f;
}

int chroma_shift_x(const y4m_format& f) {
    // 4:1:1 halves the width twice, 4:2:0 and 4:2:2 halve it once, and 4:4:4 and mono keep it.
    return f.chroma == chroma_411 ? 2 : f.chroma == chroma_420 || f.chroma == chroma_422 ? 1 : 0;
}

int chroma_shift_y(const y4m_format& f) { return f.chroma == chroma_420 ? 1 : 0; }

int chroma_width(const y4m_format& f) {
    if (f.chroma == chroma_mono) return 0;
    const int s = chroma_shift_x(f);
    // Rounds up, so an odd edge gets its own sample: a width of 5 with shift 1 gives (5 + 1) >> 1
    // = 3, and a width of 10 in 4:1:1 gives (10 + 3) >> 2 = 3.
    return (f.w + (1 << s) - 1) >> s;
}

int chroma_height(const y4m_format& f) {
    if (f.chroma == chroma_mono) return 0;
    const int s = chroma_shift_y(f);
    return (f.h + (1 << s) - 1) >> s;
}

int sample_bytes(const y4m_format& f) { return f.depth > 8 ? 2 : 1; }

size_t frame_bytes(const y4m_format& f) {
    // Example: 8-bit 4:2:0 at 640x480 is 307200 + 2 * 320 * 240 = 460800 bytes, and 921600 at 10
    // bits; mono adds nothing, since its chroma width is 0.
    return (static_cast<size_t>(f.w) * f.h +
            2 * static_cast<size_t>(chroma_width(f)) * chroma_height(f)) *
           sample_bytes(f);
}

int plane_count(const y4m_format& f) { return f.chroma == chroma_mono ? 1 : 3; }

size_t plane_row_bytes(const y4m_format& f, int p) {
    return static_cast<size_t>(p == 0 ? f.w : chroma_width(f)) * sample_bytes(f);
}

int plane_height(const y4m_format& f, int p) { return p == 0 ? f.h : chroma_height(f); }

plane_rows packed_rows(const y4m_format& f, const uint8_t* planes) {
    plane_rows rows;
    // plane_rows holds non-const pointers, so the constness is dropped here; the returned pointers
    // are for reading when the input is read-only.
    uint8_t* at = const_cast<uint8_t*>(planes);
    for (int p = 0; p < 3; p++) {
        rows.data[p] = at;
        rows.stride[p] = static_cast<ptrdiff_t>(plane_row_bytes(f, p));
        // The pointer advances only past planes the layout has, so planes 1 and 2 of a mono frame
        // point just past the luma plane with stride 0.
        if (p < plane_count(f)) at += plane_row_bytes(f, p) * plane_height(f, p);
    }
    return rows;
}

bool check_frame_size(const y4m_format& f, std::string& error) {
    const std::string size = std::to_string(f.w) + "x" + std::to_string(f.h);
    if (f.w <= 0 || f.h <= 0) {
        error = "frame size " + size + " is empty";
        return false;
    }
    if (f.w > y4m_max_side || f.h > y4m_max_side ||
        static_cast<long long>(f.w) * f.h > y4m_max_area) {
        error = "frame size " + size + " is too large (at most " + std::to_string(y4m_max_side) +
                " pixels a side and " + std::to_string(y4m_max_area) + " pixels)";
        return false;
    }
    return true;
}

// A decimal number of 1 to 9 digits, no sign.
static bool parse_count(const std::string& s, int& value) {
    // Nine digits keep v below 10^9, inside int; leading zeros are accepted.
    if (s.empty() || s.size() > 9) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

static bool parse_ratio(const std::string& s, int& num, int& den) {
    const size_t colon = s.find(':');
    if (colon == std::string::npos) return false;
    // "30000:1001" gives 30000 and 1001; with a second colon, the part after the first colon is
    // not a count and the ratio fails.
    return parse_count(s.substr(0, colon), num) && parse_count(s.substr(colon + 1), den);
}

// "p10" and the like after a layout: the depth, 9 to 16 bits.
static bool parse_depth_suffix(const std::string& s, int& depth) {
    int d = 0;
    // s[0] is read only after parse_count has shown that s is not empty; a leading zero, as in
    // "010", is refused.
    if (!parse_count(s, d) || s[0] == '0' || d < 9 || d > 16) return false;
    depth = d;
    return true;
}

// The 8-bit 4:2:0 C tag values and their sitings; both parsing and writing use this table, so a
// name maps to one siting and back.
static const struct {
    const char* name;
    y4m_siting siting;
} sitings[] = {{"420", siting_plain}, {"420jpeg", siting_jpeg}, {"420mpeg2", siting_mpeg2}, {"420paldv", siting_paldv}};
// Indexed by the y4m_chroma value, so the order must follow that enum.
static const char* const layout_names[] = {"420", "422", "444", "411", "mono"};  // by y4m_chroma

bool parse_chroma_tag(const std::string& value, y4m_chroma& chroma, int& depth, y4m_siting& siting) {
    // Reset first, so a value without a depth suffix or siting leaves 8 bits and plain siting.
    depth = 8;
    siting = siting_plain;
    for (const auto& s : sitings) {
        if (value != s.name) continue;
        chroma = chroma_420;
        siting = s.siting;
        return true;
    }
    if (value == "411") {
        chroma = chroma_411;
        return true;
    }
    // "mono10" gives depth 10; mono takes no 'p', and "mon" fails the comparison.
    if (value.compare(0, 4, "mono") == 0) {
        chroma = chroma_mono;
        return value.size() == 4 || parse_depth_suffix(value.substr(4), depth);
    }
    // The bare "420" has already matched above; here "422p10" gives 4:2:2 at depth 10. "411p10"
    // matches neither branch and is refused.
    for (const y4m_chroma c : {chroma_420, chroma_422, chroma_444}) {
        if (value.compare(0, 3, layout_names[c]) != 0) continue;
        chroma = c;
        if (value.size() == 3) return true;
        return value[3] == 'p' && parse_depth_suffix(value.substr(4), depth);
    }
    return false;
}

std::string chroma_tag_text(const y4m_format& f) {
    std::string tag = layout_names[f.chroma];
    // 8-bit 4:2:0 is spelled by its siting; siting_unstated matches no entry, so the result is
    // empty and no C tag is written.
    if (f.chroma == chroma_420 && f.depth == 8) {
        for (const auto& s : sitings) {
            if (s.siting == f.siting) return s.name;
        }
        return std::string();  // unstated
    }
    if (f.depth == 8) return tag;
    // Example: 4:4:4 at 10 bits gives "444p10", and mono at 16 bits gives "mono16".
    return tag + (f.chroma == chroma_mono ? "" : "p") + std::to_string(f.depth);
}

// Keeps the place of a known tag in the header's order, once.
static void place_tag(y4m_format& f, const char* name) {
    for (const std::string& t : f.tags) {
        if (t == name) return;
    }
    f.tags.push_back(name);
}

bool parse_y4m_header(const std::string& line, y4m_format& f, std::string& error) {
    // Cleared so that no field or tag from an earlier parse remains.
    f = y4m_format();
    if (line.compare(0, 9, y4m_magic) != 0 || (line.size() > 9 && line[9] != ' ')) {
        error = "not a YUV4MPEG2 stream";
        return false;
    }
    bool have_w = false, have_h = false, have_f = false;
    size_t pos = 9;
    while (pos < line.size()) {
        // Runs of spaces are skipped, so every token is non-empty and token[0] is safe to read.
        if (line[pos] == ' ') {
            pos++;
            continue;
        }
        size_t end = line.find(' ', pos);
        if (end == std::string::npos) end = line.size();
        const std::string token = line.substr(pos, end - pos);
        pos = end;
        const std::string value = token.substr(1);
        switch (token[0]) {
        case 'W':
            if (!parse_count(value, f.w)) {
                error = "bad width '" + token + "' in the stream header";
                return false;
            }
            have_w = true;
            break;
        case 'H':
            if (!parse_count(value, f.h)) {
                error = "bad height '" + token + "' in the stream header";
                return false;
            }
            have_h = true;
            break;
        case 'F':
            if (!parse_ratio(value, f.rate, f.scale)) {
                error = "bad frame rate '" + token + "' in the stream header";
                return false;
            }
            have_f = true;
            break;
        case 'I':
            // Exactly one character, one of p, t, b, m or ?.
            if (value.size() != 1 || strchr("ptbm?", value[0]) == nullptr) {
                error = "bad interlacing '" + token + "' in the stream header";
                return false;
            }
            f.interlace = value[0];
            f.interlace_stated = true;
            place_tag(f, "I");
            break;
        case 'A':
            if (!parse_ratio(value, f.aspect_num, f.aspect_den)) {
                error = "bad pixel aspect '" + token + "' in the stream header";
                return false;
            }
            place_tag(f, "A");
            break;
        case 'C':
            if (!parse_chroma_tag(value, f.chroma, f.depth, f.siting)) {
                error = "unsupported chroma layout '" + token +
                        "'; supported are 4:2:0 (C420jpeg, C420paldv, C420mpeg2, C420), C422, "
                        "C444, C411 and Cmono, and with 9 to 16 bits C420pN, C422pN, C444pN and "
                        "CmonoN (such as C420p10, Cmono16)";
                return false;
            }
            place_tag(f, "C");
            break;
        case 'X':
            // Only these two exact texts set the fields; any other X tag, including other
            // XCOLORRANGE values, is kept verbatim.
            if (token == "XCOLORRANGE=FULL" || token == "XCOLORRANGE=LIMITED") {
                f.full_range = token == "XCOLORRANGE=FULL";
                f.range_stated = true;
                place_tag(f, range_place);
            } else {
                f.tags.push_back(token);
            }
            break;
        default:
            // Unknown tags keep their text and their place; y4m_header_text writes them back as
            // read.
            f.tags.push_back(token);  // other tags pass through
            break;
        }
    }
    if (!have_w || !have_h || !have_f) {
        // Names the first missing tag, checked in the order W, H, F.
        error = std::string("the stream header lacks its ") +
                (!have_w ? "width (W)" : !have_h ? "height (H)" : "frame rate (F)");
        return false;
    }
    return check_frame_size(f, error);
}

// The text of a known tag from f's fields; empty where f has none.
static std::string known_tag_text(const y4m_format& f, const std::string& name) {
    if (name == "I") {
        return f.interlace_stated || f.interlace != 'p' ? std::string("I") + f.interlace : std::string();
    }
    if (name == "A") {
        // aspect_num stays -1 unless an A tag set it, and then the A tag is left out.
        return f.aspect_num >= 0 ? "A" + std::to_string(f.aspect_num) + ":" + std::to_string(f.aspect_den)
                                 : std::string();
    }
    if (name == "C") {
        const std::string c = chroma_tag_text(f);
        return c.empty() ? c : "C" + c;
    }
    if (name == range_place) {
        // FULL is written whenever full_range is set; LIMITED is written only when a header stated
        // it.
        return f.full_range ? "XCOLORRANGE=FULL" : f.range_stated ? "XCOLORRANGE=LIMITED" : std::string();
    }
    return std::string();
}

static bool is_known_tag(const std::string& t) { return t == "I" || t == "A" || t == "C" || t == range_place; }

std::string y4m_header_text(const y4m_format& f) {
    std::string s = std::string(y4m_magic) + " W" + std::to_string(f.w) + " H" + std::to_string(f.h) + " F" +
                    std::to_string(f.rate) + ":" + std::to_string(f.scale);
    // The tags in the header's order; a known one not placed there goes
    // where ffmpeg writes it.
    std::vector<std::string> order = f.tags;
    // I, A and C, when absent, go in at positions 0, 1 and 2 in turn: tags {"X1", "C"} become
    // {"I", "A", "X1", "C"}.
    size_t at = 0;
    for (const char* name : {"I", "A", "C"}) {
        bool placed = false;
        for (const std::string& t : order) placed = placed || t == name;
        if (!placed) order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), name);
        at++;
    }
    bool range_placed = false;
    for (const std::string& t : order) range_placed = range_placed || t == range_place;
    // A range tag the header did not place goes last.
    if (!range_placed) order.push_back(range_place);
    for (const std::string& t : order) {
        const std::string text = is_known_tag(t) ? known_tag_text(f, t) : t;
        // Known tags whose text is empty are left out entirely, not written as bare letters.
        if (!text.empty()) s += " " + text;
    }
    return s + "\n";
}

// Reads up to the next newline. Returns 1 with the line, 0 at end of file
// before any byte, -1 for a line cut short by the end of the file, -2 for one
// longer than max_line.
static int read_line(FILE* in, std::string& line) {
    line.clear();
    for (;;) {
        const int c = getc(in);
        // getc also returns EOF on a read error, so an error here looks the same as the end of the
        // file.
        if (c == EOF) return line.empty() ? 0 : -1;
        if (c == '\n') return 1;
        // Checked before the byte is appended, so a line of exactly max_line bytes followed by a
        // newline is accepted.
        if (line.size() >= max_line) return -2;
        line.push_back(static_cast<char>(c));
    }
}

bool read_y4m_header(FILE* in, y4m_format& f, std::string& error, const std::string& consumed) {
    std::string line;
    int got = read_line(in, line);
    if (!consumed.empty()) {
        line = consumed + line;
        // The consumed bytes carried no newline, so hitting the end here means the header was cut
        // short.
        if (got == 0) got = -1;
    }
    if (got == 0) {
        error = "the stream is empty";
        return false;
    }
    if (got < 0) {
        // A line that does not start with the magic is reported as not a stream, whether or not it
        // was also cut short or too long.
        error = line.compare(0, 9, y4m_magic) != 0 ? "not a YUV4MPEG2 stream"
                : got == -1                      ? "the stream header is cut short"
                                                 : "the stream header is too long";
        return false;
    }
    return parse_y4m_header(line, f, error);
}

bool check_first_frame_fits(FILE* in, const y4m_format& f, std::string& error) {
    struct stat st;
    const long at = ftell(in);
    // Only a regular file with a known position and bytes left after the header is checked; pipes,
    // a failed ftell, and a file ending right after its header pass.
    if (at >= 0 && fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > at) {
        const unsigned long long left = static_cast<unsigned long long>(st.st_size) - static_cast<unsigned long long>(at);
        // 6 is the length of "FRAME\n", the shortest FRAME line; at 640x480 8-bit 4:2:0 the need
        // is 460806 bytes.
        const unsigned long long need = 6 + static_cast<unsigned long long>(frame_bytes(f));  // FRAME line and samples
        if (left < need) {
            error = "frame 0 is truncated (the file holds " + std::to_string(left) + " bytes after the header, " +
                    "a frame needs " + std::to_string(need) + ")";
            return false;
        }
    }
    return true;
}

int read_y4m_frame(FILE* in, const y4m_format& f, int index, std::vector<uint8_t>& data,
                   std::string& error) {
    std::string line;
    const int got = read_line(in, line);
    // A clean end is the end of the file before any byte of a FRAME line.
    if (got == 0) return 0;
    const std::string which = "frame " + std::to_string(index);
    if (got == -1) {
        error = which + " is truncated (the stream ends in its FRAME line)";
        return -1;
    }
    if (got == -2) {
        error = which + ": its FRAME line is too long";
        return -1;
    }
    // FRAME must end the line or be followed by a space; any parameters after it are not read.
    if (line.compare(0, 5, "FRAME") != 0 || (line.size() > 5 && line[5] != ' ')) {
        error = which + ": no FRAME line where one belongs";
        return -1;
    }
    // The buffer grows as the bytes arrive (doubling from 1 MiB), so that a
    // header declaring a huge frame costs memory only for data that is there.
    const size_t need = frame_bytes(f);
    size_t read = 0;
    while (read < need) {
        // Example: with an empty buffer and a need of 3,000,000 bytes, the buffer grows to
        // 1,048,576 bytes, then 2,097,152, then is capped at 3,000,000. A buffer reused from an
        // equal or larger frame takes the whole frame in one read.
        size_t room = data.size() >= need ? need : read * 2 > (size_t{1} << 20) ? read * 2 : size_t{1} << 20;
        if (room > need) room = need;
        if (data.size() < room) data.resize(room);
        const size_t want = room - read;
        const size_t got = fread(data.data() + read, 1, want, in);
        read += got;
        // A short read ends the loop; the size check below turns it into a truncation message.
        if (got < want) break;  // the end, or a read error
    }
    if (read != need) {
        error = which + " is truncated (" + std::to_string(read) + " of " + std::to_string(need) +
                " bytes)";
        return -1;
    }
    data.resize(need);  // a larger frame before
    return 1;
}

bool write_y4m_frame(FILE* out, const y4m_format& f, const plane_rows& frame) {
    if (fputs("FRAME\n", out) < 0) return false;
    // A mono frame writes its luma plane alone.
    for (int p = 0; p < plane_count(f); p++) {
        const size_t row = plane_row_bytes(f, p), rows = static_cast<size_t>(plane_height(f, p));
        // A packed plane goes out in one fwrite; a padded one goes out row by row, so the padding
        // is not written.
        if (frame.stride[p] == static_cast<ptrdiff_t>(row)) {
            if (fwrite(frame.data[p], 1, row * rows, out) != row * rows) return false;
            continue;
        }
        for (size_t y = 0; y < rows; y++) {
            if (fwrite(frame.data[p] + static_cast<ptrdiff_t>(y) * frame.stride[p], 1, row, out) != row) return false;
        }
    }
    return true;
}
