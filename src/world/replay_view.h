// What the ball and the stage read of the replay being shown: which slot
// each player's playback reads, the play position, one recorded ball tick,
// and the queries into the replay store. The store lives above the stage and
// the ball, so the game's top fills the queries in at boot; where a query is
// empty the stage reads nothing recorded (zeros).
#pragma once
#include "platform/types.h"

// The compact replay's slot number (0-16 are the replay slots).
constexpr s32 REPLAY_COMPACT_SLOT = 17;

// What playback shows: each player's replay slot, the play position in
// ticks back from the newest frame, and the player shown.
struct replay_playback_record {
    s32 slot[4];
    f32 position;
    s32 player;
};
extern replay_playback_record replay_playback;
// The slot of the player being shown.
s32 replay_playback_slot();

// One recorded tick of a ball.
struct replay_ball_frame {
    f32 position[3];
    s16 rotation[3];
    s16 direction[3]; // the unit contact normal times 32767
    u32 flags;        // the low 32 bits of the ball's flag word
    f32 impact_speed;
};
static_assert(sizeof(replay_ball_frame) == 32);

struct replay_view_queries {
    // The player's recorded tilt x and z at the play position.
    void (*get_tilt)(s32 slot, s16 out[2], f32 position) = nullptr;
    // The recorded state of a group handler that many frames back.
    void (*get_object)(s32 slot, s32 frames_back, s32 group, void* out) = nullptr;
    // out[0] the group's play state, out[1] its frame at the play position.
    void (*get_counter)(s32 slot, s32 group, f32 out[2], f32 position) = nullptr;
    // The stage frame counter at a play position.
    f32 (*stage_frame)(s32 slot, f32 position) = nullptr;
};
extern replay_view_queries replay_view;
