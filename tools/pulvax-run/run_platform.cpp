/*
 * Gives the tool what it needs from the operating system, with one branch for Windows and one for
 * other systems. A stop signal or console event is recorded in a shared flag that stop_signal
 * reads; the run polls it. File identities pair a volume or device with a file index or inode, so
 * two names, or a name and an open stream, can be compared with same_file. The remaining helpers
 * switch streams to binary, detect terminals, find the executable's folder and resolve symbolic
 * links.
 */
#include "tools/pulvax-run/run_platform.h"

#include <signal.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include "tools/utf8/utf8_file.h"
#else
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// An unknown identity never matches, so a pipe, a device or a missing file is never the same file
// as anything, not even itself.
bool same_file(const file_identity& a, const file_identity& b) {
    return a.known && b.known && a.volume == b.volume && a.index == b.index;
}

// Written only by the signal or console handlers and read by stop_signal; volatile sig_atomic_t
// keeps a write from a handler well defined.
static volatile sig_atomic_t stop_requested = 0;

int stop_signal() { return stop_requested; }

#ifdef _WIN32
const char default_module_name[] = "pulvax.auf";
const char path_separators[] = "/\\";

bool file_exists(const std::string& path) {
    struct _stat64 st;
    return _wstat64(utf8_to_wide(path.c_str()).c_str(), &st) == 0;
}

std::string resolve_link(const std::string& path) { return path; }

long process_id() { return _getpid(); }

static BOOL WINAPI on_console_event(DWORD event) {
    // Returning FALSE passes the event to the next handler; the default one ends the process.
    if (stop_requested) return FALSE;  // the second one: the default, which ends the program
    // Ctrl-C gives SIGINT; Ctrl-Break, close, logoff and shutdown all give SIGTERM.
    stop_requested = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
    // The console's close gives the program a few seconds before it ends it:
    // time for the frame loop to finish the output.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(4000);
    return TRUE;
}

void catch_stop_signals() { SetConsoleCtrlHandler(on_console_event, TRUE); }

void hold_stop_signals(bool) {}

void set_binary_mode(FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

bool is_terminal(FILE* stream) { return _isatty(_fileno(stream)) != 0; }

std::string executable_dir() {
    wchar_t path[32768];
    const DWORD n = GetModuleFileNameW(nullptr, path, 32768);
    // A result of 32768 means the name was cut off, so it counts as unknown like a failure.
    if (n == 0 || n >= 32768) return std::string();
    const std::string s = wide_to_utf8(path);
    const size_t slash = s.find_last_of("\\/");
    // The separator stays: "C:\tools\pulvax-run.exe" gives "C:\tools\".
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

static file_identity identity_of_handle(HANDLE h) {
    file_identity id;
    BY_HANDLE_FILE_INFORMATION info;
    // Backup semantics in identity_of_path also open folders, so folders are turned away here;
    // pipes and consoles are not disk files and stay unknown.
    if (h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return id;
    }
    id.known = true;
    id.volume = info.dwVolumeSerialNumber;
    // Joins the two 32-bit halves into one 64-bit index.
    id.index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return id;
}

file_identity identity_of_path(const std::string& path) {
    // Access 0 asks only for attributes, and full sharing lets a file another process holds open
    // still be opened.
    const HANDLE h = CreateFileW(utf8_to_wide(path.c_str()).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return file_identity();
    const file_identity id = identity_of_handle(h);
    CloseHandle(h);
    return id;
}

file_identity identity_of_stream(FILE* stream) {
    return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
}
#else
const char default_module_name[] = "pulvax.so";
const char path_separators[] = "/";

bool file_exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling link still counts as something that exists.
    return lstat(path.c_str(), &st) == 0;
}

std::string resolve_link(const std::string& path) {
    struct stat st;
    // A path that is not a link, or that lstat cannot read, comes back unchanged.
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;  // a dangling link: written over, as rename does
    const std::string s = real;
    free(real);
    return s;
}

long process_id() { return static_cast<long>(getpid()); }

static void on_stop_signal(int sig) {
    stop_requested = sig;
    // The handler resets itself, so the same signal arriving again takes the default action and
    // ends the program.
    signal(sig, SIG_DFL);  // a second one ends the program
}

void catch_stop_signals() {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a read waiting on a pipe returns, so that a stalled
    // input does not keep the run from stopping.
    sa.sa_flags = 0;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        // One ignored from the start stays so: nohup, a background job.
        struct sigaction old;
        // Only the three stop signals are checked, one at a time, and each keeps its old ignored
        // setting.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
}

void hold_stop_signals(bool held) {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
    // pthread_sigmask changes only the calling thread's mask.
    pthread_sigmask(held ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

void set_binary_mode(FILE*) {}

bool is_terminal(FILE* stream) { return isatty(fileno(stream)) != 0; }

std::string executable_dir() {
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the returned length builds the string.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    std::string s(path, static_cast<size_t>(n));
    const size_t slash = s.rfind('/');
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

static file_identity identity_of_stat(int status, const struct stat& st) {
    file_identity id;
    // stat follows links, so a link to a regular file is known; folders, devices and pipes are
    // not.
    if (status != 0 || !S_ISREG(st.st_mode)) return id;
    id.known = true;
    id.volume = static_cast<unsigned long long>(st.st_dev);
    id.index = static_cast<unsigned long long>(st.st_ino);
    return id;
}

file_identity identity_of_path(const std::string& path) {
    struct stat st;
    const int status = stat(path.c_str(), &st);
    return identity_of_stat(status, st);
}

file_identity identity_of_stream(FILE* stream) {
    struct stat st;
    const int status = fstat(fileno(stream), &st);
    return identity_of_stat(status, st);
}
#endif
