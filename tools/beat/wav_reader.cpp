/*
 * Parses RIFF/WAVE data that is read strictly forward through a caller's read callback, and mixes
 * each frame to mono as it is read. read_wav_stream resets the output and runs parse_stream. That
 * checks the 12-byte RIFF/WAVE header and walks the chunks: a fmt chunk is decoded by parse_format
 * into a wav_format, other chunks are skipped, and the first data chunk goes to read_data and ends
 * the parse. A data chunk is accepted only after a fmt chunk. read_wav wraps a memory buffer as
 * such a stream through memory_bytes and read_memory.
 */
#include "tools/beat/wav_reader.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <cmath>
#include <vector>

namespace {

enum : unsigned {
    format_pcm = 1,
    format_float = 3,
    format_extensible = 0xFFFE,
};

// Declared size of a data chunk written by a streaming encoder that could not
// seek back: the data runs to the end of the file.
const uint32_t size_unknown = 0xFFFFFFFFu;

// Little-endian regardless of host byte order; the 16-bit value is returned widened to 32 bits.
uint32_t read_u16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

uint32_t read_u32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Fields taken from fixed offsets of the fmt chunk; they are only consistent when parse_format
// returned true.
struct wav_format {
    unsigned code = 0;  // format_pcm or format_float after resolving the extensible form
    unsigned channels = 0;
    uint32_t rate = 0;
    unsigned block_align = 0;
    unsigned bits = 0;
};

// The GUID tail shared by the KSDATAFORMAT_SUBTYPE_* formats; the first two
// bytes hold the plain format code.
const unsigned char subformat_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool parse_format(const unsigned char* p, uint32_t size, wav_format& f, std::string& error) {
    if (size < 16) {
        error = "truncated fmt chunk (" + std::to_string(size) + " bytes, at least 16 needed)";
        return false;
    }
    f.code = read_u16(p);
    f.channels = read_u16(p + 2);
    f.rate = read_u32(p + 4);
    f.block_align = read_u16(p + 12);
    f.bits = read_u16(p + 14);
    if (f.code == format_extensible) {
        if (size < 40) {
            error = "truncated WAVE_FORMAT_EXTENSIBLE fmt chunk (" + std::to_string(size) +
                    " bytes, 40 needed)";
            return false;
        }
        // The sub-format GUID starts at offset 24: its first two bytes become the plain code
        // below, and the 14 bytes from offset 26 must equal the shared tail.
        if (memcmp(p + 26, subformat_tail, sizeof subformat_tail) != 0) {
            error = "unknown WAVE_FORMAT_EXTENSIBLE sub-format";
            return false;
        }
        // The container size stays in bits; valid bits (p + 18) only says how
        // many of them carry sound, which the conversion need not know.
        f.code = read_u16(p + 24);
    }
    // Also rejects an extensible chunk whose sub-format code is neither PCM nor float.
    if (f.code != format_pcm && f.code != format_float) {
        char text[80];
        snprintf(text, sizeof text, "unknown sample format 0x%04X (PCM or IEEE float only)", f.code);
        error = text;
        return false;
    }
    if (f.channels == 0) {
        error = "zero channels";
        return false;
    }
    if (f.rate == 0) {
        error = "zero sample rate";
        return false;
    }
    if (f.rate > 1000000) {
        error = "sample rate " + std::to_string(f.rate) + " out of range (at most 1000000)";
        return false;
    }
    // PCM allows 8, 16, 24 or 32 bits; float allows only 32 or 64.
    bool bits_ok = f.code == format_pcm ? (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32)
                                        : (f.bits == 32 || f.bits == 64);
    if (!bits_ok) {
        error = std::to_string(f.bits) + "-bit " + (f.code == format_pcm ? "PCM" : "float") +
                " samples are not supported";
        return false;
    }
    // Frames must be tightly packed: 2 channels of 24 bits need block align 6. read_data's
    // per-channel offset c * width depends on this.
    if (f.block_align != f.channels * (f.bits / 8)) {
        error = "block align " + std::to_string(f.block_align) + " does not match " +
                std::to_string(f.channels) + " channels of " + std::to_string(f.bits) + " bits";
        return false;
    }
    return true;
}

// One sample at p, as a float in -1..1.
float sample_value(const unsigned char* p, const wav_format& f) {
    // Float samples are returned as stored, not clamped to -1..1, so NaN or infinity reaches
    // read_data, which rejects the frame.
    if (f.code == format_float) {
        if (f.bits == 32) {
            uint32_t u = read_u32(p);
            float v;
            memcpy(&v, &u, sizeof v);
            return v;
        }
        // Builds the 64-bit little-endian pattern from two 32-bit halves before reinterpreting it
        // as a double.
        uint64_t u = uint64_t(read_u32(p)) | uint64_t(read_u32(p + 4)) << 32;
        double v;
        memcpy(&v, &u, sizeof v);
        return float(v);
    }
    switch (f.bits) {
    case 8:
        // 8-bit PCM is unsigned with 128 as silence: 0 gives -1.0, 255 gives 127/128.
        return float((int(p[0]) - 128) / 128.0);
    case 16:
        return float(int16_t(read_u16(p)) / 32768.0);
    case 24: {
        // The three bytes go to the top of a 32-bit word so the sign lands in bit 31, and dividing
        // by 256 sign-extends. Bytes 00 00 80 give 0x80000000, and -2147483648 / 256 = -8388608,
        // which is -1.0.
        int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) / 256;
        return float(v / 8388608.0);
    }
    default:
        // Only 32-bit PCM reaches this case after parse_format's checks.
        return float(int32_t(read_u32(p)) / 2147483648.0);
    }
}

}  // namespace

// Only the two tags are compared; the RIFF size in bytes 4..7 is ignored.
bool looks_like_wav(const unsigned char* data, size_t size) {
    return size >= 12 && memcmp(data, "RIFF", 4) == 0 && memcmp(data + 8, "WAVE", 4) == 0;
}

namespace {

// Reads exactly n bytes unless the stream ends; the count read.
size_t read_some(const wav_stream& in, unsigned char* to, size_t n) {
    // Streams may return fewer bytes than asked, so it loops. A 0 return stops it, so a result
    // below n means the stream ended.
    size_t got = 0;
    while (got < n) {
        size_t r = in.read(in.context, to + got, n - got);
        if (r == 0) break;
        got += r;
    }
    return got;
}

// Passes over n bytes; the count passed.
uint64_t skip_bytes(const wav_stream& in, uint64_t n) {
    // Skipping reads and discards in 4096-byte pieces, because a stream cannot seek.
    unsigned char scratch[4096];
    uint64_t done = 0;
    while (done < n) {
        size_t want = size_t(n - done < sizeof scratch ? n - done : sizeof scratch);
        size_t r = read_some(in, scratch, want);
        done += r;
        // A short read means the stream ended; the caller compares the returned count with n.
        if (r < want) break;
    }
    return done;
}

// The samples of a data chunk of declared bytes (size_unknown: to the end),
// mixed to mono as they are read, at most max_samples of them.
bool read_data(const wav_stream& in, uint32_t declared, const wav_format& format, size_t max_samples,
               audio_samples& out, std::string& error) {
    // Each complete frame's channels are summed and divided by the channel count, and each block
    // goes to add_samples with max_samples. The loop stops when the declared bytes are read, when
    // the stream ends, or when out already holds max_samples, which sets out.cut.
    const unsigned width = format.bits / 8;
    // About 64 KiB a block, at least a frame.
    const size_t frames_per_block = format.block_align < 16 ? 4096 : 65536 / format.block_align + 1;
    std::vector<unsigned char> block(size_t(format.block_align) * frames_per_block);
    std::vector<float> mixed(frames_per_block);
    // A size_unknown chunk gets an unbounded target, so only the end of the stream stops the loop.
    const uint64_t wanted = declared == size_unknown ? UINT64_MAX : declared;
    uint64_t held = 0;  // bytes of the chunk read
    size_t frame = 0;   // number of the next frame
    while (held < wanted) {
        if (out.samples.size() >= max_samples) {
            out.cut = true;
            break;
        }
        size_t want = block.size();
        // Never reads past the declared size, so bytes after the data chunk are not taken as
        // samples.
        if (wanted - held < want) want = size_t(wanted - held);
        size_t got = read_some(in, block.data(), want);
        held += got;
        // A trailing partial frame, left by a stream end or by a declared size that is not a whole
        // number of frames, is dropped.
        size_t frames = got / format.block_align;
        const unsigned char* p = block.data();
        for (size_t i = 0; i < frames; ++i, ++frame) {
            double sum = 0;
            for (unsigned c = 0; c < format.channels; ++c) sum += sample_value(p + c * width, format);
            // Checking the sum catches NaN or infinity in any channel. frame keeps counting across
            // blocks for the message.
            if (!std::isfinite(sum)) {
                error = "float sample that is not a finite number in frame " + std::to_string(frame);
                return false;
            }
            mixed[i] = float(sum / format.channels);
            p += format.block_align;
        }
        add_samples(out, mixed.data(), frames, max_samples);
        if (got < want) break;  // the end of the stream
    }
    // A short chunk is an error only if its size was declared and reading was not stopped by
    // max_samples. With size_unknown, whatever was read is kept.
    if (declared != size_unknown && held < declared && !out.cut) {
        error = "truncated: data chunk declares " + std::to_string(declared) + " bytes, the file holds " +
                std::to_string(held);
        return false;
    }
    if (out.samples.empty()) {
        error = "no samples in the data chunk";
        return false;
    }
    return true;
}

// Reads chunks in file order up to the first data chunk; nothing after that chunk is read. A
// second fmt chunk overwrites the first. A stream under 12 bytes fails looks_like_wav because n is
// passed as the size.
bool parse_stream(const wav_stream& in, size_t max_samples, audio_samples& out, std::string& error) {
    unsigned char head[12];
    size_t n = read_some(in, head, sizeof head);
    if (!looks_like_wav(head, n)) {
        error = n < 12 ? "truncated: not even a RIFF header" : "not a RIFF/WAVE file";
        return false;
    }
    wav_format format;
    bool have_format = false;
    for (;;) {
        unsigned char header[8];
        n = read_some(in, header, sizeof header);
        // The message names the chunk still missing, and gets a truncation prefix when 1 to 7
        // bytes remained.
        if (n < 8) {
            error = have_format ? "no data chunk" : "no fmt chunk";
            if (n != 0) error = "truncated chunk header (" + error + ")";
            return false;
        }
        uint32_t chunk_size = read_u32(header + 4);
        if (memcmp(header, "fmt ", 4) == 0) {
            // The fields read lie in its first 40 bytes; the rest is passed over.
            unsigned char body[40] = {};
            // Only the first 40 bytes are kept. The zeroed rest of body is never taken as fields,
            // because parse_format checks chunk_size first.
            size_t keep = chunk_size < sizeof body ? chunk_size : sizeof body;
            if (read_some(in, body, keep) < keep || skip_bytes(in, chunk_size - keep) < chunk_size - keep) {
                error = "truncated fmt chunk";
                return false;
            }
            if (!parse_format(body, chunk_size, format, error)) return false;
            have_format = true;
        } else if (memcmp(header, "data", 4) == 0) {
            if (!have_format) {
                error = "data chunk before the fmt chunk";
                return false;
            }
            if (!read_data(in, chunk_size, format, max_samples, out, error)) return false;
            // The rate is set only on success; on failure read_wav_stream clears out anyway.
            out.rate = int(format.rate);
            return true;
        } else {
            // Chunks are padded to an even size.
            uint64_t skip = uint64_t(chunk_size) + (chunk_size & 1u);
            if (skip_bytes(in, skip) < skip) {
                error = have_format ? "truncated before the data chunk" : "truncated before the fmt chunk";
                return false;
            }
        }
    }
}

// A forward cursor over a caller's buffer; read_memory keeps pos at or below size.
struct memory_bytes {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

size_t read_memory(void* context, unsigned char* to, size_t n) {
    memory_bytes& m = *static_cast<memory_bytes*>(context);
    // Requests are clamped to the bytes left, so at the end the call returns 0, which ends
    // read_some's loop.
    if (n > m.size - m.pos) n = m.size - m.pos;
    if (n) memcpy(to, m.data + m.pos, n);
    m.pos += n;
    return n;
}

}  // namespace

// out is reset first so samples from an earlier call never mix in, and reset again on failure so
// it is left empty.
bool read_wav_stream(const wav_stream& in, size_t max_samples, audio_samples& out, std::string& error) {
    out = audio_samples();
    bool ok = parse_stream(in, max_samples, out, error);
    if (!ok) out = audio_samples();
    return ok;
}

// The buffer must stay valid for the whole call; it is read forward once through m.
bool read_wav(const unsigned char* data, size_t size, audio_samples& out, std::string& error) {
    memory_bytes m = {data, size, 0};
    wav_stream in = {&m, read_memory};
    return read_wav_stream(in, max_analysed_samples, out, error);
}
