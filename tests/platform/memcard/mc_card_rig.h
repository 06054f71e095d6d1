// Calls of the card library made whole for tests: each call, then its result
// through the sync poll.
#pragma once
#include "platform/host/host_card_files.h"
#include "platform/memcard/mc_lib.h"
#include "platform/memcard/mc_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace mc_rig {

// The result the call registered (or the call's own refusal).
inline s32 result_of(s32 call_return) {
    if (call_return < 0) return call_return;
    s32 function = 0, result = 0;
    if (McSync(MC_SYNC_POLL, &function, &result) != 1) return -1000;
    return result;
}

inline s32 make_dir(const std::string& path) {
    return result_of(McMkdir(0, 0, path.c_str()));
}

inline s32 erase(const std::string& path) {
    return result_of(McDelete(0, 0, path.c_str()));
}

// Open with create, write, close: the first failure's result, else the close's.
inline s32 write_file(const std::string& path, const std::vector<u8>& bytes) {
    const s32 fd = result_of(McOpen(0, 0, path.c_str(), MC_OPEN_CREATE));
    if (fd < 0) return fd;
    const s32 wrote = result_of(McWrite(fd, bytes.data(), s32(bytes.size())));
    const s32 closed = result_of(McClose(fd));
    return wrote < 0 ? wrote : closed;
}

// The whole file, or empty with *error set.
inline std::vector<u8> read_file(const std::string& path, s32* error = nullptr) {
    std::vector<u8> out;
    const s32 fd = result_of(McOpen(0, 0, path.c_str(), MC_OPEN_READ));
    if (fd < 0) {
        if (error) *error = fd;
        return out;
    }
    u8 chunk[4096];
    for (;;) {
        const s32 n = result_of(McRead(fd, chunk, sizeof chunk));
        if (n <= 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    result_of(McClose(fd));
    if (error) *error = 0;
    return out;
}

struct listed {
    std::string name;
    u32 size;
};
inline std::vector<listed> list(const std::string& pattern, s32* count = nullptr) {
    std::vector<mc_dir_entry> table(64);
    const s32 n = result_of(McGetDir(0, 0, pattern.c_str(), 0, 64, table.data()));
    if (count) *count = n;
    std::vector<listed> out;
    for (s32 i = 0; i < n; ++i)
        out.push_back({table[i].name, table[i].size});
    return out;
}

inline s32 free_clusters() {
    s32 type = 0, free = 0, formatted = 0;
    result_of(McGetInfo(0, 0, &type, &free, &formatted));
    return free;
}

// A card folder whose marker gives it this many clusters.
inline void make_card(const std::string& root, u32 clusters, bool formatted = true) {
    host_card_mkdir(root);
    host_card_mkdir(root + "/card0");
    std::ofstream(root + "/card0/.kovir-card")
        << "kovir-card\nformatted " << (formatted ? 1 : 0) << "\nclusters " << clusters << "\n";
}

inline std::vector<u8> bytes(size_t n, u8 seed) {
    std::vector<u8> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = u8(seed + i * 7 + (i >> 8));
    return b;
}

} // namespace mc_rig
