// A file the tool writes is made under a name of its own beside the target
// and renamed over the target once it is complete, so that a failed or
// interrupted run leaves no broken file under the target's name and never
// replaces what was there. Devices and pipes (/dev/null, a named pipe) are
// written as they are, as is standard output.
#pragma once

#include <string>

struct output_file {
    std::string target;    // the name given (a link to a file: that file's name)
    std::string path;      // where the bytes go until output_commit
    bool direct = false;   // path is the target: standard output, a device, a pipe
    bool existed = false;  // a file was at the target before the run
};

// Plans the writing of target ("-" for standard output). The temporary name
// keeps the target's extension, so a format told by it stays the same.
void output_begin(output_file& out, const std::string& target);

// Renames the finished file over the target. False with a message naming the
// target; the temporary file is then removed.
bool output_commit(output_file& out, std::string& error);

// Removes what output_begin planned and was written (not a direct target).
void output_discard(const output_file& out);

// message with every mention of the temporary name replaced by the target's,
// for messages of libraries that were given the temporary name.
std::string output_message(const output_file& out, const std::string& message);
