// The compact replay: the one replay a card can keep. It records the current
// player's floor from its first tick in byte planes (each field of a tick
// split into bytes, each byte position a plane of its own) so that the slow
// high bytes form long runs for the packer. Positions are 16-bit float
// deltas from a running position the recorder decodes itself, so rounding
// never adds up. Every replay query answers slot 17 from it.
#pragma once
#include "platform/ee/ptr32.h"
#include "platform/types.h"
#include "save/replay_block.h"

// One track: list A {group, the animation frame at the newest tick, a code
// per tick}; list B {group, state size, state_size bytes per tick or null}.
struct creplay_track {
    u16 group;
    union {
        s16 base_frame; // list A
        u16 state_size; // list B
    };
    union {
        ptr32<u8> codes;  // list A
        ptr32<u8> states; // list B
    };
};
static_assert(sizeof(creplay_track) == 8);

constexpr u32 CREPLAY_PLANES = 24;
constexpr u32 CREPLAY_HEADER_SIZE = 184;

enum : u32 {
    CREPLAY_PLANE_POS = 0,      // x, y, z deltas: low and high byte each
    CREPLAY_PLANE_ROT = 6,      // x, y, z: low and high byte each
    CREPLAY_PLANE_NORMAL = 12,  // x, y, z: signed, times 127
    CREPLAY_PLANE_IMPACT = 15,  // signed, times 127
    CREPLAY_PLANE_FLAGS = 16,   // four bytes of the flag word, low first
    CREPLAY_PLANE_TILT = 20,    // x, z: low and high byte each
};
// Set in every tick's flag word by this recorder: its deltas are 16-bit
// floats (the older integer form lacks it).
constexpr u32 CREPLAY_FLAG_HALF_DELTAS = 0x20000;
// A jump mark: playback must not blend across this tick.
constexpr u32 CREPLAY_FLAG_JUMP = 0x10000;

struct creplay_block {
    u16 flags; // replay block flags, never 0x8000
    u16 stage_id;
    u8 course;
    u8 floor;
    u8 character;
    u8 ball_colour; // the shell colour index + 1 (0: not kept, older recordings)
    char name[4];
    f32 zero12;
    s32 score_gain; // -1 until the floor's result sets it
    u32 zero20;
    s16 time_limit;
    u16 recorded;
    s16 end_clock;
    u16 goal_index;
    u16 goal_group;
    u16 zero34;
    f32 goal_velocity[3];
    u32 one; // always 1
    u32 size;
    u16 frames;   // the next tick's index
    u16 capacity; // N
    f32 start[3];
    ptr32<u8> planes[CREPLAY_PLANES]; // N bytes each
    u32 stage_frame;                  // the stage clock at the newest tick
    u16 track_a_count;
    u16 track_b_count;
    ptr32<creplay_track> tracks_a;
    ptr32<creplay_track> tracks_b;
};
static_assert(sizeof(creplay_block) == CREPLAY_HEADER_SIZE);

// --- Layout -------------------------------------------------------------------

u32 creplay_track_area_size(u32 capacity, const replay_track_plan& plan);
u32 creplay_layout_size(u32 capacity, const replay_track_plan& plan);
// Zeroes and lays out a block of that capacity (creplay_layout_size bytes):
// size, capacity, word 48 and every address word.
void creplay_lay_out(creplay_block* block, u32 capacity, const replay_track_plan& plan);
// Copies the recording between blocks of different capacity: the
// destination keeps its size, capacity and addresses.
void creplay_copy(creplay_block* dst, const creplay_block* src);
// Address words to offsets from the block's start, and back.
void creplay_ptrs_to_rel(creplay_block* block);
void creplay_ptrs_to_abs(creplay_block* block);
// Whether size bytes hold a compact replay in stored form (offsets) that can
// be used: the size word is size and its layout's, every offset the layout's,
// ticks within the capacity, list-B state sizes a handler kind's, a stage
// with a background type. why (may be null) tells what is wrong.
// It also refuses any float the showing hands to the ball (the goal velocity,
// the start and every tick's position) that is not finite or lies beyond any
// stage.
bool creplay_check(const void* bytes, u32 size, char* why, u32 why_size);
// The position part of that: for a block whose layout has been checked.
bool creplay_positions_usable(const void* bytes, char* why, u32 why_size);

// The 16-bit delta form: binary16 whose exponent 31 is an ordinary one (no
// infinities, no NaNs; 0x7fff = 131008 is the largest), rounding to the
// nearest, ties to the even fraction.
u16 creplay_delta_encode(f32 d);
f32 creplay_delta_decode(u16 h);
// A tick's x, y and z delta as playback adds them: the 16-bit float form,
// or the older integer form when tick 0 lacks CREPLAY_FLAG_HALF_DELTAS.
void creplay_tick_delta(const creplay_block* b, u32 tick, f32 out[3]);
// Tick i as a ball frame: position summed from the start, rotation, normal
// (times 256), flag word and impact speed.
void creplay_decode_frame(const creplay_block* b, u32 tick, replay_ball_frame* out);

// --- Recording ----------------------------------------------------------------

// 0 idle, 1 recording.
extern s32 creplay_state;
// The current compact replay (StageHeap), null when there is none.
extern creplay_block* creplay_current;
// The recorder's running position: the start plus every stored delta.
extern f32 creplay_running[3];
// The current player's score when the floor started (the modules keep it).
extern s32 creplay_floor_start_score;

void creplay_rec_start();
void creplay_record_frame();
// Ends the recording; keep shrinks the block to the ticks recorded.
void creplay_rec_finish(s32 keep);
void creplay_rec_finish();
// Shrinks the current block to its ticks (through the 64-KB work area when
// it is small); a failed allocation leaves no compact replay for a small
// one and the full block for a large one.
void creplay_compact(creplay_block* block);
void creplay_mark_goal();
void creplay_mark_fall_out();
void creplay_mark_time_over();
void creplay_mark_bonus_end();
void creplay_mark_frame();
void creplay_set_name(const char name[4]);
void creplay_set_score_gain();
// A finished recording of at least one tick whose score gain is set: what
// the pause menu offers to save.
bool replay_has_compact();
// Forgets the compact replay without the heap (the heaps are being rebuilt).
void creplay_forget();

// --- Packing ------------------------------------------------------------------

u32 creplay_packed_size();
// Packs into dst and returns the packed size; 0 for a null dst or no replay.
u32 creplay_pack(void* dst);
// Makes packed_size bytes of a packed compact replay the current one, marked
// loaded from a card. 0 (the current one kept) when the packer, the layout
// check or StageHeap refuses it.
s32 creplay_load(const void* packed, u32 packed_size);

// --- Slot 17 ------------------------------------------------------------------

void creplay_get_ball(replay_ball_frame* out, f32 t);
void creplay_get_tilt(s16 out[2], f32 t);
void creplay_get_object(s32 frames_back, s32 group, void* out);
void creplay_get_counter(s32 group, f32 out[2], f32 t);
