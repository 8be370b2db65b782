// Names for the tests' scratch files, unique to the running test process, so
// that two runs at once (two build presets, say) never share a file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <process.h>
inline long test_process_id() { return long(_getpid()); }
#else
#include <unistd.h>
inline long test_process_id() { return long(getpid()); }
#endif

inline std::string temp_path(const char* name) {
    return testing::TempDir() + "pulvax_beat_" + std::to_string(test_process_id()) + "_" + name;
}
