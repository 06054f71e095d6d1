// Replays.
#pragma once
#include "platform/types.h"

// The RECPLAY event: replay recording.
void recplay_init();
void recplay_main();
void recplay_dest(s32 reason);

// Frees every replay slot and the compact replay.
void replay_free_all();
void replay_module_init();
// Frees the compact replay unless keep_loaded asks to keep it loaded.
void replay_free(s32 keep_loaded);

// What playback shows: each player's replay slot, the slot being played, the
// player shown, and the play position in frames back from the newest.
struct replay_playback_record {
    s32 slot[4];
    s32 playing;
    s32 player;
    f32 position;
};
extern replay_playback_record replay_playback;
// The stage frame counter at a play position.
f32 replay_stage_frame(s32 slot, f32 position);
// out[0] the group's play-state word, out[1] its frame; zeros for an unknown
// group.
void replay_get_counter(s32 slot, s32 group, f32 out[2], f32 position);
// The recorded 4-byte state of a tracked object that many frames back.
void replay_get_object(s32 slot, s32 frames_back, s32 object, void* out);
// The player's recorded tilt x and z at the play position.
void replay_get_tilt(s32 slot, s16 out[2], f32 position);

// The compact replay's slot number.
constexpr s32 REPLAY_COMPACT_SLOT = 17;
// One recorded tick of a ball.
struct replay_ball_frame {
    f32 position[3];
    s16 rotation[3];
    s16 direction[3]; // the unit contact normal times 32767
    u32 flags;        // the low 32 bits of the ball's flag word
    f32 impact_speed;
};
static_assert(sizeof(replay_ball_frame) == 32);
// The ball frame at a play position, blended between recorded ticks; a slot
// with no frames leaves out as it is.
void replay_get_ball(s32 slot, replay_ball_frame* out, f32 position);
// The largest useful play position of a slot (0 when it holds nothing).
f32 replay_frame_count(s32 slot);
