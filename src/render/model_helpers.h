// Small drawing services over the model libraries and the immediate-mode
// primitives: a deferred draw of a group of models, plane distances, a
// full-screen colour, a textured view plane, 3-D line shorthands and the
// overlay callback list.
#pragma once
#include "core/math/math_types.h"
#include "platform/ee/ptr32.h"
#include "platform/types.h"

struct gcmf_model;
struct texture_object;

constexpr s32 MODEL_GROUP_MAX = 32;

// A group of models drawn together, each under its own matrix.
struct model_group_block {
    s32 count; // at most 32
    ptr32<gcmf_model> models[MODEL_GROUP_MAX];
    mtx matrices[MODEL_GROUP_MAX];
};

// Queues the group in the ordering table, keyed by the first model's
// bounding-sphere centre; it is drawn under the light group current now.
// Nothing is queued when the pool is full or the count is not 1 to 32.
void model_put_deferred(const model_group_block* block);

// Three planes (point and unit normal) that other drawing code sets.
struct draw_plane {
    vec3 point;
    vec3 normal;
};
extern u32 draw_plane_flags;
extern draw_plane draw_plane_a, draw_plane_b, draw_plane_c;
// (p - plane point) . plane normal; plane C takes p through matrix A first.
f32 plane_dist_a(const vec3* p);
f32 plane_dist_b(const vec3* p);
f32 plane_dist_c(const vec3* p);

// Fills the screen with one colour (bytes r, g, b, a) at the far plane.
void model_fullscreen_color(const u8 rgba[4]);

struct view_plane_desc {
    f32 z;
    f32 x0, y0, x1, y1; // rectangle in projected units
    s32 mode;           // 1: red constant colour
    u8 outline[4];      // r, g, b, a
    u8 frustum;         // also outline the corner points
    vec3 corners[4];
};
void draw_view_plane(const texture_object* texture, const view_plane_desc* d);

// Colour word 0xAARRGGBB.
void line3d_draw_rgba(const vec3* p0, const vec3* p1, u32 argb);
void line3d_width_set(f32 width);

// Runs callback list 7 alone with the ordering table's depth bias raised by
// 0.5 during the run.
void draw_fixed_overlay();
