// What the tool needs of the operating system: binary standard streams,
// whether a stream is a terminal, where the executable lies, files' identity,
// and the signals that ask a run to stop.
#pragma once

#include <stdio.h>

#include <string>

void set_binary_mode(FILE* stream);
bool is_terminal(FILE* stream);

// Directory of the running executable (UTF-8), with a trailing separator;
// empty when unknown.
std::string executable_dir();

// Which file a name or an open stream is (links followed): the device and
// inode (Windows: the volume and file index). Known only for an existing
// regular file: devices and pipes cannot be written over the way a file
// can, so they are never the same file as another.
struct file_identity {
    bool known = false;
    unsigned long long volume = 0, index = 0;
};
file_identity identity_of_path(const std::string& path);
file_identity identity_of_stream(FILE* stream);
bool same_file(const file_identity& a, const file_identity& b);

// Whether something exists under path.
bool file_exists(const std::string& path);

// The file a symbolic link leads to, or path itself (Windows: path).
std::string resolve_link(const std::string& path);

// The characters that end a folder's name in a path: "/" (Windows: "/\\").
extern const char path_separators[];

long process_id();

// Ctrl-C (SIGINT), SIGTERM and SIGHUP (Windows: the console's Ctrl-C,
// Ctrl-Break and close events) are caught from here on: the first asks the
// run to stop, which it does at the next frame; a second one ends the
// program at once.
void catch_stop_signals();

// 0 while no stop was asked for, else the signal's number (Windows: SIGINT
// for Ctrl-C, SIGTERM for the others).
int stop_signal();

// Whether the calling thread takes the stop signals (threads started from it
// inherit the choice): held in every thread but the one reading the input,
// a stop interrupts that thread's wait on a stalled pipe. Windows: nothing
// to do, the console's events come on a thread of their own.
void hold_stop_signals(bool held);

// The module file's name beside the executable: pulvax.auf or pulvax.so.
extern const char default_module_name[];
