// The read-ahead request ring that the loading screen and the attract demo
// fill and query. Nothing serves it: requests stay queued until cancelled,
// and the status queries answer that nothing is pending.
#pragma once
#include "platform/types.h"

constexpr s32 FILE_REQUEST_RING_SIZE = 128;
constexpr s32 ARAM_FILE_TABLE_SIZE = 128;

enum : s32 {
    FILE_REQUEST_QUEUED = 0,
    FILE_REQUEST_CANCELED = 5,
};

struct file_request {
    s32 state;
    s32 entry;
    s32 owner; // the tag current when it was queued
};

// Requests are written at the head and would be read at the tail; the ring
// is full with 127 requests.
extern file_request file_request_ring[FILE_REQUEST_RING_SIZE];
extern s32 file_request_head;
extern s32 file_request_tail;
extern s32 file_request_owner_tag;

// The ARAM-held file records of loadable modules; a reset clears their
// first words.
struct aram_file_record {
    u32 words[4];
};
extern aram_file_record aram_file_table[ARAM_FILE_TABLE_SIZE];

// Sets the owner tag of new requests; returns the previous one.
s32 file_request_set_owner(s32 tag);
// 1 when queued; 0 for a path no pack holds, a negative entry or a full ring.
s32 file_request_by_path(const char* path);
s32 file_request_by_entry(s32 entry);
// Marks the requests of tag cancelled, then drops the cancelled requests at
// the newest end (never the one at the tail).
void file_request_cancel(s32 tag);
// file_request_cancel of the current owner tag.
void file_request_flush();
// file_request_flush, then clears the ARAM file table and resets the end of
// the ARAM file area.
void file_request_cancel_owner();
// Marks cancelled every request of another owner, dropping none.
void file_request_cancel_others(s32 tag);
s32 file_request_left_count();
s32 file_load_pending_count();
s32 file_request_busy();
