// Opening, reading, queued reads and their server.
#include "core/disc/GCDVDEmu.h"
#include "core/disc/disc_sound.h"

#include "core/util/UtilList.h"
#include "core/util/Utility.h"
#include "core/util/util_report.h"
#include "platform/disc/disc.h"
#include "platform/sound/adxf/adxf.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Opens pack files by entry number and reads them either at once or through a queue. Opening only
// checks the file and records its entry and length; each read opens a middleware handle of its own
// and closes it at the end. DVDEmuQueueRead fills a request from a fixed pool, and repeated calls
// of DVDEmuServer carry the head request forward until its callbacks run. DVDEmuRequestsInit must
// come before queueing, cancelling, closing or serving. DVDEmuOpenFiles and DVDEmuReadsInFlight
// count what is open and what is being read, so each path that raises one needs its matching
// decrement.
const char FILE_NAME[] = "GCDVDEmu.cpp";
// Synchronous reads into an unaligned buffer or from inside a sector go
// through this many sectors at a time; queued reads move more per step.
constexpr s32 BOUNCE_SECTORS = 20;
constexpr s32 QUEUE_STEP_SECTORS = 100;

// Shared by the synchronous reads, so a chunk must be copied out before the next one is requested.
alignas(64) u8 bounce_buffer[BOUNCE_SECTORS * DVD_SECTOR_SIZE];
UtilPool<DVDEmuFileInfo>* requests;

bool aligned64(const void* p) {
    return (reinterpret_cast<uintptr_t>(p) & 63) == 0;
}

// The sectors that hold bytes [offset, offset + size).
s32 sectors_spanned(s32 offset, s32 size) {
    // Last sector minus first sector plus one: with 2048-byte sectors, 8 bytes at offset 2044 end
    // at byte 2051, giving 1 - 0 + 1 = 2. The sum is 64-bit so that a large offset plus size
    // cannot overflow.
    return static_cast<s32>((static_cast<s64>(offset) + size - 1) / DVD_SECTOR_SIZE -
                            offset / DVD_SECTOR_SIZE + 1);
}

// A disc that cannot deliver a file stops the game: the error callback
// hears of it first, as on the console, but nothing goes on with a buffer
// that was not filled.
[[noreturn]] void read_failed(s32 entry) {
    DVDEmuSetError(DVD_RESULT_ERROR);
    DVDEmuRaiseError();
    UtilFatalReason(FILE_NAME, __LINE__, "cannot read %s from the disc: %s", DVDEmuEntryName(entry),
                    disc_last_error().c_str());
}

ADXF open_entry(s32 entry) {
    // The pack number is in the upper 16 bits and the file's index in the lower 16, so 0x00020005
    // is file 5 of pack 2.
    return ADXF_OpenAfs(entry >> 16, entry & 0xffff);
}

// Requests count sectors into dst and waits for them, keeping the effect
// requests flowing and the middleware served meanwhile.
void read_sectors(ADXF f, s32 entry, s32 count, void* dst) {
    if (ADXF_ReadNw(f, count, dst) != count) {
        UtilFatalReason(FILE_NAME, __LINE__, "%s: the middleware refused a read of %d sectors",
                        DVDEmuEntryName(entry), count);
    }
    if (disc_sound.flush_requests) disc_sound.flush_requests();
    for (;;) {
        s32 stat = ADXF_GetStat(f);
        if (stat == ADXF_STAT_READEND) return;
        if (stat == ADXF_STAT_ERROR) read_failed(entry);
        // The wait has no timeout; it ends only when the handle reports the end of the read or an
        // error, and an error does not return to the caller.
        ADXM_ExecMain();
    }
}

void read_ended() {
    UTIL_REQUIRE(DVDEmuReadsInFlight > 0, FILE_NAME, __LINE__);
    --DVDEmuReadsInFlight;
}

void check_read_args(const DVDEmuFileInfo* info, const void* buffer, s32 size, s32 offset) {
    UTIL_REQUIRE(info != nullptr && buffer != nullptr, FILE_NAME, __LINE__);
    UTIL_REQUIRE(size >= 1 && offset >= 0 && offset % 4 == 0, FILE_NAME, __LINE__);
    // An entry of 0 or more means the info is open, and a null handle means that no synchronous
    // read is using it.
    UTIL_REQUIRE(info->entry >= 0 && info->handle == nullptr, FILE_NAME, __LINE__);
}

// The request is taken off the queue before its callbacks run, so that they
// may queue the next read.
void finish_request(UtilNode<DVDEmuFileInfo>* node, s32 state) {
    // Giving the node back lets the pool reuse its data, so callers must copy the owner, callbacks
    // and size they still need before calling this.
    DVDEmuFileInfo* r = node->data;
    UtilFree(r->bounce);
    r->bounce = nullptr;
    ADXF_Close(r->handle);
    r->handle = nullptr;
    read_ended();
    r->state = state;
    requests->Give(node);
}

} // namespace

void DVDEmuFileInfoInit(DVDEmuFileInfo* info) {
    info->command_callback = nullptr;
    // DVDEmuFileInfoReset leaves this flag alone, so clearing it here keeps a pooled request that
    // was cancelled from starting its next use as cancelled.
    info->cancel_request = 0;
    DVDEmuFileInfoReset(info);
}

void DVDEmuFileInfoReset(DVDEmuFileInfo* info) {
    info->command_callback = nullptr;
    info->owner = info;
    // A negative entry marks the info as closed; check_read_args and DVDEmuClose both refuse it.
    info->entry = -1;
    info->length = -1;
    info->handle = nullptr;
    info->file_callback = nullptr;
    info->first_chunk = 1;
    info->bounce = nullptr;
    info->dest = nullptr;
    info->start_sector = -1;
    info->head_offset = -1;
    info->bytes_left = -1;
    info->sectors_in_flight = -1;
    info->sectors_left = -1;
    info->state = DVD_STATE_IDLE;
}

void DVDEmuRequestsInit() {
    typedef UtilNode<DVDEmuFileInfo> Node;
    requests = UtilNewInSystemHeap<UtilPool<DVDEmuFileInfo>>();
    auto* nodes = static_cast<Node*>(UtilUserPtr(UtilAlloc(DVD_REQUEST_MAX * sizeof(Node))));
    auto* storage = static_cast<DVDEmuFileInfo*>(
        UtilUserPtr(UtilAlloc(DVD_REQUEST_MAX * sizeof(DVDEmuFileInfo))));
    for (s32 i = 0; i < DVD_REQUEST_MAX; ++i)
        new (&storage[i]) DVDEmuFileInfo();
    // The pool's size is the limit on queued reads: once Take has no node left, DVDEmuQueueRead
    // returns 0.
    requests->Setup(nodes, storage, DVD_REQUEST_MAX);
}

s32 DVDEmuFastOpen(s32 entry, DVDEmuFileInfo* info) {
    UTIL_REQUIRE(entry >= 0 && info != nullptr && info->handle == nullptr, FILE_NAME, __LINE__);
    // Covers an info whose owner is still null because it did not go through DVDEmuFileInfoInit.
    if (!info->owner) info->owner = info;
    s32 pack = entry >> 16, index = entry & 0xffff;
    if (pack >= DVD_PACK_MAX || !DVDEmuPackTable[pack] || index >= DVDEmuPackTable[pack]->count) {
        UtilFatalReason(FILE_NAME, __LINE__, "entry 0x%08x names no file of a pack",
                        static_cast<u32>(entry));
    }
    // This handle serves only to test and measure the file. It is closed below and never stored,
    // since an info must have a null handle before a read can start.
    ADXF f = open_entry(entry);
    if (!f) {
        char message[200];
        std::snprintf(message, sizeof message, "cannot open %s: %s", DVDEmuEntryName(entry),
                      disc_last_error().c_str());
        UtilWarning(FILE_NAME, __LINE__, message);
        DVDEmuSetError(DVD_RESULT_ERROR);
        DVDEmuRaiseError();
        // The info's entry is not set and DVDEmuOpenFiles is not raised, so a failed open must not
        // be paired with DVDEmuClose.
        return 0;
    }
    // The file's own length, as the archive records it: a loader that saw the
    // length rounded up to whole sectors would take the padding after a
    // file cut short for its missing bytes. Reads still move whole sectors.
    // Archive entries hold a 32-bit size.
    const s64 length = static_cast<u32>(ADXF_GetFsizeByte(f));
    const s64 sector_bytes = s64(ADXF_GetFsizeSct(f)) * DVD_SECTOR_SIZE;
    ADXF_Close(f);
    if (length <= 0) UtilFatalReason(FILE_NAME, __LINE__, "%s is empty", DVDEmuEntryName(entry));
    // Lengths and offsets up to the end of the last sector are 32-bit words
    // here and in every caller; a file of 2 GB or more is no file of this
    // game (the console has 32 MB).
    if (sector_bytes > INT32_MAX) {
        UtilFatalReason(FILE_NAME, __LINE__, "%s has %lld bytes, more than a file may hold",
                        DVDEmuEntryName(entry), static_cast<long long>(length));
    }
    info->entry = entry;
    info->length = static_cast<s32>(length);
    ++DVDEmuOpenFiles;
    return 1;
}

// Measures a file without opening an info. Unlike DVDEmuFastOpen it neither warns, raises the
// error callback nor stops the program: a bad entry, a failed open or a length above INT32_MAX
// gives -1, and an empty file gives 0.
s32 DVDEmuEntryLength(s32 entry) {
    const s32 pack = entry >> 16, index = entry & 0xffff;
    if (entry < 0 || pack >= DVD_PACK_MAX || !DVDEmuPackTable[pack] ||
        index >= DVDEmuPackTable[pack]->count)
        return -1;
    ADXF f = open_entry(entry);
    if (!f) return -1;
    const s64 length = static_cast<u32>(ADXF_GetFsizeByte(f));
    ADXF_Close(f);
    return length > INT32_MAX ? -1 : s32(length);
}

s32 DVDEmuOpen(const char* path, DVDEmuFileInfo* info) {
    s32 entry = DVDEmuConvertPathToEntry(path);
    return entry >= 0 && DVDEmuFastOpen(entry, info);
}

s32 DVDEmuGetLength(const DVDEmuFileInfo* info) {
    UTIL_REQUIRE(info != nullptr, FILE_NAME, __LINE__);
    return info->length;
}

s32 DVDEmuClose(DVDEmuFileInfo* info) {
    UTIL_REQUIRE(info != nullptr && info->entry >= 0 && info->handle == nullptr, FILE_NAME,
                 __LINE__);
    // The cancel comes before the reset because it finds the queued request by the entry number,
    // which the reset replaces with -1. It only marks the request; DVDEmuServer ends it later.
    DVDEmuCancel(info, nullptr);
    DVDEmuFileInfoReset(info);
    --DVDEmuOpenFiles;
    return 1;
}

s32 DVDEmuRead(DVDEmuFileInfo* info, void* buffer, s32 size, s32 offset) {
    check_read_args(info, buffer, size, offset);
    const s32 entry = info->entry;
    ADXF f = open_entry(entry);
    if (!f) read_failed(entry);
    const s32 file_sectors = ADXF_GetFsizeSct(f);
    // The file is opened anew for each read, so this checks that it still has the length recorded
    // at opening.
    if (ADXF_GetFsizeByte(f) != info->length) {
        UtilFatalReason(FILE_NAME, __LINE__, "%s changed its length from %d to %d bytes",
                        DVDEmuEntryName(entry), info->length, ADXF_GetFsizeByte(f));
    }
    // While the handle is set, another read, queueing or closing of this info is refused,
    // including from code that runs during the wait.
    info->handle = f;
    ++DVDEmuReadsInFlight;
    const s32 first = offset / DVD_SECTOR_SIZE;
    const s32 head = offset % DVD_SECTOR_SIZE;
    const s32 count = sectors_spanned(offset, size);
    // The limit is whole sectors, not the exact length: a file of 5000 bytes has 3 sectors, so
    // 2048 bytes at offset 4096 are accepted and include padding.
    if (first + count > file_sectors) {
        UtilFatalReason(FILE_NAME, __LINE__, "reading %d bytes at %d of %s, which has %d bytes",
                        size, offset, DVDEmuEntryName(entry), info->length);
    }
    ADXF_Seek(f, first, ADXF_SEEK_SET);
    u8* out = static_cast<u8*>(buffer);
    // An aligned buffer and a sector-aligned offset let whole sectors go straight to the caller.
    // The tail goes through a local sector so that nothing is written past size: 5000 bytes are 2
    // sectors read directly and 904 bytes copied.
    if (aligned64(buffer) && head == 0) {
        const s32 whole = size / DVD_SECTOR_SIZE;
        const s32 tail = size % DVD_SECTOR_SIZE;
        if (whole > 0) read_sectors(f, entry, whole, out);
        if (tail > 0) {
            alignas(64) u8 last[DVD_SECTOR_SIZE];
            read_sectors(f, entry, 1, last);
            std::memcpy(out + static_cast<size_t>(whole) * DVD_SECTOR_SIZE, last, tail);
        }
    } else {
        // For 50000 bytes at offset 100, 25 sectors are needed: the first pass reads 20 and takes
        // 40960 - 100 = 40860 bytes, and the second reads 5 and takes the remaining 9140. Only the
        // first pass skips the head.
        s32 skip = head, left = size, sectors = count;
        while (left > 0) {
            const s32 n = std::min(sectors, BOUNCE_SECTORS);
            read_sectors(f, entry, n, bounce_buffer);
            const s32 take = std::min(n * DVD_SECTOR_SIZE - skip, left);
            std::memcpy(out, bounce_buffer + skip, take);
            out += take;
            left -= take;
            sectors -= n;
            skip = 0;
        }
    }
    ADXF_Close(f);
    info->handle = nullptr;
    read_ended();
    return size;
}

s32 DVDReadAsync(DVDEmuFileInfo* info, void* buffer, s32 size, s32 offset,
                 DVDEmuCallback callback) {
    // The read is complete before this returns, so the callback runs inside the call and the
    // buffer is already filled.
    s32 result = DVDEmuRead(info, buffer, size, offset);
    if (callback) callback(result, info);
    return 1;
}

// The request's length word holds the bytes asked for, which its file
// callback receives at the end.
s32 DVDEmuQueueRead(DVDEmuFileInfo* info, void* buffer, s32 size, s32 offset,
                    DVDEmuCallback callback) {
    check_read_args(info, buffer, size, offset);
    UtilNode<DVDEmuFileInfo>* node = requests->Take();
    // With the pool used up nothing is queued and the callback will not run, so the caller has to
    // try again.
    if (!node) return 0;
    DVDEmuFileInfo* r = node->data;
    DVDEmuFileInfoInit(r);
    // The callbacks are handed this pointer, not the request, so the info must stay valid until
    // they have run.
    r->owner = info->owner ? info->owner : info;
    r->entry = info->entry;
    r->length = size;
    r->file_callback = callback;
    r->dest = static_cast<u8*>(buffer);
    r->start_sector = offset / DVD_SECTOR_SIZE;
    r->head_offset = offset % DVD_SECTOR_SIZE;
    r->bytes_left = size;
    r->sectors_in_flight = 0;
    r->sectors_left = sectors_spanned(offset, size);
    return 1;
}

s32 DVDEmuCancel(DVDEmuFileInfo* info, DVDEmuCallback callback) {
    UTIL_REQUIRE(info != nullptr, FILE_NAME, __LINE__);
    // Requests are matched by entry number, and the search stops at the first match. The match is
    // only flagged, and its callback runs from DVDEmuServer with DVD_RESULT_CANCELED.
    const s32 entry = info->owner ? info->owner->entry : info->entry;
    for (UtilNode<DVDEmuFileInfo>* n = requests->Used().Head(); n; n = n->next) {
        if (n->data->entry != entry) continue;
        n->data->command_callback = callback;
        n->data->cancel_request = 1;
        return 1;
    }
    // With no matching request the callback runs at once, with result 0.
    if (callback) callback(0, info);
    return 1;
}

void DVDEmuServer() {
    UtilNode<DVDEmuFileInfo>* node = requests->Used().Head();
    // While the error code stands at DVD_RESULT_ERROR the queue rests, and its requests keep their
    // place.
    if (DVDEmuGetError() == DVD_RESULT_ERROR || !node) return;
    DVDEmuFileInfo* r = node->data;
    // A null handle means the request has not started. One cancelled before its start passes
    // through here too, which gives finish_request a handle to close and a read to count down.
    if (!r->handle) {
        ADXF f = open_entry(r->entry);
        if (!f) read_failed(r->entry);
        if (r->start_sector + r->sectors_left > ADXF_GetFsizeSct(f)) {
            UtilFatalReason(FILE_NAME, __LINE__,
                            "reading %d bytes from sector %d of %s, which "
                            "has %d sectors",
                            r->bytes_left, r->start_sector, DVDEmuEntryName(r->entry),
                            ADXF_GetFsizeSct(f));
        }
        r->bounce = static_cast<u8*>(UtilAlloc(QUEUE_STEP_SECTORS * DVD_SECTOR_SIZE));
        ADXF_Seek(f, r->start_sector, ADXF_SEEK_SET);
        r->handle = f;
        r->state = DVD_STATE_READING;
        ++DVDEmuReadsInFlight;
    }
    if (r->cancel_request) {
        ADXF_Stop(r->handle);
        DVDEmuFileInfo* owner = r->owner;
        DVDEmuCallback command = r->command_callback, file = r->file_callback;
        finish_request(node, DVD_STATE_CANCELED);
        // Both callbacks run after the request has left the queue, that of the cancel first and
        // then that of the read.
        if (command) command(DVD_RESULT_CANCELED, owner);
        if (file) file(DVD_RESULT_CANCELED, owner);
        return;
    }
    u8* chunk = static_cast<u8*>(UtilUserPtr(r->bounce));
    // Zero sectors in flight calls for the next chunk; otherwise an earlier call requested it and
    // this one only polls.
    if (r->sectors_in_flight <= 0) {
        const s32 n = std::min(r->sectors_left, QUEUE_STEP_SECTORS);
        if (ADXF_ReadNw(r->handle, n, chunk) != n) {
            UtilFatalReason(FILE_NAME, __LINE__,
                            "%s: the middleware refused a read of %d "
                            "sectors",
                            DVDEmuEntryName(r->entry), n);
        }
        r->sectors_in_flight = n;
    }
    const s32 stat = ADXF_GetStat(r->handle);
    if (stat == ADXF_STAT_ERROR) read_failed(r->entry);
    // Still reading: returning here keeps the server from blocking, and the next call checks
    // again.
    if (stat != ADXF_STAT_READEND) return;
    const s32 skip = r->first_chunk ? r->head_offset : 0;
    // For 300000 bytes at offset 100, 147 sectors are needed: the first step takes 204800 - 100 =
    // 204700 bytes, and the second reads 47 sectors and takes the last 95300, leaving the padding
    // behind.
    const s32 take = std::min(r->sectors_in_flight * DVD_SECTOR_SIZE - skip, r->bytes_left);
    std::memcpy(r->dest, chunk + skip, take);
    r->dest += take;
    r->bytes_left -= take;
    r->sectors_left -= r->sectors_in_flight;
    r->sectors_in_flight = 0;
    r->first_chunk = 0;
    if (r->sectors_left > 0) return;
    // The sector count was derived from the same offset and size, so both must run out together.
    UTIL_REQUIRE(r->bytes_left == 0, FILE_NAME, __LINE__);
    DVDEmuFileInfo* owner = r->owner;
    DVDEmuCallback file = r->file_callback;
    // The length word of the request is the size asked for, not the file's length, and is saved
    // before the node goes back to the pool.
    const s32 size = r->length;
    finish_request(node, DVD_STATE_IDLE);
    if (file) file(size, owner);
}
