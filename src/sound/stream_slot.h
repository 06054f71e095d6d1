// The ten stream slots: each bound at start-up to one stream of the MusyX
// emulation, handed out under a unique handle, started on a file of a stream
// pack, steered by volume, pan, depth and pause, and stopped. A slot counts
// its refills so that a port can tell when its stream has passed its nominal
// length. Port n of the soft-stream ports always uses slot n.
#pragma once
#include "core/disc/GCDVDEmu.h"
#include "platform/types.h"

// The file a slot plays: its path and its place in its pack.
struct stream_record {
    char* path;
    u16 unused0;
    u32 kind; // 96
    u32 unused1;
    u8 unused2[32];
    u8 unused3;
    u32 unused4;
    f32 length;
    s32 pack;
    s32 entry;
};

enum : u8 {
    STREAM_SLOT_FREE = 0,
    STREAM_SLOT_ALLOCATED = 1,
    STREAM_SLOT_SET_UP = 2,
    STREAM_SLOT_PLAYING = 4,
};

struct stream_slot {
    u8 state;
    s32 handle;
    s32 link1, link2; // always 0
    stream_record* record;
    u8 base_volume; // 0-127
    u8 pan;         // 0-127, 64 centre
    DVDEmuFileInfo file_info;
    s32 stream;
    void* buffer;
    s32 samples;
    u8 stopping;
    u8 depth;
    s32 refills;
    s32 periods;
    u8 passed;
    s8 count_offset;
    s8 volume_percent; // 0-100
    u8 started;
    u8 paused;
    u8 paused_by_all;
};

constexpr s32 STREAM_SLOTS = 10;
constexpr u8 STREAM_SLOT_ALLOCATE = 255;
extern stream_slot stream_slots[STREAM_SLOTS];

void stream_slot_init();
s32 stream_slot_find_free(stream_slot** out);
void stream_slot_setup(stream_slot* slot, stream_record* record, u8 base, u8 pan, u8 depth,
                       s8 percent);
// mode 255: allocates a slot, its number into slot_no; the handle or -1.
// Else starts slot slot_no on record (pan 0, depth 0); 0.
s32 stream_slot_start(stream_record* record, s32 unused, u8 base, s8 percent, u8* slot_no,
                      s32 unused2, u8 mode);
s32 stream_slot_start_se(stream_record* record, u8 base, u8 pan, u8 depth, u8* slot_no, u8 mode);
void stream_slot_stop(s32 handle);
void stream_slot_pause(s32 slot_no, u8 on, u8 mark);
void stream_slot_volume(s32 slot_no, s32 percent);
void stream_slot_base_volume(s32 slot_no, u8 base);
void stream_slot_set_count_offset(s32 slot_no, s8 offset);
u8 stream_slot_is_paused(s32 slot_no);
u8 stream_slot_is_playing(s32 slot_no);
u8 stream_slot_looped(s32 slot_no);
s32 stream_slot_loop_count(s32 slot_no);
s32 stream_slot_refill_count(s32 slot_no);
bool stream_slot_is_active(s32 handle);
// Not free: allocated, set up or playing.
bool stream_slot_in_use(s32 slot_no);
// Whether the slot's stream holds a stream player now (a stream stopped
// for quiet holds none).
bool stream_slot_has_player(s32 slot_no);
// Whether a stream started now would find a stream player.
bool stream_slot_player_free();
void stream_slot_mode_nop();
// Tests: the handle the next allocation tries first.
void stream_slot_set_next_handle(s32 handle);
s32 stream_refill(void* buf1, u32 len1, void* buf2, u32 len2, stream_slot* slot);
