// The wormhole surface effect (render-effect kind 7): texture buffers and
// objects for the surface picture, a flash when a ball warps, a ring of
// particles near the spawn plane, and the stage's wormhole surfaces drawn
// with a fade by their projected size.
#pragma once
#include "core/math/math_types.h"
#include "platform/ee/ptr32.h"
#include "render/gs_texture.h"
#include "render/rend_efc.h"

struct gcmf_model;

constexpr s32 WORMHOLE_PARTICLES = 64;

struct wormhole_particle {
    u16 kind;  // 0 or 1
    u16 state; // 0 new, 1 live
    s16 timer; // frames left
    u16 pad;
    f32 pos[3];
    f32 vel[3];
    f32 size;
    f32 size_speed;
    s16 rot[3];
    s16 ang_vel[3];
    f32 fade;
    u32 flags; // bit 0 for kind 0
    ptr32<gcmf_model> model;
};
static_assert(sizeof(wormhole_particle) == 64);

struct wormhole_work {
    u8 ready; // drawing needs it set (by the code that fills the buffers)
    u8 trigger;
    ptr32<u8> buffers[3]; // 128 x 128, 64 x 64 and 320 x 224 texels
    texture_object tex[2];
    s32 flash_counter;
    f32 flash_factor;
    vec3 spawn_p, spawn_u, spawn_n;
    mtx matrix; // W of the screen-projection texture matrices
    u8 active[WORMHOLE_PARTICLES];
    s16 cursor;
    wormhole_particle particles[WORMHOLE_PARTICLES];
};
constexpr u32 WORMHOLE_WORK_SIZE = 4512;
static_assert(sizeof(wormhole_work) <= WORMHOLE_WORK_SIZE);

void wormhole_efc_init(rend_efc_slot* slot);
void wormhole_efc_dest(rend_efc_slot* slot);
void wormhole_efc_main(rend_efc_slot* slot);
void wormhole_efc_draw(s32 phase, rend_efc_slot* slot);

// A ball warped through a wormhole: the flash restarts at the next main.
void wormhole_efc_trigger();

// What the effect reads of the stage (installed by the stage; null: the
// stage has no wormholes, nothing is drawn).
struct wormhole_efc_stage_hooks {
    bool (*has_wormholes)();
    // Calls wormhole_efc_surface for every wormhole, with matrix A the view
    // times the wormhole's group matrix; false when the stage's wormhole
    // frame and surface models are not loaded.
    bool (*each_wormhole)(rend_efc_slot* slot);
};
extern wormhole_efc_stage_hooks wormhole_efc_stage;
// One wormhole: position and rotation in its group, the surface and frame
// models and the stage's fade of the surface model.
void wormhole_efc_surface(rend_efc_slot* slot, const vec3* pos, const s16 rot[3],
                          gcmf_model* surface, gcmf_model* frame, f32 fade);
