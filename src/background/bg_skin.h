// The scenery that bends: skinned models simulated joint by joint. The
// whale's wave sheet (type 32), the bowling hall's hanging pipes (41), the
// laundry and soap bubbles of the bubble world (25, 36) with the hot spring
// it shows in story scenes. Each keeps its state in its type's work area and
// its joints in a heap block from init to exit.
#pragma once
#include "background/background.h"
#include "core/math/math_types.h"
#include "platform/ee/ptr32.h"
#include "platform/types.h"

struct bg_object;
struct gcmf_model;
struct rend_efc_slot;

// Mode flag of a story scene playing.
constexpr u32 BG_MODE_STORY_SCENE = 0x4000000;
bool bg_story_scene();

// What the running cut scene tells the backgrounds; the game's top points
// these at the cut-scene player. Until then: no scene (no hints, progress
// 0, no event).
extern void (*bg_scene_status_bg_hook)(u8 out[2]);
extern f32 (*bg_scene_status_progress_hook)();
extern bool (*bg_scene_status_event_hook)();

// The 64 KB scratch the skin simulations copy bind matrices into and hand
// joint matrices from. A list of n pointers to n matrices following it
// (from the list's end rounded up to 32 bytes), or null when they do not
// fit; the pointers are filled in.
constexpr u32 BG_SKIN_SCRATCH_SIZE = 65536;
mtx** bg_skin_scratch_list(s32 n);
// n consecutive matrices at the scratch's start, or null when they do not fit.
mtx* bg_skin_scratch_table(s32 n);
// A heap handle for a joint block: the heap when it exists, else the
// current one.
s32 bg_skin_heap(s32 heap);
// Matrix A = object transform (translate, rotate Z, Y, X, scale) over base.
void bg_skin_object_matrix(const mtx* base, const bg_object& o, bool with_scale = true);

// --- Type 32: the whale's wave sheet ----------------------------------------------

enum : u32 { WAVE_JOINT_FIXED = 0x1 };

struct wave_joint {
    u32 flags;
    ptr32<wave_joint> hang;
    vec3 position, velocity;
    vec3 up;
    f32 up_velocity[2]; // y, z
    f32 scale;
    s16 twist;
    mtx matrix;
    f32 amplitude[3];
    s16 phase[3];
    s16 speed[3];
    f32 twist_amplitude;
    s16 twist_phase, twist_speed;
    f32 scale_amplitude;
    s16 scale_phase, scale_speed;
    vec3 rest_position;
    vec3 rest_direction;
    f32 rest_length;
    mtx rest_rotation;
};

struct wave_ball {
    ptr32<bg_object> object;
    vec3 centre;
    f32 radius; // negative: not usable this tick (a zero scale)
    mtx matrix;
    mtx inverse;
};

struct bg_wha2_work {
    u8 models_found;
    ptr32<bg_object> skin_object;
    ptr32<gcmf_model> skin_model;
    s32 joint_count;
    ptr32<wave_joint> joints;
    s32 ball_count;
    wave_ball balls[4];
    ptr32<bg_object> mouth;
    f32 mouth_t;
    vec3 high_ambient, low_ambient, high_light, low_light, ambient, light;
};
bg_wha2_work* bg_wha2_work_of();
void bg_wha2_init();
void bg_wha2_main();
void bg_wha2_draw();
void bg_wha2_exit();

// --- Type 41: the bowling hall's pipes ----------------------------------------------

enum : u32 {
    PIPE_JOINT_ROOT = 0x1,
    PIPE_JOINT_END = 0x2,
    PIPE_JOINT_COLLIDE = 0x4,
};

struct pipe_joint {
    u32 flags;
    vec3 position, velocity;
    vec3 direction;
    vec3 rest_from_parent;
    vec3 rest_to_child;
    f32 rest_parent_distance, rest_child_distance;
    ptr32<pipe_joint> parent, child;
    mtx rest_rotation;
};

struct bg_bow2_pipe {
    ptr32<bg_object> object;
    s32 joint_count;
    ptr32<pipe_joint> joints;
    s32 spit_countdown;
};

struct bg_bow2_work {
    s32 pipe_count;
    bg_bow2_pipe pipes[16];
};
bg_bow2_work* bg_bow2_work_of();
void bg_bow2_au_init();
void bg_bow2_au_main();
void bg_bow2_au_draw();
void bg_bow2_au_exit();
// The puffs the pipe ends spit: a module's effect kind.
constexpr s16 EFFECT_PIPE_PUFF = 56;

// --- Types 25 and 36: the laundry, the bubbles and the hot spring ------------------

struct bg_bub2_cloth_joint {
    vec3 position, velocity;
    vec3 side, bend;
    f32 drag;
    mtx base_rotation;
    f32 rest_length;
    ptr32<bg_bub2_cloth_joint> parent, child;
};

struct bg_bub2_laundry {
    ptr32<bg_object> object;
    s32 joint_count;
    ptr32<bg_bub2_cloth_joint> joints;
};

struct bg_bub2_bubble {
    s32 life;
    vec3 position, velocity;
    f32 grow, target, size, size_speed, squash, drag;
    s16 wobble_angle, wobble_speed;
};

struct bg_bub2_ripple {
    s16 life;
    u16 angle;
    vec3 position, velocity;
    f32 size, growth, alpha;
    ptr32<gcmf_model> model;
};

struct bg_bub2_joint_state {
    u8 in_water;
    s32 ticks;
    vec3 last;
};

struct bg_bub2_wind {
    u16 gust_phase[3];
    s16 gust_speed[3];
    f32 wind[3];
    mtx phase_matrix;
    u16 pulse_phase;
    s16 pulse_speed;
    vec3 pulse_direction;
};

constexpr s32 BUB2_LAUNDRY = 16;
constexpr s32 BUB2_BUBBLES = 64;
constexpr s32 BUB2_RIPPLES = 32;
constexpr s32 BUB2_APE_JOINTS = 5;

struct bg_bub2_work {
    u8 models_found;
    bg_bub2_wind wind;
    ptr32<bg_object> machine;
    ptr32<bg_object> source;
    s32 laundry_count;
    bg_bub2_laundry laundry[BUB2_LAUNDRY];
    ptr32<gcmf_model> bubble_model;
    bg_bub2_bubble bubbles[BUB2_BUBBLES];
    ptr32<bg_object> foam;
    ptr32<bg_object> spa;
    u8 image_ready;
    s32 ripple_index;
    bg_bub2_ripple ripples[BUB2_RIPPLES];
    bg_bub2_joint_state joint_states[BUB2_APE_JOINTS];
    // The bubble being drawn, for the bubbles' layer hook: its model space
    // taken to the view's texture space, and 0.6 of its screen x.
    mtx bubble_layer;
    f32 bubble_shift;
};
bg_bub2_work* bg_bub2_work_of();
void bg_bub2_init();
void bg_bub2_main();
void bg_bub2_draw();
void bg_bub2_exit();
// The wind at a world point.
vec3 bg_bub2_wind_at(const bg_bub2_wind& w, const vec3& p);
// The level of the bubbles (0 at a timed floor's start, towards 1 at its end).
f32 bg_bub2_level();
void bg_bub2_bubbles_main(u32 mask);
// The opacity of a bubble whose near side is d in front of the eye: it
// fades in between 5 and 15; negative: not drawn.
f32 bg_bub2_bubble_fade(f32 d);
void bg_bub2_cloth_main(bg_bub2_laundry& item);
// The laundry's joint matrices into the scratch, handed to the model.
void bg_bub2_cloth_matrices(const bg_bub2_laundry& item);
// Layer hooks of the bubbles and the spring (the model display runs them
// for each mesh of the draws they are installed around). The bubbles': the bubble model's second
// texture laid over the drawn bubble as the view sees it, slid sideways by
// the bubble's shift. The spring's: two stages of the caustic texture.
void bg_bub2_bubble_tex_hook(void* record);
void bg_bub2_spa_tex_hook(void* record);

// The hot spring of the story scenes: render-effect slot 0's operations.
void bg_bub2_spa_init(rend_efc_slot* slot);
void bg_bub2_spa_main(rend_efc_slot* slot);
void bg_bub2_spa_draw(s32 phase, rend_efc_slot* slot);
void bg_bub2_spa_ripples_main(u32 mask);
// One tick of ape joint n (of the joint list) at p, the place where its
// matrix puts it: ripples while it is in the water.
void bg_bub2_spa_joint_step(bg_bub2_work& w, s32 n, const vec3& p);
void bg_bub2_spa_image_draw();
void bg_bub2_spa_model_draw();
// The water plane of the spring and the ape joints that dip into it.
constexpr f32 BUB2_WATER_Y = -320.0f;
extern const s16 bg_bub2_ape_joints[BUB2_APE_JOINTS + 1];
