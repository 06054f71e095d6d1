// The replay block: one player's recording of one floor, in one form in
// memory and on disc. In memory its address words hold addresses; stored
// (in a file, or copied out) they hold byte offsets from the block's start.
// Behind the 80-byte header come the ball frames, the tilt frames and the
// track area, with no gaps.
#pragma once
#include "platform/ee/ptr32.h"
#include "platform/types.h"
#include "save/recplay.h"

enum : u16 {
    REPLAY_FLAG_GOAL = 0x0001,
    REPLAY_FLAG_FALL_OUT = 0x0002,
    REPLAY_FLAG_TIME_OVER = 0x0004,
    REPLAY_FLAG_SPECIAL = 0x0008,
    REPLAY_FLAG_WHOLE = 0x0010, // ended before the ring filled: starts at the floor's start
    REPLAY_FLAG_EXTRA = 0x0020,
    REPLAY_FLAG_MASTER = 0x0040,
    REPLAY_FLAG_BONUS_END = 0x0080,
    REPLAY_FLAG_EMPTY = 0x0200, // only in query results
    REPLAY_FLAG_LOADED = 0x0400,
    REPLAY_FLAG_MASTER_EXTRA = 0x0800,
    REPLAY_FLAG_STORY = 0x1000,
    REPLAY_FLAG_RATE_50 = 0x2000,
    REPLAY_FLAG_NEW = 0x8000,
};

struct replay_tilt_frame {
    s16 x;
    s16 z;
};
static_assert(sizeof(replay_tilt_frame) == 4);

// One track of either list. List A (moving parts): the group's animation
// frame at the newest tick and a play-state code per frame. List B (group
// handlers): state_size bytes per frame, null when the size is 0.
struct replay_track {
    u32 group;
    union {
        struct {
            s16 base_frame; // list A
            u16 zero;
        };
        u32 state_size; // list B
    };
    union {
        ptr32<u8> codes;  // list A
        ptr32<u8> states; // list B
    };
};
static_assert(sizeof(replay_track) == 12);

struct replay_block {
    u16 flags;
    u16 stage_id;
    u8 course;
    u8 floor;
    u8 character;
    u8 zero7;
    char name[4];
    f32 demo_priority;
    u8 zero16[8];
    u32 size; // header, frames and tracks
    s16 time_limit;
    s16 recorded; // every tick recorded, also those the ring overwrote
    s16 end_clock;
    u16 goal_index;
    u16 goal_group;
    u16 capacity;
    f32 goal_velocity[3];
    s16 head;  // the next frame to write
    s16 count; // frames held
    ptr32<replay_ball_frame> ball;
    ptr32<replay_tilt_frame> tilt;
    u32 stage_frame; // the stage clock at the newest recorded tick
    u16 track_a_count;
    u16 track_b_count;
    ptr32<replay_track> tracks_a;
    ptr32<replay_track> tracks_b;
};
static_assert(sizeof(replay_block) == 80);

constexpr u32 REPLAY_HEADER_SIZE = 80;
constexpr s32 REPLAY_RING_FRAMES = 720;
constexpr s32 REPLAY_CAPACITY_MAX = 32767;
// Background types that replay_type_count counts.
constexpr s32 REPLAY_TYPE_COUNTS = 42;

constexpr u32 replay_pad4(u32 n) {
    return (n + 3) & ~3u;
}

// What a block's track area holds: the tracked groups of list A and the
// handler groups of list B with their state sizes.
struct replay_track_plan {
    u16 a_count = 0;
    u16 b_count = 0;
    const u32* a_groups = nullptr;      // a_count group indexes
    const u32* b_groups = nullptr;      // b_count group indexes
    const u32* b_state_sizes = nullptr; // b_count sizes
};

u32 replay_track_area_size(u32 capacity, const replay_track_plan& plan);
u32 replay_block_layout_size(u32 capacity, const replay_track_plan& plan);
// Lays an empty block of that capacity out at block (block-size bytes,
// zeroed), with its address words as addresses.
void replay_block_lay_out(replay_block* block, u32 capacity, const replay_track_plan& plan);
// Copies header, frames and tracks between blocks of different capacity;
// the destination keeps its own layout.
void replay_block_copy(replay_block* dst, const replay_block* src);

// A list-B state size some group handler kind records (0: none).
bool replay_state_size_known(u32 size);

// Whether bytes (size of them) hold a replay block in stored form that can
// be installed: its size word is its own layout's and lies within size,
// capacity 1 to 32767, count and head within it, every offset word the one
// its layout gives, list-B state sizes a handler kind's (or 0), a stage id
// with a background type, and every ball frame's position and impact speed
// and the goal velocity finite and within any stage's reach (the showing
// hands them to the ball). On refusal why (may be null) tells what is wrong.
bool replay_block_check(const void* bytes, u32 size, char* why, u32 why_size);
