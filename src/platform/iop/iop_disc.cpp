/*
 * Passes path look-ups and whole-sector reads on to the disc layer and turns its answers into the
 * library's 1 and 0.
 */
#include "platform/iop/iop_disc.h"

#include "platform/disc/disc.h"

#include <algorithm>
#include <cstring>

s32 iop_disc_search_file(iop_disc_file* out, const char* path) {
    disc_entry entry;
    if (!out || !path || !disc_find_file(path, &entry)) return 0;
    out->lsn = entry.lsn;
    out->size = entry.size;
    // Zeroing the whole field and copying at most 15 characters keeps the name terminated.
    std::memset(out->name, 0, sizeof out->name);
    std::memcpy(out->name, entry.name.data(), std::min(entry.name.size(), sizeof out->name - 1));
    return 1;
}

s32 iop_disc_read_sectors(u32 lsn, u32 count, void* buffer) {
    if (!buffer) return 0;
    return disc_read_sectors(lsn, count, buffer) ? 1 : 0;
}
