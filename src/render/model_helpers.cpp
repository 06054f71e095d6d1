/*
 * Queues groups of models for a later draw, measures points against three shared planes, and draws
 * a flat fill, a textured rectangle and lines at once. A deferred group is copied into an
 * ordering-table entry with the light group and matrix of the moment, and replay_deferred loads
 * them again before it draws. The direct draws first set the graphics state they depend on and
 * load an identity position matrix, so their vertices are given in view space. They leave that
 * state set when they return.
 */
#include "render/model_helpers.h"

#include "core/math/math_mtx.h"
#include "core/memory/timer_list.h"
#include "core/os/os.h"
#include "render/gs_texture.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/line3d.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/prim.h"
#include "render/qeload_format.h"
#include "render/view_lens.h"

#include <cstring>

u32 draw_plane_flags;
draw_plane draw_plane_a, draw_plane_b, draw_plane_c;

namespace {

// Derives from ot_request so the table can hand back the base pointer and replay_deferred can cast
// it to the full entry.
struct deferred_entry : ot_request {
    s32 light_group;
    mtx matrix;
    model_group_block block;
};

void replay_deferred(ot_request* r) {
    auto* e = static_cast<deferred_entry*>(r);
    light_group_set(e->light_group);
    GXLoadPosMtxImm(&e->matrix, 0);
    GXLoadNrmMtxImm(&e->matrix, 0);
    for (s32 i = 0; i < e->block.count; ++i) {
        GXLoadPosMtxImm(&e->block.matrices[i], 0);
        GXLoadNrmMtxImm(&e->block.matrices[i], 0);
        model_draw(e->block.models[i]);
    }
}

f32 dist(const draw_plane& pl, const vec3& p) {
    return (p.x - pl.point.x) * pl.normal.x + (p.y - pl.point.y) * pl.normal.y +
           (p.z - pl.point.z) * pl.normal.z;
}

constexpr u32 POS_ONLY = 1u << GX_VA_POS;
constexpr u32 POS_TEX = 1u << GX_VA_POS | 1u << GX_VA_TEX0;

void identity_matrix_0() {
    mtx_a_push();
    mtx_a_identity();
    GXLoadPosMtxImm(&mtx_a, 0);
    mtx_a_pop();
}

void quad(const f32 (&p)[4][2], f32 z, bool textured) {
    static constexpr f32 uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    GsPrimBegin(GX_QUADS, 0, 4);
    for (u32 i = 0; i < 4; ++i) {
        prim_position3f(p[i][0], p[i][1], z);
        if (textured) prim_texcoord2f(uv[i][0], uv[i][1]);
    }
    GsPrimEnd();
}

// Red lands in the lowest byte: {255, 0, 0, 128} packs to 0x800000ff.
u32 rgba_word(const u8 c[4]) {
    return u32(c[0]) | u32(c[1]) << 8 | u32(c[2]) << 16 | u32(c[3]) << 24;
}

} // namespace

void model_put_deferred(const model_group_block* block) {
    // The count drives replay_deferred's loop over two fixed arrays, so it is bounded before the
    // copy.
    if (block->count < 1 || block->count > MODEL_GROUP_MAX) {
        OSReport("model_put_deferred: a group of %d models\n", block->count);
        return;
    }
    const gcmf_model* first = block->models[0];
    if (!first) return;
    const vec3 centre{first->centre[0], first->centre[1], first->centre[2]};
    ot_request* header = ot_key_of_point(&centre);
    auto* e = static_cast<deferred_entry*>(ot_alloc(sizeof(deferred_entry)));
    if (!e) return;
    e->set_draw(replay_deferred);
    e->light_group = light_group_current();
    e->matrix = mtx_a;
    // The block is copied whole, so the caller may reuse it at once. The models are held by
    // pointer and must stay loaded until the replay.
    std::memcpy(static_cast<void*>(&e->block), block, sizeof e->block);
    ot_insert(header, e);
}

f32 plane_dist_a(const vec3* p) {
    return dist(draw_plane_a, *p);
}

f32 plane_dist_b(const vec3* p) {
    return dist(draw_plane_b, *p);
}

f32 plane_dist_c(const vec3* p) {
    vec3 q;
    // The result depends on matrix A at the time of the call, so plane C must be given in the
    // space that matrix leads to.
    mtx_a_tf_point(p, &q);
    return dist(draw_plane_c, q);
}

void model_fullscreen_color(const u8 rgba[4]) {
    gx->vtx_attr_mask = POS_ONLY;
    GXSetCullMode(0);
    GsSetColorReg(0, rgba_word(rgba));
    GXSetTevOrder(0, 255, 255);
    GXSetBlendMode(0, 1, 0);
    GXSetZMode(1, 7, 1);
    GXDisableFog();
    const view_lens lens = view_lens_current();
    const f32 z = -19999.998f;
    // z is negative, so h and w are too: a half-angle tangent of 0.5 gives h near -10000. The
    // corners come out mirrored but span the same rectangle, and culling is off.
    const f32 h = z * lens.tan_half_fov;
    const f32 w = h * lens.aspect;
    identity_matrix_0();
    const f32 corners[4][2] = {{-w, h}, {w, h}, {w, -h}, {-w, -h}};
    quad(corners, z, false);
}

void draw_view_plane(const texture_object* texture, const view_plane_desc* d) {
    GsTexBind(texture);
    GXSetBlendMode(0, 1, 0);
    GXSetZMode(1, 3, 1);
    GXDisableFog();
    GXSetCullMode(0);
    GsSetTexGenMtx(4, 60, 0, 125);
    GXSetTevOrder(0, 0, 0);
    if (d->mode == 1) GsSetColorReg(0, 0x0000ff);
    gx->vtx_attr_mask = POS_TEX;
    identity_matrix_0();
    f32 proj[7];
    GXGetProjectionv(proj);
    const f32 m00 = proj[1], m11 = proj[3], z = d->z;
    // Undoes the projection at depth z. With z -10, m00 and m11 2, an x0 of 0.5 gives 2.5 and a y0
    // of 0.5 gives -2.5, so y counts downwards in the description.
    const f32 x0 = -(d->x0 * z) / m00, x1 = -(d->x1 * z) / m00;
    const f32 y0 = (d->y0 * z) / m11, y1 = (d->y1 * z) / m11;
    const f32 corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    quad(corners, z, true);

    GXSetBlendMode(0, 1, 0);
    GXSetZMode(1, 3, 1);
    GXDisableFog();
    GXSetCullMode(0);
    GsSetColorReg(0, rgba_word(d->outline));
    GXSetTevOrder(0, 255, 255);
    gx->vtx_attr_mask = POS_ONLY;
    GsPrimBegin(GX_LINESTRIP, 0, 5);
    for (u32 i = 0; i < 5; ++i)
        prim_position3f(corners[i % 4][0], corners[i % 4][1], z);
    GsPrimEnd();
    if (!d->frustum) return;
    GsPrimBegin(GX_LINESTRIP, 0, 5);
    for (u32 i = 0; i < 5; ++i) {
        const vec3& c = d->corners[i % 4];
        prim_position3f(c.x, c.y, c.z);
    }
    GsPrimEnd();
    // Joins corners of equal index, so d->corners must follow the rectangle's order: x0 y0, x1 y0,
    // x1 y1, x0 y1.
    for (u32 i = 0; i < 4; ++i) {
        GsPrimBegin(GX_LINES, 0, 2);
        const vec3& c = d->corners[i];
        prim_position3f(c.x, c.y, c.z);
        prim_position3f(corners[i][0], corners[i][1], z);
        GsPrimEnd();
    }
}

void line3d_draw_rgba(const vec3* p0, const vec3* p1, u32 argb) {
    const u32 r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255, a = argb >> 24;
    // Swaps red and blue: 0x80FF4020 becomes 0x802040FF.
    line3d_draw_color(p0, p1, r | g << 8 | b << 16 | a << 24);
}

void line3d_width_set(f32 width) {
    // The mode counts sixths of a unit, cut to a whole number: 1.5 gives 9. Widths must stay from
    // 0 to 42 to fit the byte.
    line3d_mode_set(u8(s32(6.0f * width)));
}

void draw_fixed_overlay() {
    // The bias is added to, not set, so the same amount must be taken off after the run.
    ot_add_depth_bias(0.5f);
    timer_list_run(0xffff7f);
    ot_add_depth_bias(-0.5f);
}
