// Paths of the DVD emulation: a root (device and directory, ending in "\"),
// a current directory below it (empty or ending in "\") and the last full
// path built. "\" separates; "/" in names is taken as "\". Every string is
// a 64-byte buffer, and a path that would not fit stops the program.
#pragma once
#include "platform/types.h"

constexpr u32 UTIL_PATH_SIZE = 64;

struct UtilPath {
    char root[UTIL_PATH_SIZE];
    char cur_dir[UTIL_PATH_SIZE];
    char full_path[UTIL_PATH_SIZE];

    void PathInit(const char* root_dir);
    void PathReset();
    // name resolved against the current directory, behind the root.
    const char* PathMakeFull(const char* name);
    void PathChangeDir(const char* dir);
};

// Copies the first element of path, with its "\", into out (64 bytes).
// Returns the rest after that "\", or null when it was the last element.
const char* PathSplitFirst(char* out, const char* path);

// out = dir without its last element ("a\b\" -> "a\", "a\" -> ""); a device
// root such as "cdrom0:\" stays. out may be dir.
void PathUpDir(char* out, const char* dir);

// Applies path to the directory in out (64 bytes): "\" alone starts again
// from the top, ".." goes up, other elements starting with "." are skipped.
// Returns false when the result would not fit.
bool PathResolve(char* out, const char* path);
