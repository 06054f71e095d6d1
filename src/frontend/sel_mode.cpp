/*
 * Runs the selection mode, whose screens live in overlay modules. sel_module_init loads and links
 * the module for the current sub mode, and from then on the tick and draw calls go through the
 * hooks set with sel_set_hooks. Its destructor stays registered while the main mode is MD_SEL and
 * unlinks the module on leaving. Hooks are cleared before a module is unlinked, as they could
 * otherwise point into code that is gone.
 */
#include "frontend/sel_mode.h"

#include "core/debug/debug_text.h"
#include "core/disc/file_request.h"
#include "core/memory/alloc.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/module/overlay.h"
#include "core/pad/pad.h"
#include "frontend/fe_sound.h"
#include "frontend/settings.h"
#include "render/bitmap.h"
#include "sound/sound.h"
#include "stage/stage_load.h"

sel_hook_fn sel_main_hook;
sel_hook_fn sel_draw_hook_fn;
rel_module sel_module_slot;
u32 sel_module_words[2];
void (*sel_bg_seed_hook)(s32 stage);
s32 sel_developer_stage = -1;

// Indexed by the sub mode's distance from SMD_SEL_TOP, so the rows must follow the order of the
// sub modes.
const sel_module_row sel_module_table[SEL_MODULE_ROWS] = {
    {"", 11}, {"sel_stg", 17}, {"", 17}, {"sel_ngc", 11}, {"", 11}, {"sel_ngc", 11},
};

const s16 sel_stage_table[SEL_STAGES] = {131, 143, 155, 160, 159, 164,
                                         138, 121, 152, 102, 351, 353};

namespace {

constexpr s32 STAGE_OWNER_TAG = 3;
constexpr s32 STAGE_STORY_START = 201;
constexpr s32 STAGE_TITLE = 3;

bool no_pad_assigned() {
    for (s32 a : player_pad_map)
        if (a != -1) return false;
    return true;
}

// Packs the pads without gaps: with pads 0 and 2 connected, player 0 gets pad 0 and player 1 gets
// pad 2.
void assign_connected_pads() {
    s32 next = 0;
    for (s32 p = 0; p < PAD_COUNT; ++p)
        if (pad_records[p].current.err == PAD_ERR_NONE) player_pad_map[next++] = p;
}

void sel_module_dest(const char*, s32) {
    // A change inside the selection mode keeps the module.
    if (main_mode == MD_SEL) {
        // Registered again so that it still runs at the change that does leave the mode.
        set_sub_mode_dest(sel_module_dest);
        return;
    }
    sel_set_hooks(nullptr, nullptr, nullptr, nullptr);
    rel_dest(&sel_module_slot);
    // An assignment made in the menus is kept; only when no player has a pad are the connected
    // ones handed out.
    if (no_pad_assigned()) assign_connected_pads();
    event_dest_all();
    bitmap_free_all_groups();
    heap_layout_change(0);
}

} // namespace

void sel_set_hooks(sel_hook_fn main, sel_hook_fn draw, ball_module_fn ball_hook,
                   camera_module_fn camera_hook) {
    sel_main_hook = main;
    sel_draw_hook_fn = draw;
    ball_mode_module_hook = ball_hook;
    camera_mode_module_hook = camera_hook;
}

void mode_sel() {
    const s32 s = sub_mode;
    // Keeps a stray sub mode from indexing the handler table.
    if (s < SMD_SEL_STAGE_INIT || s > SMD_SEL_DMYb) {
        window_set_cursor(10, 10);
        window_printf("sub_mode: error %d in Sel", s);
        return;
    }
    if (mode_handler_fn handler = sub_mode_handler_table[s]) handler();
}

void sel_module_init() {
    const sel_module_row& row = sel_module_table[sub_mode - SMD_SEL_TOP];
    // One selection menu hands over to the other (the main menu to the stage
    // select and back): the one linked leaves first, with the destructor it
    // registered again for a change inside the mode.
    if (sel_module_slot.epilog) {
        // Only its own registration is withdrawn; another destructor stays in place.
        if (sub_mode_dest == sel_module_dest) sub_mode_dest = nullptr;
        sel_set_hooks(nullptr, nullptr, nullptr, nullptr);
        rel_dest(&sel_module_slot);
    }
    event_dest_all();
    bitmap_free_all_groups();
    heap_layout_change(sub_mode == SMD_SEL_STAGE_INIT || sub_mode == SMD_SEL_STAGE_MAIN ? 17 : 11);
    LoadOverlayBin(row.name);
    // Comes after the load, because the entry is looked up by the same module name.
    rel_link(module_entry(row.name), &sel_module_slot);
    set_sub_mode_dest(sel_module_dest);
}

void sel_module_main() {
    if (sel_main_hook) sel_main_hook();
}

void sel_ngc_dest() {
    main_mode_request = MD_TEST;
    sub_mode_request = SMD_TEST_SELECT_INIT;
}

void sel_draw_hook() {
    if (sel_draw_hook_fn) sel_draw_hook_fn();
}

void sel_mode_hook_empty() {}

void sel_load_stage(s8 index, u8 how) {
    // With how 1 the last stage is used again and index is ignored. Otherwise -2 and -1 stand for
    // the two fixed stages and 0-11 pick from the table, so index 3 gives stage 160. Other indexes
    // change nothing.
    s32 stage;
    if (how == 1)
        stage = sel_stage_id;
    else if (index == -2)
        stage = STAGE_STORY_START;
    else if (index == -1)
        stage = STAGE_TITLE;
    else if (index >= 0 && index < SEL_STAGES)
        stage = sel_stage_table[index];
    else
        return;
    // A negative sel_stage_id reused through how 1 ends here.
    if (stage < 0) return;
    if (how != 0) {
        file_request_cancel(STAGE_OWNER_TAG);
        // The preload's requests carry this tag, so the next call can cancel those still pending;
        // the previous owner is put back afterwards.
        const s32 previous = file_request_set_owner(STAGE_OWNER_TAG);
        preload_stage(stage);
        file_request_set_owner(previous);
    } else {
        if (sel_bg_seed_hook) sel_bg_seed_hook(stage);
        load_stage(stage, 1);
        camera_pool[0].timer = 1;
    }
    // Remembered for a later call with how 1.
    sel_stage_id = s16(stage);
}

void sel_exit(s32) {
    if (mode.game_kind == GAME_KIND_COMPETITION) sound_group_pop_temp();
    fe_stop_all_effects();
    main_mode_request = MD_SEL;
    sub_mode_request = SMD_SEL_NGC_REINIT;
}

void sel_words_reset() {
    sel_module_words[0] = 0;
    sel_module_words[1] = 1;
}
