// The table at the head of an AFS archive: "AFS\0", a little-endian u32 entry
// count, then count pairs of u32 {offset, size}. Entries start on 2048-byte
// boundaries so that they can be read by whole sectors.
#pragma once
#include "platform/types.h"

#include <string>
#include <vector>

struct afs_entry {
    u32 offset; // bytes from the archive's start
    u32 size;   // bytes
};

constexpr u32 AFS_HEAD_BYTES = 8;
inline u32 afs_get_u32(const u8* p) {
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}
inline u64 afs_table_end(u32 count) {
    return AFS_HEAD_BYTES + 8 * static_cast<u64>(count);
}

// head holds the archive's first head_size bytes (at least through the
// table); file_size is the archive's whole length. False, with the reason
// naming the archive, for a wrong magic, a table or an entry running past the
// archive's end, an entry off a sector boundary or over the table. Entries
// may overlap each other: two names for the same bytes are shared data, and
// reading either is safe.
bool afs_table_parse(const std::string& archive, const u8* head, size_t head_size, u64 file_size,
                     std::vector<afs_entry>* out, std::string* why);
