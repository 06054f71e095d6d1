// Replays in memory: 17 slots of replay blocks (save/replay_block.h), the
// recorder that fills them every tick, and the playback queries that read
// them. Slot number 17 stands for the compact replay everywhere a slot is
// taken.
#pragma once
#include "platform/types.h"
#include "world/replay_view.h"

struct replay_block;

// The RECPLAY event: replay recording.
void recplay_init();
void recplay_main();
void recplay_dest(s32 reason);

constexpr s32 REPLAY_SLOT_COUNT = 17;
// The slot the attract loop shows next; 0-11 are its pool.
constexpr s32 REPLAY_SHOW_SLOT = 12;
constexpr s32 REPLAY_POOL_SLOTS = 12;

// Main-loop set-up: empty slots, the demo files listed, counters cleared,
// the recorders idle.
void replay_module_init();
// Frees every replay slot and the compact replay.
void replay_free_all();
// Frees the compact replay unless keep_loaded asks to keep one loaded from a
// card.
void replay_free(s32 keep_loaded);
// The same, by the compact replay's own name.
void replay_free_compact(s32 keep_loaded);
void replay_slot_free(s32 slot);

replay_block* replay_slot_get(s32 slot);
u32 replay_block_size(const replay_block* block);
// Offsets to addresses, for a block at its final address.
void replay_ptrs_to_abs(replay_block* block);
// Addresses to offsets; into dst (block-size bytes) when dst differs from
// block, the block itself staying usable.
void replay_ptrs_to_rel(replay_block* block, void* dst);
// Installs a stored block (checked by the caller) into slot 0-16, evicting
// others while ReplayHeap is short.
void replay_install(s32 slot, const void* stored);
// The slot to evict for room, or -1.
s32 replay_evict_pick();
// Per background type: how many replays of it were installed or started.
extern u8 replay_type_count[42];
// The background type a stage's replays count under; -1 for none.
s32 replay_stage_type(s32 stage);

// Scratch the store borrows while it compacts a recording or reads a demo
// file: the 64-KB fixed work area, set by the game's top.
constexpr u32 REPLAY_WORK_SIZE = 65536;
extern void* replay_work_area;

// --- Recorder ----------------------------------------------------------------

struct replay_recorder {
    s32 slot; // -1: records nothing
    s16 state; // 0 idle, 1 recording
    u16 flags; // bit 0: a jump mark is pending
};
extern replay_recorder replay_recorders[4];

void replay_recorder_set_slot(s32 recorder, s32 slot);
void replay_rec_start();
void replay_rec_stop_all(s32 keep, s32 delay);
void replay_rec_finish(s32 keep);
void replay_recorders_reset();
void replay_mark_goal(s32 player);
void replay_mark_fall_out(s32 player);
void replay_mark_time_over(s32 player);
void replay_mark_bonus_end(s32 player);
void replay_mark_frame(s32 player);
// Makes the slot's ring an exact block when it holds fewer frames than it
// can.
void replay_compact(s32 slot);
// Motion statistics of the running recording.
extern f32 replay_motion_sum;
extern s32 replay_ground_ticks;

// --- Playback ----------------------------------------------------------------

// Whether a slot number (0-17) holds a replay to show.
bool replay_slot_holds(s32 slot);

// The ball frame at a play position, blended between recorded ticks; a slot
// with no frames gives the current ball's position and rotation only.
void replay_get_ball(s32 slot, replay_ball_frame* out, f32 position);
// The player's recorded tilt x and z at the play position.
void replay_get_tilt(s32 slot, s16 out[2], f32 position);
// The recorded state of a group handler that many frames back; out is left
// alone for a group without one.
void replay_get_object(s32 slot, s32 frames_back, s32 group, void* out);
// out[0] the group's play state, out[1] its frame at the play position.
void replay_get_counter(s32 slot, s32 group, f32 out[2], f32 position);
// The stage frame counter at a play position.
f32 replay_stage_frame(s32 slot, f32 position);
// The floor timer at a play position.
f32 replay_clock(s32 slot, f32 position);
// The largest useful play position of a slot (0 when it holds nothing).
f32 replay_frame_count(s32 slot);
// The end clock in seconds.
f32 replay_length_sec(s32 slot);
// A clock value of the block converted to the running tick rate.
f32 replay_rate_convert(const replay_block* block, f32 v);
// The same by the replay's flag word.
f32 replay_rate_convert_flags(u16 flags, f32 v);
// Whether player's replay being shown ended in a goal.
bool replay_ended_in_goal(s32 player);

// One line per shown tick when set (--trace-replay).
extern bool replay_trace;
