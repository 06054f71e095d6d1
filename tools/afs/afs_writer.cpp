/*
 * Lays a whole archive out in memory, then hands it to the shared file writer. Building and
 * writing add up the same aligned sizes, so the size checked is the size built.
 */
#include "afs/afs_writer.h"

#include "common/file_out.h"

// Rounds up to a multiple of AFS_ALIGN: 1 gives 2048, 2048 stays, 0 stays 0.
static u64 align_up(u64 n) {
    return (n + AFS_ALIGN - 1) / AFS_ALIGN * AFS_ALIGN;
}

static void put_u32(std::vector<u8>& out, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<u8>(v >> (8 * i));
}

std::vector<u8> afs_build(const std::vector<std::vector<u8>>& entries) {
    u64 table_end = 8 + 8 * static_cast<u64>(entries.size());
    u64 total = align_up(table_end);
    for (const std::vector<u8>& e : entries)
        total += align_up(e.size());
    // The zero fill supplies the tag's fourth byte and the padding after each entry.
    std::vector<u8> out(total, 0);
    out[0] = 'A';
    out[1] = 'F';
    out[2] = 'S';
    put_u32(out, 4, static_cast<u32>(entries.size()));
    u64 at = align_up(table_end);
    for (size_t i = 0; i < entries.size(); ++i) {
        put_u32(out, 8 + 8 * i, static_cast<u32>(at));
        put_u32(out, 12 + 8 * i, static_cast<u32>(entries[i].size()));
        std::copy(entries[i].begin(), entries[i].end(), out.begin() + at);
        at += align_up(entries[i].size());
    }
    return out;
}

bool afs_write_file(const std::string& path, const std::vector<std::vector<u8>>& entries,
                    std::string* why) {
    u64 total = align_up(8 + 8 * static_cast<u64>(entries.size()));
    for (const std::vector<u8>& e : entries)
        total += align_up(e.size());
    // Checked before building, because the table keeps offsets and sizes as u32 and afs_build
    // narrows them without a check.
    if (total > 0xffffffffu) {
        *why = path + ": the archive would exceed 4 GB";
        return false;
    }
    return file_out_write(path, afs_build(entries), why);
}
