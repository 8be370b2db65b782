// RIFF/WAVE files: PCM (8, 16, 24, 32 bits), IEEE float (32, 64 bits), plain
// or WAVE_FORMAT_EXTENSIBLE, any rate and channel count (mixed to mono).
#pragma once

#include <stddef.h>

#include <string>

#include "tools/beat/audio_samples.h"

// Where a WAV file's bytes come from, in order (a file, a pipe, memory):
// read gives up to n bytes and returns how many, 0 at the end.
struct wav_stream {
    void* context;
    size_t (*read)(void* context, unsigned char* to, size_t n);
};

// Parses a WAV file read once from its start, never going back, holding at
// most max_samples samples (those past them are not read; out.cut says so).
// False with a one-line message (truncated, unknown format, zero channels,
// zero rate...) and out left empty.
bool read_wav_stream(const wav_stream& in, size_t max_samples, audio_samples& out, std::string& error);

// The same for a whole file held in memory, up to max_analysed_samples.
// Every read is checked against size.
bool read_wav(const unsigned char* data, size_t size, audio_samples& out, std::string& error);

// True when the bytes begin like a WAV file ("RIFF" .... "WAVE").
bool looks_like_wav(const unsigned char* data, size_t size);
