// Coloured line segments and polylines in world space: drawn at once, or
// queued in the ordering table so that they sort with other translucent
// things.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

// A line end: position and colour.
struct line3d_point {
    f32 x, y, z;
    u8 r, g, b, a;
};
static_assert(sizeof(line3d_point) == 16);

// The state every line is drawn with; queued lines carry a copy.
struct line3d_state_rec {
    u8 width;       // 6 x the width given to line3d_width_set; no drawing reads it
    u32 blend_type; // GXSetBlendMode arguments
    u32 blend_src;
    u32 blend_dst;
    u32 extra[3]; // the fourth word of line3d_color_set, then two more
};
extern line3d_state_rec line3d_state;

void line3d_mode_set(u8 width);
void line3d_color_set(u32 blend_type, u32 src, u32 dst, u32 fourth);

// One segment under matrix A: p0's colour at p0, p1's colour with p0's
// alpha at p1.
void line3d_draw(const line3d_point* p0, const line3d_point* p1);
// Colours are words with red in the lowest byte.
void line3d_draw_color(const vec3* p0, const vec3* p1, u32 rgba);
// A line strip through count points (nothing for fewer than two).
void polyline3d_draw(s32 count, const vec3* points, u32 rgba);

// Queues a segment keyed by p0's distance, with a copy of matrix A and the
// line state; returns the queued points, or null when the pool is full.
line3d_point* line3d_req(const line3d_point* p0, const line3d_point* p1);
