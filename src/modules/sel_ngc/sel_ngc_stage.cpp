// The stage behind the menu: the selection stage of what the cursor stands
// on (the game's, the party game's), filmed by the stage preview camera. A
// stage is read ahead as soon as the cursor reaches its row and put up once
// the cursor has rested there, so that running down the list loads nothing
// on the way.
#include "ball/camera.h"
#include "ball/camera_modes.h"
#include "core/mode/event.h"
#include "frontend/sel_mode.h"
#include "modules/sel_ngc/sel_ngc.h"
#include "render/camera_select.h"
#include "render/world_draw.h"
#include "stage/stage_load.h"

namespace {

// The cursor rests this long on a row before its stage replaces the one
// behind the menu.
constexpr s32 REST_TICKS = 20;
// The stage preview camera's set-up mode (it moves on to its shots by itself).
constexpr u8 CAMERA_MODE_STAGE_PREVIEW = 80;
// Read ahead only (a non-zero how other than 1, which repeats the last stage).
constexpr u8 HOW_LOAD = 0;
constexpr u8 HOW_READ_AHEAD = 2;
// sel_load_stage's index of the Beginner course's first floor.
constexpr s32 STAGE_COURSE_START = -2;

// What the stage behind the menu needs running: its clock and animations, its
// background and the camera that films it.
constexpr s32 shown_events[] = {EVENT_STAGE, EVENT_BACKGROUND, EVENT_CAMERA};

// The stage of each row of the games screen (indexed by sel_ngc_game).
constexpr s8 game_stage[SEL_GAME_KINDS] = {
    STAGE_COURSE_START, // the normal game: where its course starts
    0,                  // the competition
    7,                  // the story
    6,                  // practice
    3,                  // the party games: the billiard hall
    9,                  // the records
    5,                  // the options
};

s32 stage_of(s32 index) {
    if (index == STAGE_COURSE_START) return 201;
    if (index < 0 || index >= SEL_STAGES) return -1;
    return sel_stage_table[index];
}

// The selection stage index the cursor asks for; SEL_NGC_STAGE_KEEP where
// the screen hides the stage (the records' boards cover it).
s32 wanted() {
    switch (sel_ngc.screen) {
    case SEL_SCREEN_GAMES: {
        s32 rows[SEL_GAME_KINDS];
        const s32 n = sel_ngc_game_rows(sel_ngc.players, rows);
        return sel_ngc.row < n ? game_stage[rows[sel_ngc.row]] : game_stage[SEL_GAME_NORMAL];
    }
    case SEL_SCREEN_LAYOUT:
        return game_stage[SEL_GAME_COMPETITION];
    case SEL_SCREEN_PARTY:
        return sel_ngc_party_rows[sel_ngc.row % SEL_NGC_PARTY_ROWS].stage;
    case SEL_SCREEN_RECORDS:
        return SEL_NGC_STAGE_KEEP;
    default:
        return game_stage[SEL_GAME_NORMAL];
    }
}

// The menu coming up opens on the preview's own opening shot, its sway
// fading in; a stage the cursor changes to cuts straight to a shot of its
// own (the preview byte).
void show(s32 index, bool cut) {
    // A disc without the stage keeps what stands behind the menu.
    if (!stage_on_disc(stage_of(index))) return;
    sel_load_stage(s8(index), HOW_LOAD);
    sel_ngc.stage_shown = index;
    sel_ngc.stage_up = 1;
    sel_ngc.stage_cut = cut;
    camera_set_mode_mask(1, CAMERA_MODE_STAGE_PREVIEW);
}

} // namespace

void sel_ngc_stage_enter() {
    sel_ngc.stage_up = 0;
    sel_ngc.stage_rest = 0;
    const s32 index = wanted();
    sel_ngc.stage_next = index;
    if (!stage_on_disc(stage_of(index))) return;
    for (s32 e : shown_events)
        if (event_get_state(e) == STAT_NULL) event_init(e);
    camera_reset_viewports();
    camera_disable_all();
    camera_enable(0);
    show(index, false);
}

void sel_ngc_stage_tick() {
    const s32 index = wanted();
    if (index == SEL_NGC_STAGE_KEEP) return;
    if (!sel_ngc.stage_up) {
        // The menu came up without a stage (the disc had none of its own):
        // the first row whose stage the disc has puts one up.
        if (index != sel_ngc.stage_next) {
            sel_ngc.stage_next = index;
            sel_ngc_stage_enter();
        }
        return;
    }
    if (index == sel_ngc.stage_shown && index == sel_ngc.stage_next) return;
    if (index != sel_ngc.stage_next) {
        sel_ngc.stage_next = index;
        sel_ngc.stage_rest = 0;
        if (index != sel_ngc.stage_shown && stage_on_disc(stage_of(index)))
            sel_load_stage(s8(index), HOW_READ_AHEAD);
        return;
    }
    if (++sel_ngc.stage_rest >= REST_TICKS) show(index, true);
}

s32 sel_ngc_stage_cut() {
    return sel_ngc.stage_cut;
}

s32 sel_ngc_stage_hold() {
    // Nobody sees the stage behind the records' boards or the how-to pages:
    // the shot waits for them.
    return sel_ngc.screen == SEL_SCREEN_RECORDS || sel_ngc_howto_open();
}

void sel_ngc_stage_draw() {
    if (sel_ngc.stage_up) draw_game();
}
