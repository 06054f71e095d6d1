// The stage select: a loadable module. The selection menu hands over to it
// when PRACTICE is chosen (and practice's Stage select comes back to it);
// it lists the floors of the runs a player has reached, and plays the floor
// chosen at once in practice.
#include "modules/sel_stg/sel_stg.h"

#include "core/disc/GCDVDEmu.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "frontend/course_runs.h"
#include "frontend/sel_mode.h"
#include "frontend/stage_preview.h"
#include "modules/module_list.h"
#include "render/gs_texture.h"
#include "render/screen_fade.h"
#include "sound/sound_request.h"
#include "stage/course.h"
#include "stage/stage_fog.h"
#include "world/ball_record.h"
#include "world/ball_services.h"
#include "world/course_record.h"

#include <cstring>

sel_stg_work sel_stg;

namespace {

// A press that arrives while the screen fades in belongs to the screen before.
constexpr s32 SETTLE_TICKS = 10;
constexpr s32 REFUSED_TICKS = 100;
constexpr u32 FADE_COLOUR = 0x000000;
constexpr s32 FADE_TICKS = 20;
// The menus' sounds.
constexpr u32 SOUND_CHOOSE = 110;
constexpr u32 SOUND_MOVE = 111;
constexpr u32 SOUND_CANCEL = 112;
constexpr u8 PLAYER_STATE_TURN = 2;

// The player's pad (the selection menu set who plays).
s32 player_pad() {
    const s32 p = player_pad_map[0];
    return p >= 0 && p < PAD_COUNT ? p : 0;
}

bool pressed(u16 buttons) {
    return (pad_records[player_pad()].pressed.button & buttons) != 0;
}

s32 direction(u16 minus_btn, u16 plus_btn, u16 minus_dir, u16 plus_dir) {
    const s32 p = player_pad();
    const u16 repeat = pad_records[p].repeat.button, dirs = pad_dirs[p].repeat;
    if ((dirs & minus_dir) || (repeat & minus_btn)) return -1;
    if ((dirs & plus_dir) || (repeat & plus_btn)) return 1;
    return 0;
}

// The run a practised course and its bits are (the Beginner course when
// none matches).
s32 run_of(s32 difficulty, u32 flags) {
    const u32 bits = flags & (COURSE_FLAG_EXTRA | COURSE_FLAG_MASTER);
    for (s32 r = 0; r < COURSE_RUNS; ++r)
        if (course_runs[r].difficulty == difficulty && course_runs[r].flags == bits &&
            sel_stg_run_listed(r))
            return r;
    return COURSE_RUN_BEGINNER;
}

void open_run(s32 run, s32 floor) {
    sel_stg.run = run;
    sel_stg.floors = course_floor_count(course_runs[run].difficulty, course_runs[run].flags);
    if (floor > sel_stg.floors) floor = sel_stg.floors;
    sel_stg.floor = floor < 1 ? 1 : floor;
    sel_stg.top = 1;
    sel_stg.named_top = 0;
    sel_stg.refused = 0;
}

// Keeps the cursor inside the rows shown.
void scroll() {
    if (sel_stg.floor < sel_stg.top) sel_stg.top = sel_stg.floor;
    if (sel_stg.floor >= sel_stg.top + SEL_STG_ROWS_SHOWN)
        sel_stg.top = sel_stg.floor - SEL_STG_ROWS_SHOWN + 1;
}

// The shown rows' stages and the names of those open, read once a move.
void name_rows() {
    if (sel_stg.named_top == sel_stg.top && sel_stg.named_run == sel_stg.run) return;
    sel_stg.named_top = sel_stg.top;
    sel_stg.named_run = sel_stg.run;
    const course_run_row& r = course_runs[sel_stg.run];
    for (s32 i = 0; i < SEL_STG_ROWS_SHOWN; ++i) {
        const s32 floor = sel_stg.top + i;
        sel_stg.stages[i] = -1;
        sel_stg.names[i][0] = '\0';
        if (floor > sel_stg.floors) continue;
        sel_stg.stages[i] = course_script_floor_id(r.difficulty, floor, r.flags);
        if (sel_stg_floor_open(sel_stg.run, floor))
            stage_name_read(sel_stg.stages[i], sel_stg.names[i], SEL_STG_NAME_BYTES);
    }
}

void preview_shut() {
    if (sel_stg.preview_opened) preview_close(&sel_stg.preview);
    sel_stg.preview_opened = 0;
}

// The cursor floor's picture follows the cursor: a move opens the floor's
// file and reads its picture at once (it is small), so the picture shown
// is never the floor before. A locked floor, or one whose picture the disc
// lacks, shows none.
void preview_follow() {
    const course_run_row& r = course_runs[sel_stg.run];
    const s32 stage = sel_stg_floor_open(sel_stg.run, sel_stg.floor)
                          ? course_script_floor_id(r.difficulty, sel_stg.floor, r.flags)
                          : -1;
    if (stage == sel_stg.preview_stage) {
        if (sel_stg.preview_opened) preview_read(&sel_stg.preview);
        return;
    }
    preview_shut();
    sel_stg.preview_stage = stage;
    if (stage < 0) return;
    char path[32];
    stage_preview_path(path, sizeof path, stage);
    if (DVDEmuConvertPathToEntry(path) < 0) return;
    preview_open_alloc(&sel_stg.preview, path, 0, STAGE_PREVIEW_WIDTH, STAGE_PREVIEW_HEIGHT,
                       STAGE_PREVIEW_WIDTH * 2, STAGE_PREVIEW_HEIGHT * 2, TEX_FORMAT_C4);
    sel_stg.preview_opened = 1;
    preview_read(&sel_stg.preview);
}

// The floor in practice at once: its course and bits where the game reads
// them, and the practised floor where practice's screens and the replay
// recorder read it.
void play(s32 run, s32 floor) {
    const course_run_row& r = course_runs[run];
    mode.game_kind = GAME_KIND_PRACTICE;
    mode.game_sub_kind = 0;
    mode.course = r.difficulty;
    mode.flag = u32(M_MODE_START_GAME) | r.flags;
    screen_course.floor = floor;
    screen_course.flags = (r.flags & COURSE_FLAG_EXTRA)    ? s32(SCREEN_COURSE_EXTRA)
                          : (r.flags & COURSE_FLAG_MASTER) ? s32(SCREEN_COURSE_MASTER)
                                                           : 0;
    // One player, on the pad the selection menu gave them (the first pad
    // when the stage select was the debug start's).
    mode.player_count = 1;
    mode.players_in_play = 1;
    mode.current_player = 0;
    if (player_pad_map[0] < 0) player_pad_map[0] = 0;
    for (s32 p = 0; p < BALL_PLAYERS; ++p)
        ball_player_status[p] = p == 0 ? PLAYER_STATE_TURN : 0;
    if (u8* status = pool_table[POOL_PLAYER].status)
        for (s32 p = 0; p < pool_table[POOL_PLAYER].count; ++p)
            status[p] = p == 0 ? PLAYER_STATE_TURN : 0;
    nowball = &ball_pool[0];
    sel_stg.chosen = 1;
    main_mode_request = MD_GAME;
    sub_mode_request = SMD_GAME_READY_INIT;
}

void back() {
    sound_req_id_direct(SOUND_CANCEL);
    sel_stg.chosen = 1;
    sub_mode_request = SMD_SEL_NGC_REINIT;
}

void sel_stg_main() {
    if (sub_mode != SMD_SEL_STAGE_MAIN || sel_stg.chosen) return;
    sel_stg_tick();
}

s32 sel_stg_prolog() {
    sel_set_hooks(sel_stg_main, nullptr, nullptr, nullptr);
    if (sub_mode == SMD_SEL_STAGE_INIT) {
        sub_mode_request = SMD_SEL_STAGE_MAIN;
        fade_screen(FADE_IN, FADE_COLOUR, FADE_TICKS);
        if (event_get_state(EVENT_SPRITE) == STAT_NULL) event_init(EVENT_SPRITE);
        if (event_get_state(EVENT_SOUND) == STAT_NULL) event_init(EVENT_SOUND);
        preview_shut();
        // Plain bytes: the picture was shut above, its file record is idle.
        std::memset(static_cast<void*>(&sel_stg), 0, sizeof sel_stg);
        sel_stg.preview_stage = -2; // none asked for yet
        // Back from practice the list stands on the floor practised.
        if (mode.game_kind == GAME_KIND_PRACTICE && screen_course.floor >= 1)
            open_run(run_of(mode.course, mode.flag), screen_course.floor);
        else
            open_run(COURSE_RUN_BEGINNER, 1);
        scroll();
        sel_stg_sprite_create();
    }
    return 0;
}

void sel_stg_epilog() {
    sel_stg_sprite_kill();
    preview_shut();
    sel_set_hooks(nullptr, nullptr, nullptr, nullptr);
}

} // namespace

bool sel_stg_run_listed(s32 run) {
    return course_run_reached(run);
}

bool sel_stg_floor_open(s32 run, s32 floor) {
    if (!sel_stg_run_listed(run)) return false;
    const course_run_row& r = course_runs[run];
    if (floor < 1 || floor > course_floor_count(r.difficulty, r.flags)) return false;
    if (floor == 1 && r.flags == 0) return true;
    return course_floor_played(r.difficulty, floor, r.flags);
}

void sel_stg_tick() {
    if (sel_stg.refused > 0) --sel_stg.refused;
    if (++sel_stg.timer < SETTLE_TICKS) {
        name_rows();
        preview_follow();
        return;
    }
    if (pressed(PAD_BTN_B)) {
        back();
        return;
    }
    if (const s32 d = direction(PAD_BTN_LEFT, PAD_BTN_RIGHT, PAD_DIR_LEFT, PAD_DIR_RIGHT)) {
        s32 run = sel_stg.run;
        for (s32 i = 0; i < COURSE_RUNS; ++i) {
            run = (run + d + COURSE_RUNS) % COURSE_RUNS;
            if (sel_stg_run_listed(run)) break;
        }
        if (run != sel_stg.run) {
            open_run(run, 1);
            sound_req_id_direct(SOUND_MOVE);
        }
    }
    if (const s32 d = direction(PAD_BTN_UP, PAD_BTN_DOWN, PAD_DIR_UP, PAD_DIR_DOWN)) {
        sel_stg.floor = (sel_stg.floor - 1 + d + sel_stg.floors) % sel_stg.floors + 1;
        sel_stg.refused = 0;
        sound_req_id_direct(SOUND_MOVE);
    }
    scroll();
    name_rows();
    preview_follow();
    if (!pressed(PAD_BTN_START | PAD_BTN_A)) return;
    if (!sel_stg_floor_open(sel_stg.run, sel_stg.floor)) {
        sound_req_id_direct(SOUND_CANCEL);
        sel_stg.refused = REFUSED_TICKS;
        return;
    }
    sound_req_id_direct(SOUND_CHOOSE);
    play(sel_stg.run, sel_stg.floor);
}

// The screen's state is the module's zero-initialised data.
const module_desc sel_stg_module = {
    "sel_stg", &sel_stg, sizeof sel_stg,
    nullptr,   0,        {sel_stg_prolog, sel_stg_epilog, module_unresolved}};
