// The selection mode's resident part: its main-mode and sub-mode handlers,
// which load, link, run and unlink the selection module of the sub-mode, the
// hooks through which the linked module runs and draws, and the stage loader
// the menus call.
#pragma once
#include "ball/ball.h"
#include "ball/camera.h"
#include "core/module/module_reloc.h"

typedef void (*sel_hook_fn)();

// Null while no selection module has set them. Our selection menu leaves
// the draw empty: its picture is a sprite of the 2-D pass.
extern sel_hook_fn sel_main_hook;
extern sel_hook_fn sel_draw_hook_fn;

// A row of the selection module table: the module of an init sub-mode and
// its heap layout (no module: an empty name).
struct sel_module_row {
    char name[32];
    s32 heap_layout;
};
constexpr s32 SEL_MODULE_ROWS = 6; // SMD_SEL_TOP .. SMD_SEL_NGC_REINIT
extern const sel_module_row sel_module_table[SEL_MODULE_ROWS];
// The module slot of the linked selection module.
extern rel_module sel_module_slot;

// The stages the menus address by index.
constexpr s32 SEL_STAGES = 12;
extern const s16 sel_stage_table[SEL_STAGES];
// Two words of the selection state that only the module reads.
extern u32 sel_module_words[2];
// Sets the background's seed word to a stage (null: no background seed yet).
extern void (*sel_bg_seed_hook)(s32 stage);
// The developer start (0-999, -1 none): the boot goes straight to the
// selection, which starts a one-player game whose only floor is this stage,
// played again after every end and never costing a life.
extern s32 sel_developer_stage;

// Called by the selection module: its per-tick and draw functions and the
// ball-mode and camera-mode hooks (nulls clear them).
void sel_set_hooks(sel_hook_fn main, sel_hook_fn draw, ball_module_fn ball_hook,
                   camera_module_fn camera_hook);
// how 0: load the stage now; otherwise only read it ahead (how 1 repeats
// the last stage). Index -2 is stage 201, -1 stage 3, else the table's.
void sel_load_stage(s8 index, u8 how);
// Back to the selection menu after a game.
void sel_exit(s32 reason);
void sel_words_reset();

// Main-mode handler of MD_SEL.
void mode_sel();
// Sub-mode handlers: SMD_SEL_STAGE_INIT, SMD_SEL_NGC_INIT and SMD_SEL_NGC_REINIT;
// SMD_SEL_STAGE_MAIN and SMD_SEL_NGC_MAIN; SMD_SEL_NGC_DEST.
void sel_module_init();
void sel_module_main();
void sel_ngc_dest();
// Runs the module's draw after the 2-D layer.
void sel_draw_hook();
// An empty call point of the selection screens, kept for loadable code.
void sel_mode_hook_empty();
