/*
 * Opens a path or standard input and peeks at its first twelve bytes to choose between the
 * built-in WAV reader and FFmpeg. It returns mono samples capped at max_analysed_samples. The
 * peeked bytes are replayed to the WAV reader through read_file ahead of the rest of the stream,
 * so a pipe still yields its whole content. read_audio clears the output, turns an allocation
 * failure into a message, and prints the cut note only after a successful read.
 */
#include "tools/beat/audio_input.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <new>

#include "tools/beat/wav_reader.h"
#include "tools/utf8/utf8_file.h"
#ifdef PULVAX_HAVE_FFMPEG
#include "tools/beat/ffmpeg_audio.h"
#endif

namespace {

// The file's bytes for the WAV reader: first the ones already looked at,
// then the rest as it comes.
struct file_bytes {
    FILE* file;
    unsigned char head[12];
    size_t head_size;
    size_t head_pos;
};

// Serves the leftover peeked bytes first, then reads from the file. For example, n=20 with 12
// peeked gives 12 from head plus up to 8 from fread.
size_t read_file(void* context, unsigned char* to, size_t n) {
    file_bytes& f = *static_cast<file_bytes*>(context);
    size_t done = 0;
    while (done < n && f.head_pos < f.head_size) to[done++] = f.head[f.head_pos++];
    if (done < n) done += fread(to + done, 1, n - done, f.file);
    return done;
}

// A failed fstat counts as not regular, the same as a pipe.
bool is_regular(FILE* f) {
    struct stat info;
    return fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode);
}

// Says that only the start of a long sound is analysed.
void note_cut(const char* path, const audio_samples& a) {
    utf8_printf(stderr, "pulvax-run: note: %s is longer than the most sound analysed (%zu samples): its first "
                "%.1f s are used\n", path, a.samples.size(), double(a.samples.size()) / a.rate);
}

bool read_any(const char* path, audio_samples& out, std::string& error) {
    const bool from_stdin = strcmp(path, "-") == 0;
    FILE* f = from_stdin ? stdin : utf8_fopen(path, "rb");
    if (!f) {
        error = std::string("cannot open ") + path;
        return false;
    }
#ifdef _WIN32
    // Windows would otherwise translate newline bytes inside the sample data.
    if (from_stdin) _setmode(_fileno(stdin), _O_BINARY);
#endif
    file_bytes bytes = {f, {}, 0, 0};
    // A short input may give fewer than twelve bytes; head_size records the count looks_like_wav
    // checks.
    bytes.head_size = fread(bytes.head, 1, sizeof bytes.head, f);
    const bool wav = looks_like_wav(bytes.head, bytes.head_size);
    const bool regular = is_regular(f);
    bool ok = false;
    if (wav) {
        wav_stream in = {&bytes, read_file};
        ok = read_wav_stream(in, max_analysed_samples, out, error);
        if (!ok && ferror(f)) error = "read error";
        if (!ok) error = std::string(path) + ": " + error;
    }
    // Standard input stays open for the caller.
    if (!from_stdin) fclose(f);
    if (wav) return ok;
#ifdef PULVAX_HAVE_FFMPEG
    // FFmpeg opens the file again from its start: a pipe has none left.
    if (!regular) {
        error = std::string(path) + ": not a WAV file; a pipe is read as WAV only (give the file's name)";
        return false;
    }
    return read_audio_file(path, out, error);
#else
    (void)regular;
    error = std::string(path) + ": not a WAV file, and this build reads WAV only: convert it with "
            "ffmpeg -i song.mp3 song.wav, or open it in the beat page";
    return false;
#endif
}

}  // namespace

bool read_audio(const char* path, audio_samples& out, std::string& error) {
    // Cleared first so samples from an earlier call never carry over.
    out = audio_samples();
    bool ok = false;
    try {
        ok = read_any(path, out, error);
    } catch (const std::bad_alloc&) {
        out = audio_samples();
        error = std::string(path) + ": out of memory for its sound";
        return false;
    }
    if (ok && out.cut) note_cut(path, out);
    return ok;
}
