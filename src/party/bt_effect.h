// The party games' own effect kinds 39-52 on the general effect pool:
// tumbling pieces, sparks with line trails, smoke and dust puffs, a swing
// trail ribbon, flashes and bursts; their model and texture files, nine
// spawners and a draw pass that shows every live one whatever the views.
//
// How the kinds use the pool's record:
//   state        landed flag (39-41), frame row (42), alpha step (45),
//                model pair (46)
//   extra        kind 41: 0 until its first draw
//   color        red, green, blue 0..1 (41, 48); kind 44: 0..255
//   scale[0]     model scale; 41 its alpha, 48 a sink speed, 45 texture u
//   scale[1]     target scale (40, 42); 45 texture v
//   scale[2]     kind 45: fade length, 0 the textured quad
//   surf_pos / surf_normal / surf_vel   ground point, normal, rest velocity
//   work         bt_effect_data below: the ground mark, or kind 44's ends
// Kind 44: timer the duration, rot[0] the middle alpha, rot[1] the end
// alpha, vel end B.
#pragma once
#include "effect/effect.h"
#include "core/math/math_types.h"
#include "platform/types.h"

struct gcmf_model;
struct gma_model_set;
struct tpl_set;

enum : s16 {
    BT_EFFECT_PIECE = 39,
    BT_EFFECT_DUST = 40,
    BT_EFFECT_SPARK = 41,
    BT_EFFECT_SPLASH = 42,
    BT_EFFECT_SMOKE = 43,
    BT_EFFECT_TRAIL = 44,
    BT_EFFECT_FLASH = 45,
    BT_EFFECT_CROSS = 46,
    BT_EFFECT_PUFF = 47,
    BT_EFFECT_STREAK = 48,
    BT_EFFECT_RING = 49,
    BT_EFFECT_SHOWER = 50,
    BT_EFFECT_BURST = 51,
    BT_EFFECT_GLOW = 52,
};
constexpr s32 BT_EFFECT_FIRST = 39;
constexpr s32 BT_EFFECT_LAST = 52;
constexpr s32 BT_TRAILS = 4;

// The kinds' view of the record's work area.
struct bt_effect_data {
    union {
        vec3 shadow_pos; // where the ground mark is drawn
        vec3 prev_end_a; // kind 44: the ends it starts from
    };
    vec3 prev_end_b;
    s16 shadow_angle[2]; // the mark's x and y turn
    s16 unused[2];
    f32 shadow_height; // smoothed height above the ground; 0 draws no mark
};
static_assert(sizeof(bt_effect_data) == sizeof(effect_entry::work));
static_assert(offsetof(bt_effect_data, shadow_angle) == 24 &&
              offsetof(bt_effect_data, shadow_height) == 32);
inline bt_effect_data& bt_effect_data_of(effect_entry* e) {
    return *reinterpret_cast<bt_effect_data*>(e->work);
}
inline const bt_effect_data& bt_effect_data_of(const effect_entry* e) {
    return *reinterpret_cast<const bt_effect_data*>(e->work);
}

struct bt_trail {
    vec3 a;
    vec3 b;
};
extern bt_trail bt_trail_table[BT_TRAILS];
extern s32 bt_spawn50_toggle;
extern tpl_set* bt_effect_tpl;
extern gma_model_set* bt_effect_gma;
// Kind 46's model pairs in the effect set.
extern const s32 bt_effect_pairs[3][2];

void bt_effect_load();
// The kinds' operations alone, without the files.
void bt_effect_kinds_register();
void bt_effect_free();
void bt_effect_draw();

s32 bt_effect_spawn_39(const vec3* pos, const vec3* vel);
void bt_effect_spawn_40(const vec3* pos);
s32 bt_effect_spawn_41(const vec3* pos, const vec3* vel, const vec3* normal);
void bt_effect_spawn_42(s32 row, const vec3* pos, const vec3* vel);
// colour: red, green, blue, middle alpha.
void bt_effect_spawn_44(s32 trail, const vec3* end_a, const vec3* end_b, const u8 colour[4], u8 end_alpha,
                        s32 duration, s32 store_only);
void bt_effect_spawn_45(const vec3* a, const vec3* b, s32 variant);
s32 bt_effect_spawn_47(const vec3* pos, const vec3* vel);
void bt_effect_spawn_49(s32 mode, const vec3* pos, const vec3* normal, f32 scale);
void bt_effect_spawn_50(const vec3* pos);

// n ticks at 60 a second in ticks at the game's rate.
s32 bt_ticks(s32 n);
// Model n of the party set; null past the loaded set.
gcmf_model* bt_effect_model(s32 n);
// The game module's own model set (spawn 45's variant 0); null without one.
extern gma_model_set* (*bt_effect_module_models)();

// One kind's init, main and draw.
#define BT_EFFECT_KIND_OPS(n)                                                                      \
    void bt_effect##n##_init(effect_entry* e);                                                     \
    void bt_effect##n##_main(effect_entry* e);                                                     \
    void bt_effect##n##_draw(effect_entry* e);
BT_EFFECT_KIND_OPS(39)
BT_EFFECT_KIND_OPS(40)
BT_EFFECT_KIND_OPS(41)
BT_EFFECT_KIND_OPS(42)
BT_EFFECT_KIND_OPS(43)
BT_EFFECT_KIND_OPS(44)
BT_EFFECT_KIND_OPS(45)
BT_EFFECT_KIND_OPS(46)
BT_EFFECT_KIND_OPS(47)
BT_EFFECT_KIND_OPS(48)
BT_EFFECT_KIND_OPS(49)
BT_EFFECT_KIND_OPS(50)
BT_EFFECT_KIND_OPS(51)
BT_EFFECT_KIND_OPS(52)
#undef BT_EFFECT_KIND_OPS
