/*
 * Fills the function pointers through which stage, ball and camera code reach the replay code.
 * Marks such as goal, fall-out and time-over go in through info_services and the wormhole hook,
 * while the ball, view, camera and goal tape hooks read playback. The goal tape and camera hooks
 * find a player's slot through the shared replay_playback.
 */
#include "game/hooks_replay.h"

#include "ball/ball.h"
#include "ball/camera_modes.h"
#include "core/os/frame_clock.h"
#include "save/recplay.h"
#include "stage/goal_tape.h"
#include "stage/info.h"
#include "stage/wormhole.h"
#include "world/ball_record.h"

#include <cstdio>
#include <cstring>

namespace {

// The ball replay modes' query, with a --trace-replay line for the shown
// player's slot.
void traced_get_ball(s32 slot, replay_ball_frame* out, f32 t) {
    replay_get_ball(slot, out, t);
    if (!replay_trace || slot != replay_playback_slot() || !replay_slot_holds(slot)) return;
    u32 bits[4];
    // The float bits are copied, not converted, so the hex output shows exact values: 1.0 prints
    // as 3f800000.
    std::memcpy(&bits[0], &t, 4);
    std::memcpy(&bits[1], out->position, 12);
    std::printf("kovir: tick %u replay slot %d position %08x ball %08x %08x %08x\n",
                run_tick, slot, bits[0], bits[1], bits[2], bits[3]);
}

} // namespace

void hooks_replay_install() {
    info_services.replay_mark_goal = replay_mark_goal;
    info_services.replay_mark_fall_out = replay_mark_fall_out;
    info_services.replay_mark_time_over = replay_mark_time_over;
    info_services.replay_mark_bonus_end = replay_mark_bonus_end;
    info_services.replay_stop_all = replay_rec_stop_all;
    info_services.replay_ended_in_goal = replay_ended_in_goal;
    wormhole_replay_mark_hook = replay_mark_frame;
    // Gives -1 when the player's ball has status 0 or is not driven by a replay. The mask keeps
    // the pool index within 0 to 3.
    goal_tape_replay_clock_hook = []() -> s32 {
        const s32 player = replay_playback.player & 3;
        const ball& b = ball_pool[player];
        if (b.status == 0 || !(b.flags & BALL_FLAG_REPLAY_DRIVEN)) return -1;
        return s32(replay_clock(replay_playback.slot[player], replay_playback.position));
    };
    // On false, out is left unwritten. This calls replay_get_ball directly, so camera reads add no
    // trace lines.
    camera_replay_ball_hook = [](s32 player, f32 frames_back, vec3* out) {
        if (player < 0 || player > 3) return false;
        const s32 slot = replay_playback.slot[player];
        if (!replay_slot_holds(slot)) return false;
        replay_ball_frame f{};
        replay_get_ball(slot, &f, frames_back);
        *out = {f.position[0], f.position[1], f.position[2]};
        return true;
    };
    ball_replay.get_ball = traced_get_ball;
    ball_replay.frame_count = replay_frame_count;
    replay_view.get_tilt = replay_get_tilt;
    replay_view.get_object = replay_get_object;
    replay_view.get_counter = replay_get_counter;
    replay_view.stage_frame = replay_stage_frame;
}
