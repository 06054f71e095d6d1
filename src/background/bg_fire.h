// The fire worlds. The lava world (type 17): lava surfaces whose texture
// flows, up to two lava falls that breathe joint by joint, fire spots of four
// growing flame sheets and a glow that throw sparks into the effect pool, a
// lava light over each player's view that follows how high the camera is
// above the ground, and a drifting field of embers around a single player.
#pragma once
#include "background/background.h"
#include "core/math/math_types.h"
#include "platform/ee/ptr32.h"
#include "platform/types.h"

struct bg_object;
struct gcmf_model;
struct texture_object;
struct ot_request;

// --- Type 17: the lava world ------------------------------------------------------

constexpr s32 LAV2_SURFACES = 24;
constexpr s32 LAV2_FALLS = 2;
constexpr s32 LAV2_FIRES = 16;
constexpr s32 LAV2_EMBERS = 96;
constexpr s32 LAV2_LIGHTS = 5;
// The light level is limited to this at the draw.
constexpr f32 LAV2_LIGHT_MAX = 0.83f;

struct bg_lav2_surface {
    ptr32<bg_object> object;
    f32 offset_a, speed_a;
    f32 offset_b, speed_b;
};

struct bg_lav2_joint {
    f32 base_pos[3];
    mtx base_rot;
    u16 phase_a;
    s16 speed_a;
    u16 phase_b;
    s16 speed_b;
};

struct bg_lav2_fall {
    ptr32<bg_object> object;
    f32 offset_a, speed_a;
    f32 offset_b, speed_b;
    s32 joint_count;
    ptr32<bg_lav2_joint> joints;
};

struct bg_lav2_light {
    f32 level_a, rate_a;
    f32 level_b, rate_b;
    f32 scroll, scroll_speed;
    f32 direction[3];
    f32 stretch;
    u16 wobble;
    s16 wobble_speed;
};

struct bg_lav2_ember {
    f32 pos[3];
    f32 vel[3];
    f32 alpha;
    f32 size;
    f32 base_size;
    s32 life;
};

struct bg_lav2_flame {
    f32 target_length;
    f32 length;
    f32 width;
    f32 phase;
    f32 phase_rate;
    u16 spin;
    s16 tilt;
};

struct bg_lav2_fire {
    ptr32<bg_object> object;
    f32 flicker;
    f32 spark_acc;
    bg_lav2_flame flames[4];
};

struct bg_lav2_work {
    u8 models_found;
    s32 surface_count;
    bg_lav2_surface surfaces[LAV2_SURFACES];
    ptr32<void> current; // the surface or fall being drawn
    ptr32<texture_object> glow_map;
    s32 fall_count;
    bg_lav2_fall falls[LAV2_FALLS];
    ptr32<texture_object> light_map;
    bg_lav2_light lights[LAV2_LIGHTS];
    ptr32<texture_object> ember_tex;
    ptr32<texture_object> spark_tex;
    f32 wind[3];
    f32 wind_vel[3];
    f32 ember_level;
    u8 embers_enabled;
    bg_lav2_ember embers[LAV2_EMBERS];
    ptr32<gcmf_model> fire_model;
    ptr32<gcmf_model> glow_model;
    ptr32<gcmf_model> spark_model;
    s32 fire_count;
    bg_lav2_fire fires[LAV2_FIRES];
};

bg_lav2_work* bg_lav2_work_of();
void bg_lav2_init();
void bg_lav2_main();
void bg_lav2_draw();
void bg_lav2_exit();
u8 bg_lav2_model_cb(s32 row, gma_entry* entry);
u8 bg_lav2_object_cb(s32 row, bg_object* object);

// The steps of a tick, one by one (tests run them alone).
void bg_lav2_fall_init(bg_lav2_fall& fall);
void bg_lav2_fires_init();
void bg_lav2_lights_init();
void bg_lav2_embers_init();
void bg_lav2_falls_main();
void bg_lav2_fires_main();
void bg_lav2_lights_main();
void bg_lav2_embers_main();
// One step of a flowing offset: down by its speed, back into (-4, 4) by its
// fractional part once it leaves.
f32 bg_lav2_scroll(f32 offset, f32 speed);
// The light's targets A and B for a camera h above the ground (ground
// false: none below) looking along a forward direction of height dy.
void bg_lav2_light_targets(bool ground, f32 h, f32 dy, f32* target_a, f32* target_b);
// The overlay colour of a light level (limited to LAV2_LIGHT_MAX): halved
// bytes, 128 full.
void bg_lav2_light_colour(f32 level, u8 out[4]);
// The ember brightness a camera jump of d between two frames leaves.
f32 bg_lav2_ember_fade(f32 d);

// The draws.
void bg_lav2_falls_draw();
void bg_lav2_fires_queue();
void bg_lav2_light_draw();
void bg_lav2_embers_draw();
// A material layer hook: the glow map's stages for the current entry.
void bg_lav2_glow_tex_hook(void* record);
// The texture matrices of those stages for an entry's second offset over a
// material of `stages` stages; returns how many (1, or 2 over two or more).
u32 bg_lav2_glow_tex_matrices(f32 offset_b, u32 stages, mtx out[2]);

// --- Types 21 and 34: the pot camp --------------------------------------------------
// A camp around the floating stage: a gusting wind, a tree crown whose
// leaves sway with it, fires of four flame sheets throwing sparks, cloud
// shadow layers drifting with the wind, and cooking pots whose steam fogs a
// camera that comes over them.

constexpr s32 POT_FIRES = 8;
constexpr s32 POT_POTS = 2;
constexpr s32 POT_PUFFS = 16;
constexpr s32 POT_SHADOW_LAYERS = 4;
constexpr s32 POT_FLARE_ELEMENTS = 20;
constexpr s32 POT_STEAM_VIEWS = 4;

struct bg_pot_wind {
    u16 gust;
    s16 countdown;
    vec3 wind;
    vec3 velocity;
    vec3 target;
    vec3 base_dir;
};

struct bg_pot_flare_entry {
    u32 word;
    u32 visible;
};
struct bg_pot_flare_view {
    u32 word;
    s32 count;
    ptr32<bg_pot_flare_entry> entries;
    bg_pot_flare_entry entry[POT_FLARE_ELEMENTS];
};

struct bg_pot_steam {
    f32 u, v, w;
    vec3 rise;
    f32 level[4];
};

struct bg_pot_leaf {
    vec3 offset;
    vec3 velocity;
    s16 angle[3];
    s16 step[3];
    f32 gain[3];
};
static_assert(sizeof(bg_pot_leaf) == 48);

struct bg_pot_leaves {
    ptr32<bg_object> object;
    s32 count;
    ptr32<bg_pot_leaf> leaves;
};
static_assert(sizeof(bg_pot_leaves) == 12);

struct bg_pot_shadow_layer {
    f32 base[3];
    f32 drift[3];
    f32 scale_u, scale_v;
    f32 speed;
    f32 accel;
    f32 response;
    s16 angle[3];
    s16 step[3];
    f32 amplitude[3];
};

struct bg_pot_puff {
    s32 life;
    vec3 pos;
    vec3 vel;
    s16 angle;
    s16 spin;
    f32 size;
    f32 target_size;
    f32 alpha;
};

struct bg_pot_pot {
    ptr32<bg_object> object;
    f32 offset_v, scroll_speed, stretch;
    f32 colour[3];
    f32 ambient;
    f32 target_colour[3];
    f32 target_ambient;
    bg_pot_puff puffs[POT_PUFFS];
};

struct bg_pot_flame {
    f32 target_width;
    f32 width;
    f32 height;
    f32 phase;
    f32 phase_step;
    s16 angle_y;
    s16 angle_z;
};

struct bg_pot_fire {
    ptr32<bg_object> object;
    f32 flicker;
    f32 spark_timer;
    bg_pot_flame flames[4];
};

struct bg_pot_work {
    u8 models_found;
    u32 vapour_flags;
    bg_pot_wind wind;
    ptr32<gcmf_model> flare_model;
    ptr32<bg_object> sun;
    vec3 flare_offsets[POT_FLARE_ELEMENTS];
    f32 flare_levels[POT_FLARE_ELEMENTS];
    vec3 flare_positions[POT_FLARE_ELEMENTS];
    bg_pot_flare_view flare_views[4];
    s32 vapour_count;
    ptr32<texture_object> vapour_tex[2];
    ptr32<texture_object> steam_tex;
    bg_pot_steam steam[POT_STEAM_VIEWS];
    ptr32<bg_pot_leaves> leaves;
    u8 shadow_ready;
    mtx shadow_projection;
    s16 shadow_count;
    ptr32<texture_object> shadow_tex[POT_SHADOW_LAYERS];
    bg_pot_shadow_layer shadows[POT_SHADOW_LAYERS];
    ptr32<gcmf_model> bubble_model;
    ptr32<gcmf_model> water_model;
    s32 pot_count;
    bg_pot_pot pots[POT_POTS];
    ptr32<gcmf_model> spark_model;
    s32 fire_count;
    bg_pot_fire fires[POT_FIRES];
};

bg_pot_work* bg_pot_work_of();
void bg_pot2_init();
void bg_pot2_main();
void bg_pot2_exit();
void bg_pot2_draw();
// Type 34 is the same camp: its own handlers start, run and end it alike
// and only its draw differs.
inline constexpr void (*bg_pot2b_init)() = bg_pot2_init;
inline constexpr void (*bg_pot2b_main)() = bg_pot2_main;
void bg_pot2b_exit();
void bg_pot2b_draw();
u8 bg_pot_model_cb(s32 row, gma_entry* entry);
u8 bg_pot_object_cb(s32 row, bg_object* object);
// The vapour billboard flags of a stage: 2 on the camp's quiet stages,
// else 3.
u32 bg_pot_vapour_flags(s32 stage);
void bg_pot_wind_update(bg_pot_wind& w);
void bg_pot_flare_init(bg_pot_work& w);
void bg_pot_leaves_init(bg_pot_work& w);
void bg_pot_leaves_update(bg_pot_work& w);
void bg_pot_leaves_request(bg_pot_work& w, u32 mask);
void bg_pot_fire_init(bg_pot_work& w);
void bg_pot_fire_update(bg_pot_work& w);
void bg_pot_fire_request(bg_pot_work& w, u32 mask);
void bg_pot_shadow_init(bg_pot_work& w);
void bg_pot_shadow_update(bg_pot_work& w);
// The cloud-shadow pass of the frame (render-effect slot 0, phase 1) and
// the draw hook that prepares the shadow projection.
void bg_pot_shadow_pass(bg_pot_work& w);
void bg_pot_draw_hook();
// The ambient of type 34's light groups at every draw.
constexpr f32 POT2B_AMBIENT = 0.4f;

// --- The pots and the steam ----------------------------------------------------------
// Each pot's water warms from white toward its own tint as the clock runs
// down, its bubble layer scrolls and stretches, and sixteen vapour puffs
// rise from it with the wind. A camera that comes over a pot is fogged by a
// full-view steam overlay that drifts with its turns; away from the pots
// the fog clears.

// A puff's size and the height of the stack the pot starts with.
constexpr f32 POT_PUFF_START_SIZE = 179.2f;
constexpr f32 POT_PUFF_STACK = 512.0f;
constexpr f32 POT_STEAM_RISE = 0.025f;
// Levels are bytes of alpha: the overlay is queued only above this.
constexpr f32 POT_STEAM_SHOWN = 1.0f;
// Draw-control flags hiding parts of the pots: all of them, the vapour, the
// steam overlay.
constexpr u32 POT_DRAW_HIDE_POTS = 0x04 | 0x80;
constexpr u32 POT_DRAW_HIDE_VAPOUR = 0x02 | 0x800;
constexpr u32 POT_DRAW_HIDE_STEAM = 0x004 | 0x080 | 0x800;

void bg_pot_pots_init(bg_pot_work& w);
void bg_pot_pots_update(bg_pot_work& w);
void bg_pot_puff_init(bg_pot_pot& pot);
void bg_pot_puff_update(bg_pot_work& w, bg_pot_pot& pot);
void bg_pot_pot_request(bg_pot_work& w, u32 mask);
void bg_pot_steam_init(bg_pot_work& w);
void bg_pot_steam_update(bg_pot_work& w);
// Queues the current view's steam overlay when one of its levels shows.
void bg_pot_steam_request(bg_pot_work& w);
// The water's progress p and warming rate of a clock with T ticks left of
// a limit L (none without a limit).
void bg_pot_water_clock(s32 time_left, s32 limit, f32* progress, f32* rate);
// How close an eye is to a pot's water, horizontally, in water radii: the
// steam's closeness (1 within one radius, fading to 0 at 1.5) and the
// vapour's fade (0 within one radius, 1 beyond 1.25).
f32 bg_pot_steam_closeness(f32 q);
f32 bg_pot_vapour_fade(f32 q);
// The overlay's vertex alpha of a level: its byte halved (128 opaque).
u8 bg_pot_steam_alpha(f32 level);
// Whether the vapour billboards show under a set of draw-control flags.
bool bg_pot_vapour_shown(const bg_pot_work& w, u32 draw_flags);
// The draws, queued through the ordering table.
void bg_pot_water_draw(ot_request* request);
void bg_pot_puff_setup(const bg_pot_work& w);
void bg_pot_puff_draw(ot_request* request);
void bg_pot_steam_draw(ot_request* request);
