// The scenery worlds that add their own touches to the default object
// handling: the jungle's drifting clouds and depth-sorted water (types 2,
// 19), the gear river (24, 38), the sea over its reef and islands (11), the
// park's planes (20), the sand fountains (7) and the target sea with its
// ramp lamps (29, 40). Each keeps its state in its type's work area.
#pragma once
#include "background/background.h"
#include "core/math/math_types.h"
#include "platform/ee/ptr32.h"
#include "platform/types.h"

struct texture_object;
struct rend_efc_kind;

// Parks render-effect slot 0 on an effect of the given operations that
// never draws: whatever held the slot ends, the slot stays busy.
void bg_theme_park_slot0(const rend_efc_kind* ops);
// The object a finder offered is in the stage's foreground list.
bool bg_theme_in_fg_list(const bg_object* o);

// Type 2: the jungle's cloud layers and lens flare.
struct bg_jun_cloud {
    ptr32<bg_object> object;
    f32 offset[3];
    f32 velocity[3];
    f32 target[3];
    mtx tex;
    u8 in_fg; // found in the foreground list: drawn under the tilted view
};
struct bg_jun_work {
    s32 cloud_count;
    bg_jun_cloud clouds[2];
    u8 half_time;
};
bg_jun_work* bg_jun_work_of();
void bg_jun_init();
void bg_jun_main();
void bg_jun_draw();
// The sub-modes in which the jungle dims to grey.
bool bg_jun_dim_sub_mode(s32 smd);

// Type 19: the jungle's water, translucent parts depth-sorted.
struct bg_jun2_water {
    ptr32<bg_object> object;
    ptr32<f32> scroll; // the extra's speed, or null
};
struct bg_jun2_work {
    s32 water_count;
    bg_jun2_water water[16];
};
bg_jun2_work* bg_jun2_work_of();
void bg_jun2_init();
void bg_jun2_main();
void bg_jun2_draw();

// Types 24 and 38: the gear river.
struct bg_gea2_work {
    u8 models_found;
    ptr32<bg_object> river;
    ptr32<gcmf_model> river_mask;
};
bg_gea2_work* bg_gea2_work_of();
void bg_gea2_init();
void bg_gea2_main();
void bg_gea2_draw();
// The near plane of the cameras on these backgrounds.
constexpr f32 BG_GEA2_NEAR_LINEUP = 0.24f;
constexpr f32 BG_GEA2_NEAR = 1.0f;

// Type 11: the sea, the reef and the islands.
struct bg_pil_work {
    ptr32<gcmf_model> reef;
    ptr32<gcmf_model> islands[3];
    ptr32<bg_object> sea;
    ptr32<gcmf_model> sea_model;
    ptr32<texture_object> textures[2];
    ptr32<gcmf_model> models[2];
    s32 list_count;
    ptr32<gcmf_model> list[8];
};
bg_pil_work* bg_pil_work_of();
void bg_pil_init();
void bg_pil_main();
void bg_pil_draw();

// Type 20: the park's planes.
struct bg_par2_record {
    u32 word;
    s32 count;
    ptr32<ptr32<bg_object>> planes;
    f32 one;
    s32 size;
    ptr32<void> rest;
};
struct bg_par2_block {
    s32 plane_count;
    ptr32<bg_object> planes[8];
    bg_par2_record record;
    u32 rest[8]; // what the record's last word points at: zero
};
struct bg_par2_work {
    u32 unused;
    ptr32<bg_par2_block> block;
};
bg_par2_work* bg_par2_work_of();
void bg_par2_init();
void bg_par2_main();
void bg_par2_draw();
void bg_par2_exit();

// Type 7: the pyramid clouds and the fountains.
struct bg_snd_sheet {
    ptr32<gcmf_model> model;
    f32 phase;
    f32 phase_speed;
    s16 angle;
    s16 spin;
};
struct bg_snd_fountain {
    f32 offset[3];
    f32 velocity[3];
    f32 speed_base;
    bg_snd_sheet sheets[6];
};
enum : s32 {
    BG_SND_WATER_A_URA,
    BG_SND_WATER_B,
    BG_SND_WATER_B_URA,
    BG_SND_UP_TATE,
    BG_SND_UP_YOKO,
    BG_SND_DOWN_TATE,
    BG_SND_DOWN_YOKO,
    BG_SND_MODELS,
};
struct bg_snd_work {
    u8 models_found;
    u32 cloud_count;
    ptr32<bg_object> clouds[8];
    f32 cloud_offset[3];
    f32 cloud_velocity[3];
    u32 fountain_count;
    bg_snd_fountain fountains[8];
    ptr32<bg_object> fountain_objects[8];
    ptr32<gcmf_model> models[BG_SND_MODELS];
    ptr32<bg_snd_fountain> current;
};
bg_snd_work* bg_snd_work_of();
void bg_snd_init();
void bg_snd_main();
void bg_snd_draw();
// A ripple sheet's opacity at a phase of its life (0 to 1).
f32 bg_snd_sheet_alpha(f32 phase);

// Types 29 and 40: the target sea.
struct bg_tar2_frames {
    s32 highest;
    ptr32<texture_object> frames[32];
};
struct bg_tar2_work {
    u8 models_found;
    ptr32<bg_object> sea;
    ptr32<gcmf_model> sea_model;
    ptr32<texture_object> mask_tex;
    ptr32<texture_object> ind_tex;
    bg_tar2_frames ocean;
    bg_tar2_frames ocean_b;
    ptr32<gcmf_model> sea_mask;
    ptr32<gcmf_model> sea_ball;
    s32 model_count;
    ptr32<gcmf_model> models[8];
    ptr32<void> reflection; // stays unset: the plain sea is drawn
    ptr32<gcmf_model> lamp;
    s32 ramp_count;
    ptr32<bg_object> ramps[8];
};
struct bg_tar2_structure {
    const char* name;
    u32 flag;
    bg_object* object;
};
constexpr s32 BG_TAR2_STRUCTURES = 20;
extern bg_tar2_structure bg_tar2_structures[BG_TAR2_STRUCTURES];
bg_tar2_work* bg_tar2_work_of();
void bg_tar2_init();
void bg_tar2_main();
void bg_tar2_draw();
// The frame a model name numbers (its decimal digits at the end, from 1),
// as a slot 0-31, or -1 when it names none of them.
s32 bg_tar2_frame_slot(const char* name, const char* prefix);
// Which structure rows a view shows: 0 all, 1 only flag-1 rows, 2 none.
s32 bg_tar2_structure_mode(const vec3& eye, bool probe_hit, f32 probe_y, bool ball_hit, f32 ball_y,
                           f32 ball_probe_y);
void bg_tar2_structure_update();
void bg_tar2_lamps_draw(bg_tar2_work* w, u32 mask);
void bg_tar2_sea_draw(bg_tar2_work* w);
// The grey of lamp k (8 down to 1) of a row at brightness b.
f32 bg_tar2_lamp_grey(s32 k, f32 b);
