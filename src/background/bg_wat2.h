// The second water world (types 18 and 39): a harbour seen from below. The
// sea surface with a slowly turning projected light, vents that swell, glow
// and breathe bubbles, a cloud of particles round the viewer, and the ship's
// sails and ropes moving in a wind that turns stormy near the end of the
// floor. Its state lives in the type's work area; the particles, the sail
// and rope joints and the rope records in background-heap blocks from init
// to exit.
#pragma once
#include "background/background.h"
#include "core/math/math_types.h"
#include "platform/ee/ptr32.h"
#include "platform/types.h"

struct texture_object;
struct gcmf_mesh;
struct gcmf_texture;
struct ot_request;

constexpr s32 WAT2_VENTS = 32;
constexpr s32 WAT2_BUBBLES = 512;
constexpr s32 WAT2_SNOW = 128;
constexpr s32 WAT2_SAILS = 4;
constexpr s32 WAT2_ROPES = 12;
// The wind turns stormy once the floor timer is below this.
constexpr s32 WAT2_STORM_TICKS = 660;

enum : u32 {
    WAT2_FLAG_STORMY = 0x1,
};
enum : u8 {
    WAT2_FREE = 0,
    WAT2_BUBBLE = 1,
    WAT2_SNOWFLAKE = 2,
};
enum : u32 {
    WAT2_ROPE_ANCHORED = 0x1,
    WAT2_ROPE_TIP = 0x2,
};

struct bg_wat2_vent {
    ptr32<bg_object> object;
    f32 accumulator;
    s16 phase;
    s16 rate;
    f32 offset;
    f32 speed;
    f32 lift;
    f32 wobble;
};

struct bg_wat2_particle {
    u8 state;
    s16 countdown;
    f32 pos[3];
    f32 vel[3];
    f32 size, target_size;
    f32 alpha, target_alpha;
    f32 response; // snow only
};

struct bg_wat2_particle_block {
    u8 on;
    f32 scale;
    s32 bubble_count;
    bg_wat2_particle bubbles[WAT2_BUBBLES];
    s32 snow_count;
    bg_wat2_particle snow[WAT2_SNOW];
};

struct bg_wat2_sail_joint {
    vec3 position;
    vec3 facing; // a
    vec3 side;   // b
    vec3 velocity;
    mtx rest_rotation;
    f32 rest_length;
    ptr32<bg_wat2_sail_joint> parent;
};

struct bg_wat2_rope_joint {
    vec3 position;
    vec3 velocity;
    vec3 direction;
    vec3 rest_direction;
    mtx rest_rotation;
    f32 twist;
    f32 twist_velocity;
    u32 flags;
    ptr32<bg_wat2_rope_joint> anchor;
    f32 drag_base;
    f32 drag_gain;
    ptr32<bg_wat2_rope_joint> parent;
    f32 rest_parent;
    ptr32<bg_wat2_rope_joint> child;
    f32 rest_child;
};

// A sail or a rope: its object, its skin's joint count and its joints.
struct bg_wat2_skin {
    ptr32<bg_object> object;
    u32 joint_count;
    ptr32<void> joints;
};

struct bg_wat2_wind_state {
    f32 calm;
    f32 strong;
    s16 phase;
    s16 rate;
    f32 side_amplitude;
    f32 vertical_amplitude;
    s16 side_phase;
    s16 vertical_phase;
    s16 side_rate;
    s16 vertical_rate;
};

struct bg_wat2_work {
    u8 models_found;
    u32 flags;
    ptr32<gcmf_model> surface_model;
    ptr32<texture_object> surface_tex;
    ptr32<texture_object> test_tex; // kept, not drawn
    ptr32<bg_object> surface;
    u32 vent_count;
    bg_wat2_vent vents[WAT2_VENTS];
    ptr32<gcmf_model> light_model; // kept, not drawn
    ptr32<gcmf_model> snow_model;
    ptr32<texture_object> snow_tex;
    ptr32<bg_wat2_particle_block> particles;
    ptr32<texture_object> gradient_tex; // kept, not drawn
    // The wind, the sails and the ropes.
    ptr32<bg_object> ship;
    vec3 wind;
    bg_wat2_wind_state gusts;
    u32 sail_count;
    bg_wat2_skin sails[WAT2_SAILS];
    s16 rope_capacity;
    s16 rope_count;
    ptr32<bg_wat2_skin> ropes;
};

bg_wat2_work* bg_wat2_work_of();
void bg_wat2_init();
void bg_wat2_main();
void bg_wat2_draw();
void bg_wat2_exit();
u8 bg_wat2_object_cb(s32 row, bg_object* object);
u8 bg_wat2_model_cb(s32 row, gma_entry* entry);
void bg_wat2_particles_init(bg_wat2_work* w);
// Only advances the random sequence: the waves draw nothing.
void bg_wat2_waves_init(bg_wat2_work* w);
void bg_wat2_vents_main(bg_wat2_work* w);
void bg_wat2_bubbles_main(bg_wat2_work* w);
void bg_wat2_snow_main(bg_wat2_particle_block* b, const vec3& wind);
// The snow's share of records alive: by the floor time used in the timed
// games, else a slow 5400-tick swell.
f32 bg_wat2_snow_fraction();
// The emission power of a vent of y scale sy (0 with nobody in play).
f32 bg_wat2_vent_power(f32 block_scale, f32 sy);
// Hands a bubble to the first free record; false when all are in use.
bool bg_wat2_bubble_add(bg_wat2_particle_block* b, const bg_wat2_particle& p);
// The per-mesh texture hook of the surface draw.
void bg_wat2_surface_texgen(gcmf_mesh* mesh, gcmf_texture* descriptors);
// The surface's light matrix at a background frame count and clock.
void bg_wat2_surface_matrix(mtx* out, s32 frame, f32 clock);
void bg_wat2_vents_draw(bg_wat2_work* w);
void bg_wat2_particles_draw(bg_wat2_work* w);
void bg_wat2_bubble_draw(ot_request* request);
void bg_wat2_snow_draw(ot_request* request);
void bg_wat2_prim_flush();
// The four corners (x, y) of a particle quad of half size s at the head,
// stretched back to reach s beyond the tail; head and tail in view space at
// the same depth.
void bg_wat2_quad_corners(const vec3& head, const vec3& tail, f32 s, f32 out[4][2]);
// The cell base of the snow along one axis of the eye.
f32 bg_wat2_snow_cell(f32 e);
// The do-nothing hook the world installs in the material and draw slots.
void bg_wat2_no_hook(void* record);
void bg_wat2_no_draw_hook();

// The wind, the sails and the ropes.
void bg_wat2_wind_init(bg_wat2_work* w);
void bg_wat2_sail_setup(bg_wat2_skin* sail);
void bg_wat2_rope_setup(bg_wat2_skin* rope);
void bg_wat2_wind_main(bg_wat2_work* w);
void bg_wat2_rope_main(bg_wat2_work* w);
void bg_wat2_rope_draw(bg_wat2_work* w);
void bg_wat2_sail_queue(bg_wat2_work* w);
void bg_wat2_sail_draw(ot_request* request);
// Gives back every sail's and rope's joints and the rope records.
void bg_wat2_skins_free(bg_wat2_work* w);
// The number of parent steps the check walk took before it ended on a
// cycle, for the last rope set up (0 when none was found).
extern s32 bg_wat2_cycle_reports;
