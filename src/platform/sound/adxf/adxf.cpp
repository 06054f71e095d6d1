/*
 * Keeps two fixed tables, one of open handles and one of loaded partitions, and serves sector
 * reads through the handles. Loading a partition parses an archive's table into its slot, and
 * opening an entry copies the archive's disc entry, the offset and the size into a handle, which
 * then no longer needs the partition. Reads finish inside the call, so a status only records how
 * the last request ended. Nothing here locks the tables.
 */
#include "platform/sound/adxf/adxf.h"

#include "platform/disc/disc.h"
#include "platform/disc/disc_path.h"
#include "platform/sound/adxf/afs_table.h"

#include <algorithm>
#include <cstring>
#include <vector>

struct adxf_file {
    bool used = false;
    s32 stat = ADXF_STAT_STOP;
    disc_entry file; // the plain file, or the archive holding the entry
    u64 base = 0;    // where the entry starts in file
    u32 size = 0;    // bytes
    // Stays between 0 and sectors_of: the clamp in ADXF_ReadNw relies on it.
    s32 pos = 0;     // sectors
};

namespace {

struct partition {
    s32 stat = ADXF_STAT_STOP;
    disc_entry archive;
    std::vector<afs_entry> entries;
};

adxf_file g_files[ADXF_MAX_FILES];
partition g_partitions[ADXF_MAX_PARTITIONS];

// Rounds up, so 2049 bytes take 2 sectors and an empty file none. The sum is 64-bit because a size
// near the u32 limit would wrap.
s32 sectors_of(const adxf_file* f) {
    return static_cast<s32>((static_cast<u64>(f->size) + ADXF_SECTOR_SIZE - 1) / ADXF_SECTOR_SIZE);
}

// Takes the first free slot and resets it before filling it, so no position or status carries
// over. A closed slot is handed out again, so callers must drop a handle once it is closed.
ADXF take_handle(const disc_entry& file, u64 base, u32 size) {
    for (adxf_file& f : g_files) {
        if (f.used) continue;
        f = adxf_file();
        f.used = true;
        f.file = file;
        f.base = base;
        f.size = size;
        return &f;
    }
    disc_report_fault("all " + std::to_string(ADXF_MAX_FILES) +
                      " archive file handles are open; cannot open " + file.path);
    return nullptr;
}

bool live(ADXF adxf) {
    return adxf && adxf->used;
}

// Faults are logged here: the disc layer has already logged a failed read.
bool load_table(partition& p, const char* fname) {
    if (!disc_find_file(fname, &p.archive)) {
        disc_report_fault("the archive " + disc_path_shown(fname) + ": " + disc_last_error());
        return false;
    }
    // The count in the head says how much table to read; a head too short
    // to hold one leaves it 0 for the parser to refuse.
    u8 head[AFS_HEAD_BYTES] = {};
    if (disc_read(p.archive, 0, head, sizeof head) < 0) return false;
    u64 table_end = afs_table_end(afs_get_u32(head + 4));
    // Capping at the archive's size keeps a damaged count from asking for a huge buffer; the
    // parser then judges the shortened table.
    std::vector<u8> table(static_cast<size_t>(std::min<u64>(table_end, p.archive.size)));
    if (disc_read(p.archive, 0, table.data(), table.size()) < 0) return false;
    std::string why;
    if (!afs_table_parse(p.archive.path, table.data(), table.size(), p.archive.size, &p.entries,
                         &why)) {
        disc_report_fault(why);
        return false;
    }
    return true;
}

} // namespace

s32 ADXF_LoadPartitionNw(s32 ptid, const char* fname, void*, void*) {
    if (ptid < 0 || ptid >= ADXF_MAX_PARTITIONS || !fname) return -1;
    partition& p = g_partitions[ptid];
    p = partition();
    if (!load_table(p, fname)) {
        // A failed load may already have filled in the archive, so the slot is cleared again
        // before it is marked.
        p = partition();
        p.stat = ADXF_STAT_ERROR;
        return 0;
    }
    p.stat = ADXF_STAT_READEND;
    return 0;
}

// A partition never loaded answers error rather than idle, so that a caller
// polling for the end of a load that was never made cannot wait for ever.
s32 ADXF_GetPtStat(s32 ptid) {
    if (ptid < 0 || ptid >= ADXF_MAX_PARTITIONS) return ADXF_STAT_ERROR;
    s32 stat = g_partitions[ptid].stat;
    return stat == ADXF_STAT_STOP ? ADXF_STAT_ERROR : stat;
}

s32 ADXF_GetNumFiles(s32 ptid) {
    if (ADXF_GetPtStat(ptid) != ADXF_STAT_READEND) return -1;
    return static_cast<s32>(g_partitions[ptid].entries.size());
}

ADXF ADXF_Open(const char* fname, void*) {
    disc_entry file;
    if (!fname || !disc_find_file(fname, &file)) return nullptr;
    return take_handle(file, 0, file.size);
}

ADXF ADXF_OpenAfs(s32 ptid, s32 flid) {
    // This check also covers the range of ptid, so it must come before the indexing.
    if (ADXF_GetPtStat(ptid) != ADXF_STAT_READEND) return nullptr;
    const partition& p = g_partitions[ptid];
    if (flid < 0 || static_cast<size_t>(flid) >= p.entries.size()) return nullptr;
    const afs_entry& e = p.entries[static_cast<size_t>(flid)];
    return take_handle(p.archive, e.offset, e.size);
}

void ADXF_Close(ADXF adxf) {
    if (live(adxf)) *adxf = adxf_file();
}

s32 ADXF_ReadNw(ADXF adxf, s32 nsct, void* buf) {
    if (!live(adxf) || !buf) return 0;
    // In a 5000-byte file (3 sectors) at position 2, a request for 4 gives n = 1, start = 4096 and
    // valid = 904, leaving 1144 bytes to zero. A negative request becomes 0.
    s32 n = std::clamp(nsct, 0, sectors_of(adxf) - adxf->pos);
    u64 start = static_cast<u64>(adxf->pos) * ADXF_SECTOR_SIZE;
    u64 bytes = static_cast<u64>(n) * ADXF_SECTOR_SIZE;
    // The inner min stops the unsigned subtraction from wrapping at the end position, where start
    // can exceed size.
    u64 valid = std::min<u64>(bytes, adxf->size - std::min<u64>(start, adxf->size));
    if (disc_read(adxf->file, adxf->base + start, buf, valid) != static_cast<s64>(valid)) {
        // A short read counts as failed too. The position stays put and n is still returned, so
        // only the status tells the caller.
        adxf->stat = ADXF_STAT_ERROR;
        return n;
    }
    std::memset(static_cast<u8*>(buf) + valid, 0, bytes - valid);
    adxf->pos += n;
    adxf->stat = ADXF_STAT_READEND;
    return n;
}

s32 ADXF_Stop(ADXF adxf) {
    if (!live(adxf)) return -1;
    adxf->stat = ADXF_STAT_STOP;
    return 0;
}

s32 ADXF_GetStat(ADXF adxf) {
    return live(adxf) ? adxf->stat : ADXF_STAT_ERROR;
}

s32 ADXF_Seek(ADXF adxf, s32 pos, s32 type) {
    if (!live(adxf)) return -1;
    s64 base;
    switch (type) {
    case ADXF_SEEK_SET:
        base = 0;
        break;
    case ADXF_SEEK_CUR:
        base = adxf->pos;
        break;
    case ADXF_SEEK_END:
        base = sectors_of(adxf);
        break;
    default:
        return -1;
    }
    // Added in 64 bits so that a large pos cannot overflow before the clamp. From the end of a
    // 3-sector file, -1 gives 2 and +5 gives 3.
    adxf->pos = static_cast<s32>(std::clamp<s64>(base + pos, 0, sectors_of(adxf)));
    return adxf->pos;
}

s32 ADXF_Tell(ADXF adxf) {
    return live(adxf) ? adxf->pos : -1;
}

s32 ADXF_GetFsizeSct(ADXF adxf) {
    return live(adxf) ? sectors_of(adxf) : -1;
}

s32 ADXF_GetFsizeByte(ADXF adxf) {
    return live(adxf) ? static_cast<s32>(adxf->size) : -1;
}

void adxf_reset() {
    for (adxf_file& f : g_files)
        f = adxf_file();
    for (partition& p : g_partitions)
        p = partition();
}
