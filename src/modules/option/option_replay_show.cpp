// A card replay shown: the compact replay's floor set up as the attract loop
// sets up a disc replay, the ball and the camera in their replay modes, the
// floor played back from its first recorded tick to its last, filmed by the
// replay director's shots as the attract loop's ranking films its replay.
// The ball follows its recording through the goal (the attract loop hands it
// back to the floor there). B or Start ends it early; the list shows again.
#include "modules/option/option_replay.h"

#include "ball/ape.h"
#include "ball/ball.h"
#include "ball/camera.h"
#include "ball/camera_modes.h"
#include "core/mode/event.h"
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "frontend/adv_mode.h"
#include "render/camera_select.h"
#include "render/light.h"
#include "render/screen_fade.h"
#include "save/recplay.h"
#include "save/replay_demo.h"
#include "stage/info.h"
#include "stage/stage_event.h"
#include "stage/stage_load.h"
#include "stage/world.h"
#include "world/ball_record.h"
#include "world/ball_services.h"

namespace {

constexpr u8 BALL_MODE_PLAYBACK = 9;
constexpr u8 BALL_MODE_REPLAYING = 10;
constexpr u8 BALL_MODE_GOAL = 5;
constexpr u8 CAMERA_MODE_DIRECTOR = 44;
// The director's shots keep the eye this far from the ball's centre, as in
// the replay after a goal: the whole ball stays in the picture.
constexpr f32 CAMERA_NEAREST = 2.0f;
constexpr u8 WORLD_STATE_PLAYBACK = 9;
// The replay clock and the frozen timer: the floor's timer shows the
// recorded one.
constexpr u32 SHOWING_INFO_FLAGS = INFO_FLAG_REPLAY_CLOCK | INFO_FLAG_FROZEN;
constexpr s32 TAIL_TICKS = 30;
constexpr s32 FADE_TICKS = 30;

const s32 showing_events[] = {EVENT_STAGE, EVENT_WORLD,  EVENT_BALL,   EVENT_APE,
                              EVENT_STOBJ, EVENT_ITEM,   EVENT_OBJ_COLLISION,
                              EVENT_CAMERA, EVENT_EFFECT, EVENT_REND_EFC, EVENT_BACKGROUND};

void showing_dest(const char*, s32 new_sub_mode) {
    if (new_sub_mode == SMD_OPTION_REPLAY_PLAY_INIT || new_sub_mode == SMD_OPTION_REPLAY_PLAY_MAIN) {
        set_sub_mode_dest(showing_dest);
        return;
    }
    for (s32 e : showing_events)
        event_dest(e);
    event_dest(EVENT_INFO);
    camera_replay_nearest = 0.0f;
    minigame_model_free();
    free_stage();
    camera_reset_viewports();
}

void end_showing() {
    sub_mode_request = SMD_OPTION_REPLAY_INIT;
}

} // namespace

void option_replay_play_init() {
    replay_info h;
    replay_get_info(REPLAY_COMPACT_SLOT, &h);
    if (h.flags & REPLAY_INFO_EMPTY) {
        end_showing();
        return;
    }
    option_replay_sprite_kill();
    replay_playback.player = 0;
    replay_playback.slot[0] = REPLAY_COMPACT_SLOT;
    replay_playback.position = replay_frame_count(REPLAY_COMPACT_SLOT);
    stage_id = s16(h.stage_id);

    adv_one_player_setup();
    // The player pool says whose camera draws: the shown player's alone.
    if (u8* status = pool_table[POOL_PLAYER].status)
        for (s32 p = 0; p < pool_table[POOL_PLAYER].count; ++p)
            status[p] = p == 0 ? 2 : 0;
    event_init(EVENT_INFO);
    replay_apply_setup(REPLAY_COMPACT_SLOT);
    load_stage(stage_id, 0);
    minigame_model_load(0);
    for (s32 e : showing_events)
        event_init(e);
    ball_create(0, 2, player_ape_kind[0], 0, 0, ape_control_default);
    // The ball rolls again in the colour it was rolled in.
    ball_pool[0].colour_index = replay_ball_colour(h);
    light_reset(stage_id);
    camera_enable_for_players();

    ball_pool[0].mode = BALL_MODE_PLAYBACK;
    world_records[0].state = WORLD_STATE_PLAYBACK;
    info.flags = (info.flags | SHOWING_INFO_FLAGS) & ~u32(INFO_FLAG_GOAL | INFO_FLAG_TIMER_STOP);
    camera_set_mode_all(CAMERA_MODE_DIRECTOR);
    camera_replay_nearest = CAMERA_NEAREST;
    stage_anim_update();
    mode.timer = s32(replay_frame_count(REPLAY_COMPACT_SLOT)) + TAIL_TICKS;
    fade_screen(FADE_IN, 0x000000, FADE_TICKS);
    set_sub_mode_dest(showing_dest);
    sub_mode_request = SMD_OPTION_REPLAY_PLAY_MAIN;
}

void option_replay_play_main() {
    // Crossing the goal takes the replay clock away, which would hand the
    // ball back to the floor half way: a replay kept on the card is shown to
    // its last recorded tick, the ball played back (and so still filmed by
    // the director) through the goal.
    if (replay_playback.position > 0.0f && !(info.flags & INFO_FLAG_REPLAY_CLOCK)) {
        info.flags |= SHOWING_INFO_FLAGS;
        if (ball_pool[0].mode == BALL_MODE_GOAL) ball_pool[0].mode = BALL_MODE_REPLAYING;
    }
    if ((pad_merged.pressed & (PAD_BTN_B | PAD_BTN_START)) || --mode.timer < 0) end_showing();
}
