// What the replay store's files share among themselves.
#pragma once
#include "platform/types.h"

#include <cstring>

struct replay_block;

void replay_slot_set(s32 slot, replay_block* block);
// Adds 1 to the counter of the stage's background type (held at 255).
void replay_type_count_add(s32 stage);
// A block from ReplayHeap, evicting while there is no room; with nothing
// left to evict the program stops with message.
void* replay_alloc_evicting(u32 size, const char* message);
// Demo priority over the type counter of the block's background.
f32 replay_slot_weight(const replay_block* b);
// The delayed stop cleared and the compact recording idle.
void replay_recorders_idle();
// The block of a slot, or null for 17 and an empty slot.
const replay_block* replay_block_of(s32 slot);
// ReplayHeap is there and passes its check.
bool replay_heap_usable();
// What a recording started now is: its flags (new included), course and
// floor, and the tracks of the loaded stage.
u16 replay_start_flags();
u8 replay_start_course();
u8 replay_start_floor();
struct replay_track_plan;
replay_track_plan replay_current_plan();

// The block checks' refusal: the reason printed into why (when given), and
// false to return.
bool replay_refuse(char* why, u32 why_size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Stored words of a block in the machine's own order, at any alignment.
inline u32 replay_rd32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
inline u16 replay_rd16(const u8* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}

// The farthest a stored coordinate, velocity or impact speed may lie from
// nought: far beyond any stage, and near enough that what the ball works
// out from it (speeds, spark counts, angles) stays an ordinary number.
constexpr f32 REPLAY_FLOAT_LIMIT = 1.0e5f;
// Whether count floats at p, handed to the ball when the replay is shown,
// are finite and within REPLAY_FLOAT_LIMIT; the first bad one's index in
// *bad otherwise.
bool replay_floats_usable(const u8* p, u32 count, u32* bad);
