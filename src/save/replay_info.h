// The head of a replay and a replay's bytes as they are written out.
#pragma once
#include "platform/types.h"

// Slots 0-16 are replay blocks, 17 the compact replay.
constexpr s32 REPLAY_SLOT_COMPACT = 17;
constexpr s32 REPLAY_SLOTS_ALL = 18;

enum : u16 {
    REPLAY_INFO_GOAL = 0x1,
    REPLAY_INFO_EMPTY = 0x200,
    REPLAY_INFO_STORY = 0x1000,
};

// The 24-byte head of a replay.
struct replay_info {
    u16 flags;
    u16 stage_id;
    u8 course;
    u8 floor;
    u8 character;
    u8 ball_colour; // the compact replay's shell colour index + 1 (0: not kept)
    char name[4];
    f32 demo_priority;
    u8 rest[8];
};
static_assert(sizeof(replay_info) == 24);

// The shell colour index a replay's ball is shown in: the one it was rolled
// in, or for a replay that kept none the one-player game's colour.
constexpr u8 REPLAY_DEFAULT_BALL_COLOUR = 3;
inline u8 replay_ball_colour(const replay_info& h) {
    return h.ball_colour ? u8(h.ball_colour - 1) : REPLAY_DEFAULT_BALL_COLOUR;
}

// Copies the head of a slot; an empty slot (or one outside 0-17) gives zeros
// with REPLAY_INFO_EMPTY.
void replay_get_info(s32 slot, replay_info* out);
// The bytes of a slot as saved: a replay block with its pointers made
// relative, or the packed compact replay; 0 when there is nothing to save.
u32 replay_export_size(s32 slot);
// Writes replay_export_size(slot) bytes.
void replay_export(s32 slot, void* out);
