/*
 * Opens, reads and closes game files held on the disc or in emulated ARAM, choosing by the
 * handle's kind. Asynchronous transfers become synchronous in one pattern: raise a flag, start the
 * transfer with a callback that clears it, and loop until it drops. The disc waits call pump on
 * each turn, while the ARAM wait just spins. Each flag is a single word shared by all callers, so
 * only one wait of a kind can be tracked at a time.
 */
#include "core/disc/file.h"

#include "core/disc/disc_sound.h"
#include "core/memory/ar.h"
#include "core/util/util_report.h"
#include "platform/ee/ptr32.h"

#include <cstdint>

const char* file_open_name;
u32 file_disc_read_count;
u32 aram_file_area_end = AramEmuGetBase() + ARAM_EMU_SIZE;

namespace {

const char FILE_NAME[] = "file.cpp";

// Volatile makes the wait loops read the flags again on every turn; the callbacks clear them
// outside the loops' own code.
volatile s32 read_pending;
volatile s32 cancel_pending;
volatile s32 aram_busy;

// The waits run what a tick would run, so that sound keeps playing and
// queued reads keep moving while the game thread waits.
void pump() {
    if (disc_sound.server_step) disc_sound.server_step();
    DVDEmuServer();
}

void on_read_done(s32 result, DVDEmuFileInfo*) {
    // An error leaves the flag raised, so the wait keeps pumping instead of returning as though
    // the buffer were filled.
    if (result != DVD_RESULT_ERROR) read_pending = 0;
}

void on_cancel_done(s32 result, DVDEmuFileInfo*) {
    if (result != DVD_RESULT_ERROR) cancel_pending = 0;
}

void on_aram_done(u32) {
    aram_busy = 0;
}

s32 read_aram(const file_handle* handle, void* buffer, s32 size, s32 offset) {
    UTIL_REQUIRE(size >= 0 && offset >= 0, FILE_NAME, __LINE__);
    // The sums are made in 64 bits so they cannot wrap past the range check: 0xfffffff0 + 0x20
    // gives 0x100000010, not 0x10.
    u64 start = u64{handle->aram_address} + u32(offset);
    u64 base = AramEmuGetBase();
    if (start < base || start + u32(size) > base + ARAM_EMU_SIZE) {
        UtilFatalReason(FILE_NAME, __LINE__,
                        "reading %d bytes at %d of the ARAM file at 0x%08x leaves the ARAM", size,
                        offset, handle->aram_address);
    }
    // Must be raised before the transfer starts: if the callback ran first, raising it afterwards
    // would leave the loop waiting forever.
    aram_busy = 1;
    AramEmuTransfer(nullptr, 0, 1, 1, u32(start), addr32(buffer), u32(size), on_aram_done);
    while (aram_busy) {
    }
    return size;
}

} // namespace

void aram_file_area_init() {
    aram_file_area_end = AramEmuGetBase() + ARAM_EMU_SIZE;
}

s32 file_open(const char* path, file_handle* handle) {
    file_open_name = path;
    s32 entry = DVDEmuConvertPathToEntry(path);
    s32 opened = file_open_entry(entry, handle);
    file_open_name = nullptr;
    return opened;
}

s32 file_open_entry(s32 entry, file_handle* handle) {
    // A path that failed to convert arrives here as a negative entry and is turned away before the
    // handle is touched.
    if (entry < 0) return 0;
    handle->kind = FILE_KIND_DISC;
    return DVDEmuFastOpen(entry, &handle->info);
}

// The two kinds answer differently: an ARAM read returns the size asked for, a disc read the
// length of the whole file.
s32 file_read(file_handle* handle, void* buffer, s32 size, s32 offset) {
    if (handle->kind == FILE_KIND_ARAM) return read_aram(handle, buffer, size, offset);
    return dvd_read_sync(&handle->info, buffer, size, offset);
}

s32 file_length(file_handle* handle) {
    if (handle->kind == FILE_KIND_ARAM) return s32(handle->length);
    return DVDEmuGetLength(&handle->info);
}

s32 file_close(file_handle* handle) {
    if (handle->kind == FILE_KIND_ARAM) return 1;
    return DVDEmuClose(&handle->info);
}

s32 dvd_read_sync(DVDEmuFileInfo* info, void* buffer, s32 size, s32 offset) {
    read_pending = 1;
    DVDReadAsync(info, buffer, size, offset, on_read_done);
    while (read_pending)
        pump();
    ++file_disc_read_count;
    return DVDEmuGetLength(info);
}

s32 dvd_cancel_sync(DVDEmuFileInfo* info) {
    cancel_pending = 1;
    DVDEmuCancel(info, on_cancel_done);
    while (cancel_pending)
        pump();
    return 0;
}
