// The resident effect kinds' operations and the small steps they share.
#pragma once
#include "effect/effect.h"

struct gcmf_model;
struct stage_probe_result;

#define EFFECT_KIND_OPS(n)                                                                         \
    void effect##n##_init(effect_entry* e);                                                        \
    void effect##n##_main(effect_entry* e);                                                        \
    void effect##n##_draw(effect_entry* e);
EFFECT_KIND_OPS(0)
EFFECT_KIND_OPS(1)
EFFECT_KIND_OPS(2)
EFFECT_KIND_OPS(3)
EFFECT_KIND_OPS(4)
EFFECT_KIND_OPS(5)
EFFECT_KIND_OPS(10)
EFFECT_KIND_OPS(15)
EFFECT_KIND_OPS(16)
EFFECT_KIND_OPS(18)
EFFECT_KIND_OPS(20)
#undef EFFECT_KIND_OPS

// Where a banana flying to the counter of camera `player` lands: the
// counter's place on screen, 2.0 in front of the eye (camera space).
vec3 effect1_target(s32 player);

// Queued from the depth-sorted list with the effect as their argument.
void effect5_trail_draw(effect_entry* e);
void effect2_glow_draw(effect_entry* e);

// Effect models of "init/efcmdl.gma" the kinds draw.
enum : s32 {
    EFCMDL_MINIMAP_ARROW = 31,
    EFCMDL_RING = 36,
    EFCMDL_RING_SUNSET = 37,
    EFCMDL_GLOW = 38,
    EFCMDL_STREAK = 42,
    EFCMDL_STAR = 43,
    EFCMDL_GLINT = 44,
    EFCMDL_CUBE = 77,
    EFCMDL_CONFETTI = 82, // 82-86, five colours
};

// A uniform random number in 0..1.
f32 effect_rand01();
// Model n of the effect set; null when no set is loaded or the entry is
// empty or past the set.
gcmf_model* effect_set_model(s32 n);
// Model n of the mode's model set, the same way.
gcmf_model* effect_mode_model(s32 n);
// The gravity of a player's tilted world.
vec3 effect_gravity(s32 player);
// A point through the view matrix (matrix B).
vec3 effect_to_view(const vec3& p);
// A point through a given matrix.
vec3 effect_through(const mtx& m, const vec3& p);
// Matrix A = view x translation to pos x the attitude (y, then x, then z).
void effect_place(const vec3& pos, const s16 rot[3]);
// Matrix A into the graphics layer as position and normal matrix 0.
void effect_load_matrix();
// The model's bounding sphere (radius x scale) and box through matrix A.
bool effect_model_in_view(const gcmf_model* model, f32 scale);
// The stage's surface under a point (effect_calls; none: no hit).
u32 effect_stage_probe(const vec3* point, stage_probe_result* out, vec3* motion);
// The commend line-up's frame (effect_calls; none: the identity).
void effect_lineup_matrix(mtx* out);
// A float into a 16-bit angle word, wrapping as the hardware's conversion
// would, never out of range.
s16 effect_angle_wrap(f32 v);
// The surface probe of the flying pieces: state 1 and the surface when one
// lies less than `reach` below the piece. `lineup` asks the line-up's floor.
void effect_probe_surface(effect_entry* e, f32 reach, bool lineup);
// Queues a draw callback in the depth-sorted list at the view depth of pos.
void effect_queue_sorted(effect_entry* e, void (*fn)(effect_entry*));
// The current camera's (previous-tick) view matrix and lens.
const mtx& effect_previous_view();

// The model colour for one draw, put back when the scope ends.
struct effect_colour_scope {
    f32 saved[4];
    effect_colour_scope(f32 r, f32 g, f32 b);
    ~effect_colour_scope();
};
// Depth tested without depth writes (with `func` as the test) for a scope.
struct effect_depth_scope {
    explicit effect_depth_scope(u8 func);
    ~effect_depth_scope();
};
