#include "modules/shell/bt_standin.h"

#include "ball/camera.h"
#include "core/debug/debug_mode.h"
#include "core/debug/debug_text.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "frontend/mini_mode.h"
#include "party/bt_dotboard.h"
#include "party/bt_effect.h"
#include "party/bt_howto.h"
#include "party/bt_pause.h"
#include "party/bt_sound.h"
#include "render/bitmap.h"
#include "render/camera_select.h"
#include "render/ordering_table.h"
#include "render/sprite.h"
#include "screens/pause.h"
#include "stage/stage_load.h"
#include "world/camera_record.h"

namespace {

constexpr s32 BT_MATCH_SECONDS = 24;
// The camera looks down the z axis at the face board; the effects play on
// the ground plane a few units in front of the eye.
constexpr vec3 BT_EYE = {0.0f, 0.8f, 60.0f};
constexpr vec3 BT_LOOK = {0.0f, 0.0f, 0.0f};

struct bt_game_run {
    const bt_standin_desc* desc;
    s32 match_tick;
    s32 frames;
    bool over;
    bool exited;
    bool loaded_common;
    bt_game_record_t game;
};
bt_game_run bt_run;

void bt_run_tick() {
    bt_game_run& s = bt_run;
    // The frame in which the game ends still has its second tick.
    if (s.over) return;
    const bt_standin_desc& d = *s.desc;
    const s32 paused = d.pause_update();
    bt_countdown_tick();
    bt_snd_update();
    if (paused == BT_PAUSE_EXIT) {
        s.over = s.exited = true;
        return;
    }
    // The boards hold while the game is paused.
    bt_standin_seq_tick(s.match_tick, paused != BT_PAUSE_RUNNING);
    if (paused != BT_PAUSE_RUNNING) return;
    bt_standin_dots_age();
    bt_standin_match_tick(d, s.match_tick);
    if (++s.match_tick >= bt_standin_match_ticks(d.game)) s.over = true;
}

void bt_run_draw() {
    camera_select(0);
    bt_dotboard_draw();
    bt_effect_draw();
    // The translucent models wait sorted by depth until the view is done.
    ot_flush();
    window_set_cursor(2, 2);
    window_print(bt_run.desc->title);
}

void bt_run_camera() {
    event_init(EVENT_CAMERA);
    camera& c = camera_pool[0];
    c.mode = CAMERA_MODE_HOLD;
    c.flags |= CAMERA_FLAG_FORCE;
    c.eye = BT_EYE;
    c.look = BT_LOOK;
    camera_aim(&c);
}

void bt_run_start(const bt_standin_desc& d) {
    bt_run = {};
    bt_run.desc = &d;
    for (s32 e : {EVENT_EFFECT, EVENT_SPRITE, EVENT_SOUND})
        if (event_get_state(e) != STAT_NORMAL) event_init(e);
    bt_run_camera();
    if (d.game_language)
        bt_snd_load_game_lang(d.sound_set);
    else
        bt_snd_load(d.sound_set);
    for (const char* track : d.tracks)
        bt_snd_stream_add(track, 0);
    // The common effect models (sparks' marks, dust, pieces, the board's
    // dot) are not resident outside the main game.
    bt_run.loaded_common = !efcmdl_gma;
    efcmdl_load();
    bt_effect_load();
    bt_run.game = {d.doubles, d.tournament, d.tie_break, bt_effect_gma};
    bt_game_record = &bt_run.game;
    bt_baseball_play_mode_hook = d.play_mode;
    bt_pause_vars = {};
    bt_dotboard_init();
    bt_standin_seq_begin(d.game);
    mini_rel_set_hooks(nullptr, bt_run_draw, nullptr, nullptr, nullptr);
}

void bt_run_end() {
    const bt_standin_desc& d = *bt_run.desc;
    bt_standin_match_end();
    d.release();
    bt_standin_seq_finish();
    // Nothing of the game outlives it: its menu, its window and their
    // pictures, its effects and models, the hold the pause left.
    sprite_kill(SPRITE_ID_HOW_TO);
    sprite_kill(SPRITE_ID_PAUSE);
    bitmap_release_group(BMP_HOW);
    event_dest(EVENT_EFFECT);
    bt_effect_free();
    if (bt_run.loaded_common) efcmdl_free();
    bt_dotboard_init();
    debug_flags &= ~DEBUG_FLAG_HOLD;
    camera_pool[0].flags &= u16(~CAMERA_FLAG_FORCE);
    bt_game_record = nullptr;
    bt_baseball_play_mode_hook = nullptr;
    mini_rel_set_hooks(nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!bt_run.exited && main_mode == MD_MINI) mini_back_to_menu();
}

} // namespace

s32 bt_standin_match_ticks(s32 game) {
    const s32 match = BT_MATCH_SECONDS * tick_rate;
    const s32 boards = bt_standin_seq_ticks(game);
    return boards > match ? boards : match;
}

s32 bt_standin_prolog(const bt_standin_desc* desc) {
    // Without the main loop there are no frames to play in: the game is over
    // before it began.
    if (!mini_frame_runner) {
        bt_run = {};
        bt_run.desc = desc;
        if (main_mode == MD_MINI) mini_back_to_menu();
        return 0;
    }
    bt_run_start(*desc);
    while (!bt_run.over) {
        ++bt_run.frames;
        if (!mini_frame_runner(bt_run_tick)) break;
    }
    bt_run_end();
    return 0;
}

void bt_standin_epilog() {
    mini_rel_set_hooks(nullptr, nullptr, nullptr, nullptr, nullptr);
}

bt_standin_status bt_standin_state() {
    return {bt_run.match_tick, bt_run.frames, bt_run.exited};
}
