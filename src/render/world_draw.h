// The per-frame world draw: the loading text, lights and fog, the clear
// colour, the render-effect phases around the mode's own draw, the game views
// per camera, the overlays, and the deferred glowing-model list.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct gcmf_model;

// The world draw's pass switches: 0x1 and 0x10 cleared every frame, 0x10 set
// while the commend line-up runs, 0x8 while an extra-camera pass draws, 0x40
// asks for the clear colour as a full-screen quad when it changed; 0x2, 0x4,
// 0x80 and 0x400 set by loadable code switch parts of the stage drawing off.
extern u32 draw_pass_flags;
// The same word under the name the background worlds read it by.
inline u32& draw_state_flags = draw_pass_flags;
enum : u32 {
    DRAW_PASS_EXTRA_CAMERA = 0x8,
    DRAW_PASS_COMMEND = 0x10,
    DRAW_PASS_CLEAR_QUAD = 0x40,
    DRAW_PASS_SORTED_BANANAS = 0x100, // opaque bananas are drawn depth-sorted
    DRAW_PASS_IN_MINIMAP = 0x400,     // the minimap draws: bumper halos follow its scale
};

// Draw-layer mask: each drawing part draws only while its bit is set (all
// set at start; loadable code changes it).
enum : u32 {
    DRAW_LAYER_STAGE = 0x1,
    DRAW_LAYER_BG = 0x2,
    DRAW_LAYER_ITEMS = 0x4,
    DRAW_LAYER_STOBJ = 0x8,
    DRAW_LAYER_EFFECTS = 0x10,
    DRAW_LAYER_BALLS = 0x20,
    DRAW_LAYER_APES = 0x40,
    DRAW_LAYER_REND_EFC = 0x80,
    DRAW_LAYER_MINIMAP = 0x200,
};
extern u32 draw_layer_mask;
// The index of the game view being drawn (0-3).
extern s32 draw_view_index;

// The drawing parts of other subsystems that the world draw calls; the game's
// top fills them in and an empty one is skipped (a test that draws the world
// alone leaves them empty). Lights and render effects default to their
// render functions.
struct world_draw_client {
    // Per frame, before the views.
    void (*lights_update)() = nullptr;
    void (*fog_apply)() = nullptr;
    void (*fog_off)() = nullptr; // fog off on both renderers
    void (*ball_extras)() = nullptr;
    void (*item_frame)() = nullptr;
    void (*bg_loading_draw)() = nullptr;
    void (*rend_efc_phase)(u32 phase) = nullptr;
    // The loadable module's view draw while its VIEW event runs (the main
    // game's View stage).
    void (*view_event_draw)() = nullptr;
    void (*ranking_draw)() = nullptr;
    void (*minimap_draw)() = nullptr;
    // The drawing sync of a capture requested this frame. Empty: the screen
    // capture is taken at the frame's end (GsCopyToDisplay), and nothing
    // asks for capture_request's.
    void (*capture_sync)() = nullptr;
    s32 (*commend_active)() = nullptr;
    s32 (*loading_left)() = nullptr; // file requests still to load
    s32 (*players_in_play)() = nullptr;
    // The clear colour: the current background's (0xRRGGBBAA) and the fog's
    // (returns 0 when the fog is off).
    u32 (*bg_clear_color)() = nullptr;
    s32 (*fog_color)(u32* rgba) = nullptr;
    // Per view.
    void (*lights_view_reset)() = nullptr;
    void (*bg_view_hook)() = nullptr; // the background's draw hook at the start of a view
    void (*stage_display)() = nullptr;
    void (*stage_special)() = nullptr;
    void (*bg_draw)() = nullptr; // at the current ordering-table depth bias
    void (*items_draw)() = nullptr;
    void (*stobj_draw)() = nullptr;
    void (*effects_draw)() = nullptr;
    void (*balls_draw)() = nullptr;
    s32 (*lens_flare_on)() = nullptr;
    void (*flare_halo_draw)() = nullptr;
    void (*flare_draw)() = nullptr;
    void (*ot_flush)() = nullptr;
    void (*ot_depth_bias)(f32 bias) = nullptr; // sets the bias
    void (*ot_add_bias)(f32 delta) = nullptr;
    void (*callback_list_7)() = nullptr;
    void (*player_markers)() = nullptr;
    // The mode draws of linked modules and screens. The test mode's stand-in
    // has no screen of its own and leaves its draw empty.
    void (*sel_draw)() = nullptr;
    void (*test_draw)() = nullptr;
    void (*module_draw)() = nullptr; // options and extra options
    void (*author_draw)() = nullptr;
    void (*mini_draw)() = nullptr;
    void (*game_continue_draw)() = nullptr;
    void (*game_roll_draw)() = nullptr;
    void (*game_scenario_draw)() = nullptr;
    void (*game_ending_draw)() = nullptr; // the ending sequence's view (sub-modes 71, 72)
    // The game module's line-up, drawn in each game view while the commend
    // line-up runs.
    void (*game_lineup_draw)() = nullptr;
    void (*name_entry_draw)() = nullptr;
    // Empty: the lead-in's logo is a sprite of the 2-D pass, with no view of
    // the world behind it.
    void (*adv_first_logo_draw)() = nullptr;
    s32 (*adv_demo_end_test)() = nullptr; // the attract demo movie's end test
    // The attract indicator follows the tilt of a world; its two display
    // angles are draw_adv_indicator's, which the info screen shares.
    void (*world_tilt)(s32 world, s16* x, s16* z) = nullptr;
};
extern world_draw_client world_draw_parts;

void draw_init_hook();
void draw_frame();
void draw_by_mode();
void draw_set_clear_color();
void draw_game();
void draw_game_cameras();
void draw_game_result();
void draw_game_extra();
void draw_adv();
// The attract tilt indicator: its angles follow world 0 (overlay), then the
// board is drawn with its own projection (info).
void draw_adv_overlay();
void draw_adv_info();
// Markers over the active players' balls in the extra-camera pass.
void draw_player_markers();
struct draw_adv_indicator_state {
    s16 angles[2];  // display angles x and z
    f32 visibility; // 0 hidden .. 1 shown, 0.05 a frame
    s32 show;       // set by the attract mode: 0 shown, positive hidden, 2 flattened
};
extern draw_adv_indicator_state draw_adv_indicator;
void draw_test_cam_overlay();
void frame_end_hook();
void loading_work_clear();
// Empty call points kept for loadable code.
void frame_hook_empty();
void draw_debug_stub();
void draw_view_hook();
void scene_hook();
void stage_draw_stub();
s32 stage_obj_hook_a(); // answers 0
void stage_obj_hook_b();

// The clear colour of last frame and the kept attract colour (0xRRGGBBAA).
extern u32 draw_clear_color_last;
extern u32 draw_clear_color_kept;

// --- Deferred model draw -------------------------------------------------------------

struct draw_req {
    vec3 position;
    s16 rot_x, rot_y, rot_z;
    vec3 scale;
    f32 fade_start, fade_end; // projected sizes
    gcmf_model* mdl;
    u8 red, green, blue, alpha;
    f32 cull_scale;  // set on add: the largest scale component
    f32 cull_radius; // set on add: cull scale x model radius
    f32 unused;      // the draw never reads it
    u8 on_top;
};
constexpr s32 DRAW_REQ_COUNT = 64;
extern draw_req draw_req_queue[DRAW_REQ_COUNT];
extern s32 draw_req_count;

s32 draw_req_add(draw_req* desc);
s32 draw_req_add_flag(draw_req* desc, u8 on_top);
s32 draw_req_add_alt(draw_req* desc);
s32 draw_req_free_slots();
void draw_req_flush();
void draw_req_reset();
