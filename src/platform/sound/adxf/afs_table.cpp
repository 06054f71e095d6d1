/*
 * Checks the table at the head of an AFS archive and copies its pairs out in order, stopping at
 * the first bad entry; those before it stay in out, so out is whole only after a true result.
 */
#include "platform/sound/adxf/afs_table.h"

#include <cstring>

bool afs_table_parse(const std::string& archive, const u8* head, size_t head_size, u64 file_size,
                     std::vector<afs_entry>* out, std::string* why) {
    out->clear();
    if (head_size < AFS_HEAD_BYTES || std::memcmp(head, "AFS\0", 4) != 0) {
        *why = archive + ": not an AFS archive (it does not begin with \"AFS\\0\")";
        return false;
    }
    u32 count = afs_get_u32(head + 4);
    // Worked out in 64 bits: a count of 0xFFFFFFFF gives 34359738368, which in 32 bits would wrap
    // to 0 and pass the test below.
    u64 table_end = afs_table_end(count);
    if (table_end > file_size || table_end > head_size) {
        *why = archive + ": the table of " + std::to_string(count) + " entries needs " +
               std::to_string(table_end) + " bytes, the archive has " + std::to_string(file_size);
        return false;
    }
    out->reserve(count);
    for (u32 i = 0; i < count; ++i) {
        afs_entry e{afs_get_u32(head + 8 + 8 * i), afs_get_u32(head + 12 + 8 * i)};
        std::string which = archive + ": entry " + std::to_string(i) + " (offset " +
                            std::to_string(e.offset) + ", " + std::to_string(e.size) + " bytes) ";
        if (static_cast<u64>(e.offset) + e.size > file_size) {
            *why = which + "runs past the archive's end at " + std::to_string(file_size);
            return false;
        }
        // An empty entry may have any offset up to the archive's end, 0 included.
        if (e.size > 0 && e.offset % 2048 != 0) {
            *why = which + "does not start on a 2048-byte boundary";
            return false;
        }
        if (e.size > 0 && e.offset < table_end) {
            *why = which + "overlaps the table";
            return false;
        }
        out->push_back(e);
    }
    return true;
}
