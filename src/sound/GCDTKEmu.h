// The disc-track player of the party games: tracks queued by path, one of
// them under the cursor, played, paused and stopped on an ADX stream player
// borrowed from the MusyX emulation, asked for state, position and length,
// and given a volume that holds for later tracks too. The queue takes its
// nodes from the emulation's node pool.
#pragma once
#include "core/util/UtilNodePool.h"
#include "platform/types.h"

constexpr u32 DTK_NAME_SIZE = 52;

// Events a track's callback is told of when its mask has the bit.
enum : u32 {
    DTK_EVENT_STARTED = 1,
    DTK_EVENT_STOPPED = 2,
    DTK_EVENT_PAUSED = 4,
    DTK_EVENT_QUEUED = 8,
    DTK_EVENT_FLUSHED = 16,
};

enum : u32 {
    DTK_STATE_STOP = 0,
    DTK_STATE_PLAY = 1,
    DTK_STATE_PAUSE = 2,
};

struct MusyXEmuPlayer;
typedef void (*dtk_callback)(u32 event);

// Owned by the caller; filled when queued.
struct dtk_track {
    char name[DTK_NAME_SIZE];
    s32 pack;
    s32 entry;
    u32 event_mask;
    dtk_callback callback;
    MusyXEmuPlayer* player; // null while not playing
    s32 handle;             // -1 none
    u8 paused;
};

struct dtk_state_record {
    UtilPoolList queue;
    UtilPoolNode* cursor;
    UtilNodePool* pool;
};
// Null until DTKEmuInit.
extern dtk_state_record* dtk_state;
// Tenths of a decibel, 0 down to -960.
extern s32 dtk_volume;

void DTKEmuInit();
void DTKEmuNop(s32 ignored);
// 0 when queued; -1 (nothing queued, the track untouched) for a path that
// does not fit a track's name or that no pack holds.
s32 DTKEmuQueueTrack(const char* path, dtk_track* track, u32 event_mask, dtk_callback callback);
void DTKEmuFlushTracks(void (*done)());
void DTKSetState(u32 state);
u32 DTKEmuGetState();
void DTKEmuNextTrack();
void DTKEmuPrevTrack();
dtk_track* DTKEmuGetCurrentTrack();
s32 DTKEmuGetPosition(u32* rate);
s32 DTKEmuGetLength();
void DTKEmuSetVolume(u8 left, u8 right);

// The queue's operations.
UtilPoolNode* DTKEmuListPushBack(dtk_state_record* s, dtk_track* track, UtilPoolNode** out);
UtilPoolNode* DTKEmuListRemove(dtk_state_record* s, UtilPoolNode* node, bool to_previous);
void DTKEmuListPopBack(dtk_state_record* s);
void DTKEmuListPopFront(dtk_state_record* s);

// The attenuation of a volume pair: the louder side, 255 full, 0 silent.
s32 dtk_volume_att(u8 left, u8 right);

// Tests: forgets the state (its memory stays with the heap it came from).
void dtk_reset_for_tests();
