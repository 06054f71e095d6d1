/*
 * Turns names from the game into full paths by applying them, one element at a time, to a local
 * copy of the current directory. PathMakeFull puts the root in front of the result and
 * PathChangeDir makes it the new current directory, so a name that does not fit leaves cur_dir
 * untouched. PathInit or PathReset has to come first, because both methods read the buffers as
 * terminated strings.
 */
#include "core/util/UtilPath.h"

#include "core/util/util_report.h"
#include "platform/disc/disc_path.h"

#include <cstring>

namespace {

const char FILE_NAME[] = "Utility.cpp";

// A 64-byte copy of a caller's name with "/" taken as "\".
void copy_with_backslashes(char* out, const char* in) {
    // The loop has no bound of its own: callers check the length first.
    size_t i = 0;
    for (; in[i]; ++i)
        out[i] = in[i] == '/' ? '\\' : in[i];
    out[i] = 0;
}

// Names and directories come from game code and scripts; say which one
// overflowed the 64-byte path buffers.
[[noreturn]] void too_long(int line, const char* name) {
    UtilFatalReason(FILE_NAME, line, "path '%.200s' does not fit the %u-byte path buffer",
                    disc_path_shown(name).c_str(), UTIL_PATH_SIZE);
}

} // namespace

const char* PathSplitFirst(char* out, const char* path) {
    UTIL_REQUIRE(out != nullptr && path != nullptr, FILE_NAME, 714);
    const char* slash = std::strchr(path, '\\');
    // The "\" is counted in: "a\b" gives n = 2, so out is "a\" and the rest is "b". For "a\" the
    // rest is an empty string, not null, and the caller gets one more, empty element.
    size_t n = slash ? size_t(slash - path) + 1 : std::strlen(path);
    UTIL_REQUIRE(n < UTIL_PATH_SIZE, FILE_NAME, 714);
    std::memcpy(out, path, n);
    out[n] = 0;
    return slash ? slash + 1 : nullptr;
}

void PathUpDir(char* out, const char* dir) {
    size_t n = std::strlen(dir);
    UTIL_REQUIRE(n < UTIL_PATH_SIZE, FILE_NAME, 689);
    std::memmove(out, dir, n + 1);
    // The top stays the top, so ".." cannot climb above the root.
    if (n == 0) return;
    UTIL_REQUIRE(out[n - 1] == '\\', FILE_NAME, 688);
    UTIL_REQUIRE(n > 1, FILE_NAME, 689);
    if (out[n - 2] == ':') return;
    // "a\b\" has n = 4; cut starts at 3 and stops at 2, just behind the first "\".
    size_t cut = n - 1;
    while (cut > 0 && out[cut - 1] != '\\')
        --cut;
    out[cut] = 0;
}

bool PathResolve(char* out, const char* path) {
    char element[UTIL_PATH_SIZE];
    for (const char* rest = path; rest;) {
        rest = PathSplitFirst(element, rest);
        if (std::strcmp(element, "\\") == 0) {
            out[0] = 0;
        } else if (element[0] == '.' && element[1] == '.') {
            PathUpDir(out, out);
        } else if (element[0] != '.') {
            size_t have = std::strlen(out);
            size_t add = std::strlen(element);
            // The sum leaves out the terminator, hence >=. On failure out keeps the elements
            // applied so far, so callers pass a copy.
            if (have + add >= UTIL_PATH_SIZE) return false;
            std::memcpy(out + have, element, add + 1);
        }
    }
    return true;
}

void UtilPath::PathInit(const char* root_dir) {
    UTIL_REQUIRE(root_dir != nullptr, FILE_NAME, 559);
    UTIL_REQUIRE(root_dir[0] != '\\', FILE_NAME, 560);
    size_t n = std::strlen(root_dir);
    bool add_slash = n > 0 && root_dir[n - 1] != '\\';
    UTIL_REQUIRE(n + add_slash < UTIL_PATH_SIZE, FILE_NAME, 563);
    std::memcpy(root, root_dir, n + 1);
    if (add_slash) std::memcpy(root + n, "\\", 2);
    cur_dir[0] = 0;
    full_path[0] = 0;
}

void UtilPath::PathReset() {
    root[0] = 0;
    cur_dir[0] = 0;
    full_path[0] = 0;
}

const char* UtilPath::PathMakeFull(const char* name) {
    UTIL_REQUIRE(name != nullptr, FILE_NAME, 599);
    size_t n = std::strlen(name);
    if (n < 1) UtilFatalReason(FILE_NAME, 602, "an empty file name");
    if (n >= UTIL_PATH_SIZE) too_long(602, name);
    char path[UTIL_PATH_SIZE];
    char dir[UTIL_PATH_SIZE];
    copy_with_backslashes(path, name);
    std::memcpy(dir, cur_dir, sizeof dir);
    if (!PathResolve(dir, path)) too_long(602, name);
    size_t root_len = std::strlen(root);
    size_t dir_len = std::strlen(dir);
    if (root_len + dir_len >= UTIL_PATH_SIZE) too_long(602, name);
    // Written only after the length checks; the next call overwrites the string returned here.
    std::memcpy(full_path, root, root_len);
    std::memcpy(full_path + root_len, dir, dir_len + 1);
    return full_path;
}

void UtilPath::PathChangeDir(const char* dir) {
    UTIL_REQUIRE(dir != nullptr && dir[0] != 0, FILE_NAME, 579);
    if (std::strlen(dir) >= UTIL_PATH_SIZE) too_long(582, dir);
    char path[UTIL_PATH_SIZE];
    char resolved[UTIL_PATH_SIZE];
    copy_with_backslashes(path, dir);
    std::memcpy(resolved, cur_dir, sizeof resolved);
    if (!PathResolve(resolved, path)) too_long(582, dir);
    size_t n = std::strlen(resolved);
    // Without the closing "\" the next name would run into the directory's last element, and
    // PathUpDir would stop the program. An empty result means the top and stays empty.
    if (n > 0 && resolved[n - 1] != '\\') {
        if (n + 1 >= UTIL_PATH_SIZE) too_long(582, dir);
        std::memcpy(resolved + n, "\\", 2);
    }
    std::memcpy(cur_dir, resolved, sizeof cur_dir);
}
