// Sound from a file: WAV read by the tool itself (also through a pipe), and
// anything else through the FFmpeg libraries where the build has them
// (PULVAX_HAVE_FFMPEG).
#pragma once

#include <string>

#include "tools/beat/audio_samples.h"

// The sound of a WAV file ("-": standard input), or of any audio or video
// file FFmpeg can open, up to max_analysed_samples (a note on stderr says
// where a longer one was cut). False with a one-line message naming the
// file, also when memory runs out.
bool read_audio(const char* path, audio_samples& out, std::string& error);
