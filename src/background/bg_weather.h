// The weather and water worlds: the water world (type 3), the storm's rain
// (type 9) and the billiard hall (type 30). Each keeps its state in its
// type's work area.
#pragma once
#include "background/background.h"
#include "background/bg_wat2.h"
#include "core/math/math_types.h"
#include "platform/ee/ptr32.h"
#include "platform/types.h"

struct texture_object;

// Type 9: a field of drops repeating in cells around the viewer.
constexpr s32 BG_STM_DROPS = 64;
constexpr f32 BG_STM_CELL[3] = {6.0f, 9.0f, 6.0f};
struct bg_stm_drop {
    f32 pos[3];
    f32 width;
};
struct bg_stm_work {
    ptr32<gcmf_model> models[3]; // the streak, a spare, the splash
    f32 offset[3];
    f32 drift[3];
    bg_stm_drop drops[BG_STM_DROPS];
};
bg_stm_work* bg_stm_work_of();
void bg_stm_init();
void bg_stm_main();
void bg_stm_draw();
u8 bg_stm_model_cb(s32 row, gma_entry* entry);
// Brings a field offset back into [-size / 2, size / 2]; the bounds stay.
f32 bg_stm_wrap(f32 v, f32 size);
// The centre of the cell round the eye coordinate e along one axis.
f32 bg_stm_cell_centre(f32 e, f32 offset, f32 size);
// The streak's alpha at a distance from the eye (none from 6 on).
f32 bg_stm_alpha(f32 dist);
// Stretches a streak's head and tail (view space) by its motion and its
// width: a still drop gives a vertical streak of length 2w.
void bg_stm_streak_ends(vec3* head, vec3* tail, f32 width);

// Type 30: the billiard hall's sliding light reflections and spectators.
struct bg_bill_entry {
    ptr32<bg_object> object;
    f32 u, v;
    f32 du, dv;
    f32 spare[6];
};
struct bg_bill_work {
    ptr32<texture_object> shine;
    u32 count;
    bg_bill_entry entries[4];
    ptr32<bg_bill_entry> drawing;
};
bg_bill_work* bg_bill_work_of();
void bg_bill_init();
void bg_bill_main();
void bg_bill_draw();
void bg_bill_exit();
u8 bg_bill_object_cb(s32 row, bg_object* object);
void bg_bill_setup(bg_bill_work* w);
void bg_bill_draw_shine(bg_bill_work* w, u32 mask);
// The layer hook of the reflections (the model display runs it for each
// mesh of the reflections' draws).
void bg_bill_shine_hook(void* record);

// Type 3: the underwater world's scrolling surface, its light patterns and
// the bubbles rising from its wrecks.
struct bg_wat_work {
    u8 models_found;
    s16 phases[6];
    u16 flicker_countdown;
    u16 flicker_state;
    f32 flicker_value;
    ptr32<gcmf_model> surface_material;
    // "WAT_SANSYO_TEX_WATER", "WAT_SUIMEN_TEST_LOW_CONT", "WAT_LIGHTMAP",
    // "WAT_LIGHTMAP_STAGE", "WAT_LIGHTMAP_GRAD"
    ptr32<texture_object> textures[5];
    mtx layer1, layer2, rotation, gradient;
    mtx view_layer1, view_layer2, view_rotation; // with the inverse view applied
    ptr32<gcmf_model> bubble;
    ptr32<bg_object> surface;
};
// The two caustic layers' offsets and velocities, kept in the background
// state's per-world words.
struct bg_wat_caustics {
    vec3 offset1, velocity1, offset2, velocity2;
};
bg_wat_work* bg_wat_work_of();
bg_wat_caustics bg_wat_caustics_get();
void bg_wat_caustics_set(const bg_wat_caustics& c);
void bg_wat_init();
void bg_wat_main();
void bg_wat_draw();
u8 bg_wat_object_cb(s32 row, bg_object* object);
u8 bg_wat_model_cb(s32 row, gma_entry* entry);
// The start of each view: the per-view copies of the light matrices.
void bg_wat_view_hook();
// The light layer hooks (the model display runs the stage's and the
// object's for each mesh they reach; nothing draws with the third): each
// binds its maps, loads its texture matrices, sets the coordinate
// generation and stage order of its layers (render/material_layers.h
// catches them as passes) and advances the material set-up record.
void bg_wat_light_hook(void* record);
void bg_wat_layers(void* record);
void bg_wat_stage_hook(void* record);
void bg_wat_object_hook(void* record);
// The full set-ups the cached hooks made (a repeated record only advances).
extern u32 bg_wat_layer_setups;
// The surface's texture offset at a background clock.
vec3 bg_wat_surface_offset(f32 clock);
