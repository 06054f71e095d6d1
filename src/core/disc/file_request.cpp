/*
 * Keeps read-ahead requests in a fixed ring, each stamped with the owner tag current when it was
 * queued. Requests enter at the head, and no function here moves the tail. Cancelling marks
 * entries in place; room comes back only when the head steps back over cancelled ones.
 */
#include "core/disc/file_request.h"

#include "core/disc/GCDVDEmu.h"
#include "core/disc/file.h"

file_request file_request_ring[FILE_REQUEST_RING_SIZE];
s32 file_request_head;
s32 file_request_tail;
s32 file_request_owner_tag;
aram_file_record aram_file_table[ARAM_FILE_TABLE_SIZE];

namespace {

s32 ring_next(s32 i) {
    return (i + 1) % FILE_REQUEST_RING_SIZE;
}

s32 ring_prev(s32 i) {
    // Adding the size first keeps the remainder from going negative: 0 gives 127, where (0 - 1) %
    // 128 would give -1.
    return (i + FILE_REQUEST_RING_SIZE - 1) % FILE_REQUEST_RING_SIZE;
}

} // namespace

// The previous tag is returned so that a caller can put it back after queueing under its own.
s32 file_request_set_owner(s32 tag) {
    s32 previous = file_request_owner_tag;
    file_request_owner_tag = tag;
    return previous;
}

s32 file_request_by_path(const char* path) {
    s32 entry = DVDEmuConvertPathToEntry(path);
    return entry < 0 ? 0 : file_request_by_entry(entry);
}

s32 file_request_by_entry(s32 entry) {
    // One slot stays empty so that head == tail can only mean an empty ring: with the tail at 0
    // and the head at 127, the request is refused.
    if (entry < 0 || ring_next(file_request_head) == file_request_tail) return 0;
    file_request_ring[file_request_head] = {FILE_REQUEST_QUEUED, entry, file_request_owner_tag};
    file_request_head = ring_next(file_request_head);
    return 1;
}

void file_request_cancel(s32 tag) {
    for (s32 i = file_request_tail; i != file_request_head; i = ring_next(i)) {
        if (file_request_ring[i].owner == tag) file_request_ring[i].state = FILE_REQUEST_CANCELED;
    }
    // Stops at the first live request, since the head cannot skip over it. With tail 0, head 3 and
    // all three cancelled, the head ends at 1.
    while (file_request_head != file_request_tail) {
        s32 newest = ring_prev(file_request_head);
        if (newest == file_request_tail ||
            file_request_ring[newest].state != FILE_REQUEST_CANCELED) {
            break;
        }
        file_request_head = newest;
    }
}

void file_request_flush() {
    file_request_cancel(file_request_owner_tag);
}

void file_request_cancel_owner() {
    file_request_flush();
    for (aram_file_record& r : aram_file_table)
        r.words[0] = 0;
    aram_file_area_init();
}

void file_request_cancel_others(s32 tag) {
    for (s32 i = file_request_tail; i != file_request_head; i = ring_next(i)) {
        if (file_request_ring[i].owner != tag) file_request_ring[i].state = FILE_REQUEST_CANCELED;
    }
}

s32 file_request_left_count() {
    return 0;
}

s32 file_load_pending_count() {
    return 0;
}

s32 file_request_busy() {
    return 0;
}
