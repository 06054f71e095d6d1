/*
 * Draws coloured line segments and strips through GX, either at once under matrix A or later from
 * the ordering table. The immediate calls share setup, which loads the vertex format, blend mode
 * and matrix before the vertices go out. line3d_req instead copies the end points, matrix A and
 * the line state into pool blocks, and line3d_queued_draw puts that state into line3d_state for
 * the length of its draw. The state setters therefore have to run before the draw or request they
 * are meant for.
 */
#include "render/line3d.h"

#include "core/math/math_mtx.h"
#include "render/gx_state.h"
#include "render/ordering_table.h"
#include "render/prim.h"

#include <cstring>

line3d_state_rec line3d_state = {6, 0, 1, 0, {0, 0, 0}};

namespace {

// Bits 9 and 11 of the GX attribute numbering: 0x200 + 0x800.
constexpr u32 LINE_ATTRS = 0xa00; // position, colour 0

// A queued line: the request, matrix A at offset 16, what to draw and the
// line state to draw it with.
struct line3d_request : ot_request {
    mtx matrix;
    u32 type;
    u16 count;
    u8 width;
    u32 state[6];
    ptr32<line3d_point> points;
};
// The literal repeats REQUEST_BYTES, the size line3d_req allocates, so the two have to change
// together.
static_assert(sizeof(line3d_request) <= 128);

constexpr u32 REQUEST_BYTES = 128;
// Room for two 16-byte points.
constexpr u32 POINTS_BYTES = 32;

void setup(const mtx* matrix) {
    gx->vtx_attr_mask = LINE_ATTRS;
    GXSetBlendMode(line3d_state.blend_type, line3d_state.blend_src, line3d_state.blend_dst);
    GXDisableFog();
    GXSetTevOrder(0, 255, 255);
    GXLoadPosMtxImm(matrix, 0);
}

void vertex(const f32* p, u8 r, u8 g, u8 b, u8 a) {
    prim_position3f(p[0], p[1], p[2]);
    prim_color4u8(r, g, b, a);
}

void vertex_rgba(const vec3* p, u32 rgba) {
    // 0x80402010 gives red 0x10, green 0x20, blue 0x40 and alpha 0x80.
    vertex(&p->x, u8(rgba), u8(rgba >> 8), u8(rgba >> 16), u8(rgba >> 24));
}

// The word order has to match load_state; the width travels in its own field of the request.
void store_state(u32* words) {
    const u32 w[6] = {line3d_state.blend_type, line3d_state.blend_src, line3d_state.blend_dst,
                      line3d_state.extra[0],   line3d_state.extra[1],  line3d_state.extra[2]};
    std::memcpy(words, w, sizeof w);
}

void load_state(u8 width, const u32* words) {
    line3d_state.width = width;
    line3d_state.blend_type = words[0];
    line3d_state.blend_src = words[1];
    line3d_state.blend_dst = words[2];
    std::memcpy(line3d_state.extra, words + 3, sizeof line3d_state.extra);
}

void line3d_queued_draw(ot_request* request) {
    auto* r = static_cast<line3d_request*>(request);
    const line3d_state_rec saved = line3d_state;
    // Has to come before setup, which takes the blend mode from line3d_state and not from the
    // request.
    load_state(r->width, r->state);
    setup(&r->matrix);
    // Depth test on, less-or-equal, with depth writes. The immediate draws leave the depth mode as
    // they find it.
    GXSetZMode(1, 3, 1);
    GsPrimBegin(r->type, 0, r->count);
    for (u32 i = 0; i < r->count; ++i) {
        const line3d_point& p = r->points[i];
        vertex(&p.x, p.r, p.g, p.b, p.a);
    }
    GsPrimEnd();
    line3d_state = saved;
}

} // namespace

void line3d_mode_set(u8 width) {
    line3d_state.width = width;
}

void line3d_color_set(u32 blend_type, u32 src, u32 dst, u32 fourth) {
    line3d_state.blend_type = blend_type;
    line3d_state.blend_src = src;
    line3d_state.blend_dst = dst;
    line3d_state.extra[0] = fourth;
}

void line3d_draw(const line3d_point* p0, const line3d_point* p1) {
    setup(&mtx_a);
    GsPrimBegin(GX_LINES, 0, 2);
    vertex(&p0->x, p0->r, p0->g, p0->b, p0->a);
    vertex(&p1->x, p1->r, p1->g, p1->b, p0->a);
    GsPrimEnd();
}

void line3d_draw_color(const vec3* p0, const vec3* p1, u32 rgba) {
    setup(&mtx_a);
    GsPrimBegin(GX_LINES, 0, 2);
    vertex_rgba(p0, rgba);
    vertex_rgba(p1, rgba);
    GsPrimEnd();
}

void polyline3d_draw(s32 count, const vec3* points, u32 rgba) {
    if (count <= 1) return;
    setup(&mtx_a);
    GsPrimBegin(GX_LINESTRIP, 0, u32(count));
    for (s32 i = 0; i < count; ++i)
        vertex_rgba(&points[i], rgba);
    GsPrimEnd();
}

line3d_point* line3d_req(const line3d_point* p0, const line3d_point* p1) {
    const vec3 start{p0->x, p0->y, p0->z};
    ot_request* key = ot_key_of_point(&start);
    auto* r = static_cast<line3d_request*>(ot_alloc(REQUEST_BYTES));
    if (!r) return nullptr;
    auto* points = reinterpret_cast<line3d_point*>(ot_alloc(POINTS_BYTES));
    // Nothing is in the table yet, so running out at either allocation just means no line is
    // queued.
    if (!points) return nullptr;
    r->set_draw(line3d_queued_draw);
    r->type = GX_LINES;
    r->count = 2;
    r->width = line3d_state.width;
    store_state(r->state);
    points[0] = *p0;
    points[1] = *p1;
    r->points = points;
    mtx_a_to_mtx(&r->matrix);
    ot_insert(key, r);
    // The queued draw reads these points when it runs, so changes the caller makes before then
    // show up in the line.
    return points;
}
