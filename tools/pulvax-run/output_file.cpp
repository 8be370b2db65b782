/*
 * Turns an output name into a plan for writing it, and carries that plan through to the end of the
 * run. output_begin must run first: it fills in the temporary path and the direct flag.
 * output_commit renames the temporary file over the target, and output_discard deletes it.
 * output_message rewrites library messages that name the temporary file.
 */
#include "tools/pulvax-run/output_file.h"

#include <errno.h>
#include <string.h>

#include "tools/pulvax-run/run_platform.h"
#include "tools/utf8/utf8_file.h"

void output_begin(output_file& out, const std::string& target) {
    out = output_file();
    out.target = target;
    out.path = target;
    // Direct targets keep the name exactly as given, with no link resolution and no temporary
    // name, and output_commit and output_discard then leave them alone.
    out.direct = target == "-" || utf8_is_special(target.c_str());
    if (out.direct) return;  // by the name given, which may tell a format
    out.target = resolve_link(target);
    out.existed = file_exists(out.target);
    // "dir/clip.mp4" is written as "dir/clip.part-1234.mp4".
    const size_t base = out.target.find_last_of(path_separators);
    const size_t first = base == std::string::npos ? 0 : base + 1;
    size_t dot = out.target.rfind('.');
    // A dot at or before the name's first character is no extension: ".bashrc" becomes
    // ".bashrc.part-1234", and a dot only in a directory name is ignored.
    if (dot == std::string::npos || dot <= first) dot = out.target.size();
    out.path = out.target.substr(0, dot) + ".part-" + std::to_string(process_id()) + out.target.substr(dot);
}

bool output_commit(output_file& out, std::string& error) {
    if (out.direct || utf8_rename(out.path.c_str(), out.target.c_str()) == 0) return true;
    // The message is built before output_discard, whose removal could change errno.
    error = "cannot write '" + out.target + "': " + strerror(errno);
    output_discard(out);
    return false;
}

void output_discard(const output_file& out) {
    if (!out.direct && !out.path.empty()) utf8_remove(out.path.c_str());
}

std::string output_message(const output_file& out, const std::string& message) {
    if (out.direct || out.path.empty()) return message;
    std::string m = message;
    // After each replacement the search resumes past the inserted target name, so a target that
    // itself contains the temporary name is not rewritten again.
    for (size_t at = m.find(out.path); at != std::string::npos; at = m.find(out.path, at + out.target.size())) {
        m.replace(at, out.path.size(), out.target);
    }
    return m;
}
