// The worlds whose motion lives in the effect pool: the space field and the
// colony (types 6, 22), the sea of clouds (15), the two bonus rooms (10, 26)
// and the ending's islands (16); and the background effect kinds they and
// the other worlds throw (bubbles, fireworks, puffs, splashes, embers,
// rocks and the flattened copies). Each world keeps its state in its type's
// work area; an effect kind reads that area only while its type is loaded.
#pragma once
#include "background/background.h"
#include "effect/effect.h"
#include "core/math/math_types.h"
#include "platform/ee/ptr32.h"
#include "platform/types.h"
#include "render/material_layers.h"
#include "world/view_frustum.h"

struct texture_object;

// The background effect kinds.
enum : s16 {
    EFFECT_BUBBLE_EMITTER = 6,
    EFFECT_BUBBLE = 7,
    EFFECT_DRIFT_ROCK = 8,
    EFFECT_TUMBLE_ROCK = 9,
    EFFECT_FIREWORK = 11,
    EFFECT_FIREWORK_SPARK = 12,
    EFFECT_ROLLING_PUFF = 13,
    EFFECT_RAIN_SPLASH = 14,
    EFFECT_CLOUD_WATER = 17,
    EFFECT_ENDING_WATER = 21,
    EFFECT_EMBER = 22,
};

#define BG_EFFECT_OPS(n)                                                                           \
    void effect##n##_init(effect_entry* e);                                                        \
    void effect##n##_main(effect_entry* e);                                                        \
    void effect##n##_draw(effect_entry* e);
BG_EFFECT_OPS(6)
BG_EFFECT_OPS(7)
BG_EFFECT_OPS(8)
BG_EFFECT_OPS(9)
BG_EFFECT_OPS(11)
BG_EFFECT_OPS(12)
BG_EFFECT_OPS(13)
BG_EFFECT_OPS(14)
BG_EFFECT_OPS(17)
BG_EFFECT_OPS(21)
BG_EFFECT_OPS(22)
#undef BG_EFFECT_OPS

// The water world's bubble model: its init sets it; null while another
// type is loaded.
extern gcmf_model* bg_wat_bubble;
gcmf_model* bg_wat_bubble_model();

// The radius of the space field's core rocks bounce off (230 with no core
// or another type loaded).
constexpr f32 BG_SPA_CORE_RADIUS = 230.0f;
f32 bg_spa_core_radius();

// Type 6: the meteorite field.
struct bg_spa_work {
    u8 models_found;
    vec3 core_pos;
    f32 core_radius;
    s32 model_count;
    ptr32<gcmf_model> models[8];
    s32 launch_countdown;
    f32 density;
    ptr32<bg_object> planet;
};
bg_spa_work* bg_spa_work_of();
void bg_spa_init();
void bg_spa_main();
void bg_spa_draw();
// The sun direction of the flare on a stage.
vec3 bg_spa_flare_dir(s32 stage);
// The density of the field: 1.0, less in a competition of several players.
f32 bg_spa_density();
// The launch pace: 2 - time left / time limit, 1.0 without a limit.
f32 bg_spa_pace();

// Type 22: the colony's drifting star clouds.
struct bg_spa2_cloud {
    ptr32<bg_object> object;
    f32 u, v, du, dv;
};
struct bg_spa2_work {
    s32 cloud_count;
    bg_spa2_cloud clouds[2];
};
bg_spa2_work* bg_spa2_work_of();
void bg_spa2_init();
void bg_spa2_main();
void bg_spa2_draw();
// Queues the star clouds of the current view in the ordering table.
void bg_spa2_cloud_request();

// Type 15: the sea of clouds.
struct bg_mst_cloud {
    ptr32<bg_object> object;
    f32 offset[3];
    f32 velocity[3];
    f32 target[3];
    mtx tex;
};
struct bg_mst_generator {
    ptr32<bg_object> object;
    f32 accumulator;
    f32 rate, base_rate;
    u16 angle;
    s16 spin;
    f32 offset[3];
    f32 speed[2];
    f32 scale[3];
    mtx tex[2];
};
struct bg_mst_water_state {
    f32 offset_a[2], speed_a[2];
    f32 scale[2], pulse_scale[2];
    f32 offset_b[2], speed_b[2];
};
struct bg_mst_work {
    u8 models_found;
    u8 speed_up;
    ptr32<texture_object> cloud_tex;
    s32 cloud_count;
    bg_mst_cloud clouds[8];
    s32 generator_count;
    bg_mst_generator generators[8];
    s32 mini_count;
    ptr32<gcmf_model> minis[4];
    ptr32<gcmf_model> spray;
    ptr32<gcmf_model> water;
    ptr32<texture_object> water_tex;
    void (*water_hook)(void* record);
    bg_mst_water_state water_state;
    mtx island;
};
bg_mst_work* bg_mst_work_of();
void bg_mst_init();
void bg_mst_main();
void bg_mst_draw();
// The material set-up record a layer hook advances (render/material_layers.h).
using bg_material_record = material_setup;
// Where a layer's texture coordinates come from: the vertex position or
// its first texture coordinate.
enum : u32 {
    BG_LAYER_FROM_POSITION = 0,
    BG_LAYER_FROM_TEXCOORD = 4,
};
// Sets up the record's next stage: its map bound (when there is one), m
// loaded as its texture matrix and its coordinates generated from source
// through it without a post transform; the record moves on by the stage.
void bg_material_layer(bg_material_record& r, const texture_object* map, const mtx& m, u32 source);
// The layer hook of the islands' water: advances the set-up record by its
// two stages.
void bg_mst_water_tex_hook(void* record);

// Type 10: the starry bonus room.
struct bg_bns_star {
    f32 pos[3];
    u16 phase;
    s16 speed;
    f32 rgb[3];
};
struct bg_bns_work {
    u8 models_found;
    ptr32<gcmf_model> shotstar; // the firework's first model word
    ptr32<gcmf_model> starlight; // its second
    ptr32<bg_object> main_object;
    s32 star_count;
    bg_bns_star stars[64];
};
bg_bns_work* bg_bns_work_of();
void bg_bns_init();
void bg_bns_main();
void bg_bns_draw();
void bg_bns_notify(s32 bunch);

// Type 26: the domed room with its day and night.
struct bg_bns2_sample {
    u32 word;
    u32 result;
};
struct bg_bns2_light {
    ptr32<bg_object> object;
    u8 seen;
    u16 spin;
    mtx matrix;
    f32 glow[2];
    bg_bns2_sample samples[4][2];
    f32 offsets[2][2];
};
struct bg_bns2_work {
    s32 glass_count;
    ptr32<bg_object> glass[16];
    s32 sky_count;
    ptr32<bg_object> sky;
    f32 ambient[3];
    f32 ambient_vel[3];
    vec3 sun_axis;
    vec3 turn_axis;
    s32 light_count;
    bg_bns2_light lights[32];
    s32 cloud_count;
    ptr32<bg_object> clouds[6];
};
bg_bns2_work* bg_bns2_work_of();
void bg_bns2_init();
void bg_bns2_main();
void bg_bns2_exit();
void bg_bns2_draw();

// Type 16: the ending's islands.
struct bg_ending_work {
    u8 models_found;
    u32 spare;
    ptr32<gcmf_model> water;
};
bg_ending_work* bg_ending_work_of();
void bg_ending_init();
void bg_ending_main();
void bg_ending_draw();

// The shared steps of the worlds: their object lists and a random number.
bg_object* bg_world_bg_list();
s32 bg_world_bg_count();
bg_object* bg_world_fg_list();
s32 bg_world_fg_count();
// Both lists, background first.
void bg_world_find_objects(const bg_name_row* table, bg_object_cb callback);
f32 bg_world_rand();
// A drifting cloud layer: its speed eases toward its target, its offset
// moves on by it and becomes the texture matrix's translation.
void bg_cloud_drift(f32 offset[3], f32 velocity[3], const f32 target[3], mtx* tex);
// A random turn of 0 up to half a circle.
s16 bg_world_rand_angle();
// The first texture of a model table entry's model, or null.
texture_object* bg_model_texture(const gma_entry* e);
// A model's bounding-sphere centre.
vec3 bg_model_centre(const gcmf_model* m);
// A model's bounding box as the view test takes it.
view_box bg_model_box(const gcmf_model* m);
// Matrix A = base x translate x rotZ x rotY x rotX x scale of the object.
void bg_world_object_matrix(const mtx* base, const bg_object& o);
// View-space quads under the identity: no culling, depth tested (LEQUAL,
// or not at all) without writing, one picture (or none) with the
// coordinates and colours each vertex gives, blended src x source + dst x
// frame; fog off unless keep_fog. The end puts back the world's state.
void bg_view_quad_state(const texture_object* t, u32 src, u32 dst, u8 z_enable, bool keep_fog);
void bg_view_quad_state_end();
// The untilted view of the current camera.
const mtx& bg_world_flat_view();
