#include "core/disc/MusyXEmuFile.h"

#include "core/disc/GCDVDEmu.h"
#include "core/os/os.h"
#include "core/util/util_report.h"
#include "platform/disc/disc.h"
#include "platform/disc/disc_path.h"
#include "platform/sound/adxf/adxf.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

const char FILE_NAME[] = "MusyXEmu.cpp";

mxe_alloc_hook alloc_hook;
mxe_free_hook free_hook; // for the bank code, which frees what it loaded

u8* align64(void* p) {
    return reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t{63});
}

// The warning's fixed text first (logs are searched for it), then the file
// and what the disc said.
void warn(int line, const char* what, const char* name) {
    char message[400];
    std::snprintf(message, sizeof message, "%s %.120s: %.200s", what, disc_path_shown(name).c_str(),
                  disc_last_error().c_str());
    UtilWarning(FILE_NAME, line, message);
}

void disc_error() {
    DVDEmuSetError(DVD_RESULT_ERROR);
    DVDEmuRaiseError();
}

ADXF open_file(const char* name, s32 from_pack) {
    if (from_pack) {
        s32 pack = -1, index = -1;
        DVDConvPToE(name, 1, &pack, &index);
        if (pack >= 0 && index >= 0) return ADXF_OpenAfs(pack, index);
    }
    return ADXF_Open(name, nullptr);
}

// Reads the whole file into out and closes it. An empty file has nothing to
// wait for; a read the middleware takes only in part has failed.
bool read_all(ADXF f, s32 sectors, void* out) {
    bool ok = true;
    if (sectors > 0) {
        ok = ADXF_ReadNw(f, sectors, out) == sectors;
        while (ok) {
            s32 stat = ADXF_GetStat(f);
            if (stat == ADXF_STAT_READEND) break;
            if (stat == ADXF_STAT_ERROR)
                ok = false;
            else
                ADXM_ExecMain();
        }
    }
    ADXF_Close(f);
    return ok;
}

} // namespace

void mxeSetMemHooks(mxe_alloc_hook alloc, mxe_free_hook free) {
    alloc_hook = alloc;
    free_hook = free;
}

ADXF mxeOpenFile(const char* name, s32 from_pack) {
    return open_file(name, from_pack);
}

mxe_alloc_hook mxeGetAllocHook() {
    return alloc_hook;
}

mxe_free_hook mxeGetFreeHook() {
    return free_hook;
}

void* mxeLoadFile(const char* name, void* buffer, s32 from_pack) {
    UTIL_REQUIRE(name != nullptr, FILE_NAME, __LINE__);
    ADXF f = open_file(name, from_pack);
    if (!f) {
        warn(__LINE__, "mxeLoadFile Fail.", name);
        disc_error();
        return nullptr;
    }
    s32 sectors = ADXF_GetFsizeSct(f);
    u32 bytes = static_cast<u32>(sectors) * ADXF_SECTOR_SIZE;
    if (!buffer) {
        UTIL_REQUIRE(alloc_hook != nullptr, FILE_NAME, __LINE__);
        buffer = alloc_hook(bytes | 0x80000000u);
        UTIL_REQUIRE(buffer != nullptr, FILE_NAME, __LINE__);
    }
    // The head holds the file's own length, as the disc or its pack records
    // it: the scripts and collections read from it must not take the
    // padding of the last sector for the bytes a file cut short has lost.
    u8* head = align64(buffer);
    *reinterpret_cast<u32*>(head) = static_cast<u32>(ADXF_GetFsizeByte(f));
    if (!read_all(f, sectors, head + MXE_FILE_HEAD)) {
        warn(__LINE__, "mxeLoadFile Fail.", name);
        disc_error();
        return nullptr;
    }
    return buffer;
}

void* mxeReadFile(const char* name, void* buffer) {
    UTIL_REQUIRE(name != nullptr && buffer != nullptr, FILE_NAME, __LINE__);
    ADXF f = ADXF_Open(name, nullptr);
    if (!f) {
        warn(__LINE__, "ADXF_Open Fail.", name);
        disc_error();
        return nullptr;
    }
    u8* out = align64(buffer);
    if (!read_all(f, ADXF_GetFsizeSct(f), out)) {
        warn(__LINE__, "ADXF_Open Fail.", name);
        disc_error();
        return nullptr;
    }
    return out;
}

s32 mxeGetFileSize(const char* name, s32* buffer_size) {
    UTIL_REQUIRE(name != nullptr, FILE_NAME, __LINE__);
    ADXF f = ADXF_Open(name, nullptr);
    if (!f) {
        if (!buffer_size) return -1;
        warn(__LINE__, "ADXF_Open Fail.", name);
        disc_error();
        return -1;
    }
    // A file too large for a 32-bit size asks for the largest buffer, which
    // every caller refuses.
    if (buffer_size) {
        s64 bytes = s64(ADXF_GetFsizeSct(f)) * ADXF_SECTOR_SIZE + MXE_FILE_HEAD;
        *buffer_size = static_cast<s32>(std::min<s64>(bytes, INT32_MAX));
    }
    s32 size = ADXF_GetFsizeByte(f);
    ADXF_Close(f);
    return size;
}

s32 mxeFileExists(const char* name, s32 from_pack) {
    if (from_pack) {
        s32 pack = -1, index = -1;
        DVDConvPToE(name, 1, &pack, &index);
        return pack >= 0 && index >= 0;
    }
    ADXF f = ADXF_Open(name, nullptr);
    if (!f) return 0;
    ADXF_Close(f);
    return 1;
}

s32 mxeLoadAfsPartition(s32 partition, const char* name, s32 file_count, s32 wide) {
    if (partition < 0 || partition >= ADXF_MAX_PARTITIONS) {
        UtilFatalReason(FILE_NAME, __LINE__, "archive partition %d is not one of 0 to %d",
                        partition, ADXF_MAX_PARTITIONS - 1);
    }
    UTIL_REQUIRE(name != nullptr, FILE_NAME, __LINE__);
    ADXF f = ADXF_Open(name, nullptr);
    if (!f) {
        UtilDiscFileFatal("the archive %s cannot be opened: %s", disc_path_shown(name).c_str(),
                          disc_last_error().c_str());
    }
    ADXF_Close(f);
    if (file_count < 1 || file_count > 65535) {
        UtilFatalReason(FILE_NAME, __LINE__, "the archive %s: %d files is not 1 to 65535",
                        disc_path_shown(name).c_str(), file_count);
    }
    // The console's middleware kept the partition's table in this block; it
    // stays for the partition's life.
    u32 count = static_cast<u32>(file_count) + 1;
    u32 table = wide ? count * 4 + 284 : count * 2 + 282;
    void* work = OSAllocFromHeap(0, table & ~3u);
    if (!work) {
        UtilFatalReason(FILE_NAME, __LINE__, "no memory for the table of the archive %s",
                        disc_path_shown(name).c_str());
    }
    ADXF_LoadPartitionNw(partition, name, nullptr, work);
    for (;;) {
        s32 stat = ADXF_GetPtStat(partition);
        if (stat == ADXF_STAT_READEND) return 1;
        if (stat == ADXF_STAT_ERROR) break;
        ADXM_ExecMain();
    }
    disc_error();
    return 0;
}
