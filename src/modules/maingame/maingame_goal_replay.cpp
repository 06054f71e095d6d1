// The replay after a goal. The floor is recorded from GO into a replay slot
// (the recording runs on a little past the goal, then is kept); once the
// goal's banner has gone, the floor's last seconds play back from it under
// the replay clock, with the REPLAY marker at the bottom right. The ball
// plays its recorded run through the goal again, which counts for nothing:
// the floor's result was decided at the real goal. A skips the rest.
// Through the goal the camera takes up the place the play camera had at the
// real goal and closes in on the ball with the goal drift (the real goal
// chose a shot of its own): the director's last shot may stand anywhere
// (high overhead, or with a narrowed lens), and the goal drift closing in
// from there ends inside the ball.
#include "ball/camera.h"
#include "ball/camera_modes.h"
#include "core/math/math_vec.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/pad/pad.h"
#include "modules/maingame/maingame.h"
#include "save/recplay.h"
#include "save/replay_demo.h"
#include "save/replay_info.h"
#include "screens/screen_bonus.h"
#include "stage/goal_tape.h"
#include "stage/info.h"
#include "stage/stage_event.h"
#include "stage/world.h"
#include "world/ball_record.h"

#include <algorithm>

namespace {

// How long the replay lasts, in ticks at 60 a second (the last six seconds
// of the floor, the goal and a moment after it).
constexpr s32 GOAL_REPLAY_TIME = 360;
constexpr u8 REPLAY_BALL_MODE = 9;
constexpr u8 REPLAY_CAMERA_DIRECTOR = 44;
constexpr u8 REPLAY_CAMERA_GOAL = 14;
// The director's shots keep the eye this far from the ball's centre: the
// whole ball stays in the picture (the goal drift's own distance).
constexpr f32 REPLAY_CAMERA_NEAREST = 2.0f;

struct goal_replay_work {
    s32 slot;           // the slot the floor was recorded into (-1: none)
    s32 player;         // whose floor it was
    u8 at_goal;         // the replayed ball has gone through the goal
    u8 kept;            // goal_camera holds the real goal's camera
    camera goal_camera; // the player's camera as the real goal began
    vec3 goal_ball;     // and where the ball stood then
};
goal_replay_work goal_replay = {-1, 0, 0, 0, {}, {}};

// The real goal's camera, moved with the replayed ball (which crosses the
// goal where the real one did, give or take a tick's roll).
void restore_goal_camera(s32 p) {
    camera& c = camera_pool[p];
    const vec3 shift = vec3_sub(ball_pool[p].position, goal_replay.goal_ball);
    const u32 id = c.id;
    c = goal_replay.goal_camera;
    c.id = id;
    c.eye = vec3_add(c.eye, shift);
    c.look = vec3_add(c.look, shift);
    c.ideal_eye = vec3_add(c.ideal_eye, shift);
    c.shake_on = 0;
    c.shake_ticks = 0;
    c.flags &= u16(~CAMERA_FLAG_CUT);
}

} // namespace

s32 maingame_goal_replay_ticks() {
    return GOAL_REPLAY_TIME * tick_rate / 60;
}

// Called as the floor's play begins: the player in play records into the
// attract pool's weakest slot (their recorder, so that in turns every
// player's floor is their own ball's). On a competition floor every
// player's ball rolls at once, and each records into a slot of its own.
void maingame_goal_replay_record() {
    goal_replay.kept = 0;
    goal_replay.player = mode.current_player & 3;
    goal_replay.slot = -1;
    const bool all = maingame_in_competition();
    u32 taken = 0;
    for (s32 p = 0; p < 4; ++p) {
        if (p != goal_replay.player && !(all && p < mode.player_count)) continue;
        const s32 slot = replay_demo_slot_pick_except(taken);
        if (slot < 0) break;
        taken |= 1u << slot;
        replay_recorder_set_slot(p, slot);
        if (p == goal_replay.player) goal_replay.slot = slot;
    }
}

void maingame_goal_replay_keep_camera() {
    const s32 p = goal_replay.player;
    goal_replay.goal_camera = camera_pool[p];
    goal_replay.goal_ball = ball_pool[p].position;
    goal_replay.kept = 1;
}

bool maingame_goal_replay_ready() {
    const s32 slot = goal_replay.slot;
    if (slot < 0 || slot >= REPLAY_SLOT_COUNT || !replay_slot_holds(slot)) return false;
    // The recording still runs (its stop waits for the ticks after the goal)
    // or it ended some other way: nothing to show.
    if (replay_recorders[goal_replay.player].state != 0) return false;
    replay_info h;
    replay_get_info(slot, &h);
    return (h.flags & REPLAY_INFO_GOAL) && replay_frame_count(slot) >= 1.0f;
}

void maingame_goal_replay_init() {
    const s32 p = goal_replay.player;
    const s32 slot = goal_replay.slot;
    // The set-up tick counts: the whole showing lasts the replay's length.
    mode.timer = maingame_goal_replay_ticks() - 1;
    goal_replay.at_goal = 0;
    replay_playback.player = p;
    replay_playback.slot[p] = slot;
    replay_playback.position = std::min(replay_frame_count(slot), f32(mode.timer - 1));
    // Tapes the ball broke after the replay's first tick are whole again.
    goal_tape_restore(s32(replay_clock(slot, replay_playback.position)));
    ball_pool[p].mode = REPLAY_BALL_MODE;
    world_records[p].state = WORLD_REPLAY_EASED;
    // The replay clock: the floor's clock and moving parts follow the
    // recording, a goal may be hit again and gives no place; the result
    // stays the one already decided.
    info.flags |= INFO_FLAG_REPLAY_CLOCK | INFO_FLAG_FROZEN | INFO_FLAG_DECIDED;
    camera_pool[p].mode = REPLAY_CAMERA_DIRECTOR;
    camera_replay_nearest = REPLAY_CAMERA_NEAREST;
    stage_anim_update();
    screen_replay(mode.timer);
}

bool maingame_goal_replay_main() {
    const s32 p = goal_replay.player;
    // Through the goal the replay clock stops: the goal's camera watches.
    if (!goal_replay.at_goal && !(info.flags & INFO_FLAG_REPLAY_CLOCK)) {
        goal_replay.at_goal = 1;
        world_records[p].state = WORLD_REPLAY_START;
        if (goal_replay.kept) restore_goal_camera(p);
        camera_pool[p].mode = REPLAY_CAMERA_GOAL;
    }
    if (mode.timer > 0) --mode.timer;
    if (mode.timer > 0 && !(pad_merged.pressed & PAD_BTN_A)) return false;
    info.flags &= ~u32(INFO_FLAG_REPLAY_CLOCK | INFO_FLAG_FROZEN);
    camera_replay_nearest = 0.0f;
    goal_replay.slot = -1;
    return true;
}
