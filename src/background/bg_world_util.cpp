// The steps the effect-pool worlds share: their scenery lists, the random
// numbers of their layouts and an object's matrix.
#include "background/bg_worlds.h"
#include "effect/effect.h"
#include "effect/effect_kinds.h"
#include "core/math/math_mtx.h"
#include "core/os/game_rand.h"
#include "render/camera_select.h"
#include "render/gs_texture.h"
#include "render/gx_state.h"
#include "render/qedisp.h"
#include "render/qeload_format.h"
#include "stage/stcoli.h"
#include "stage/stcoli_format.h"

// Hands out the current stage's two scenery lists, or a null pointer with a count of 0 when there
// is no stage definition, so that code walking a list finds it empty. The other functions serve
// layouts and drawing: random values, cloud drift, model lookups, an object's matrix, and GX state
// for quads and material layers. What bg_view_quad_state sets stays in force after it returns, so
// the drawing goes between it and bg_view_quad_state_end.
bg_object* bg_world_bg_list() {
    return stage_def ? stage_def->bg_objects.items.get() : nullptr;
}
s32 bg_world_bg_count() {
    return stage_def ? s32(stage_def->bg_objects.count) : 0;
}
bg_object* bg_world_fg_list() {
    return stage_def ? stage_def->fg_objects.items.get() : nullptr;
}
s32 bg_world_fg_count() {
    return stage_def ? s32(stage_def->fg_objects.count) : 0;
}

void bg_world_find_objects(const bg_name_row* table, bg_object_cb callback) {
    bg_find_objects_by_name(bg_world_bg_list(), bg_world_bg_count(), table, callback);
    bg_find_objects_by_name(bg_world_fg_list(), bg_world_fg_count(), table, callback);
}

f32 bg_world_rand() {
    return effect_rand01();
}

void bg_cloud_drift(f32 offset[3], f32 velocity[3], const f32 target[3], mtx* tex) {
    for (s32 k = 0; k < 2; ++k) {
        // Each call closes a twentieth of the gap: from rest toward a target of 1.0 the velocity
        // becomes 0.05, then 0.0975. Only the first two components move; the third offset is
        // copied into the matrix as the caller left it.
        velocity[k] += 0.05f * (target[k] - velocity[k]);
        offset[k] += velocity[k];
    }
    mtx_identity(tex);
    (*tex)[3][0] = offset[0];
    (*tex)[3][1] = offset[1];
    (*tex)[3][2] = offset[2];
}

s16 bg_world_rand_angle() {
    // The mask clears the top bit, so the cast to s16 can't give a negative angle.
    return s16(game_rand() & 0x7fff);
}

texture_object* bg_model_texture(const gma_entry* e) {
    const gcmf_model* m = e->model.get();
    return m ? m->texobjs.get() : nullptr;
}

void bg_world_object_matrix(const mtx* base, const bg_object& o) {
    // Each step multiplies matrix A on the right, so a vertex meets them in reverse: scale, x, y
    // and z turns, translation, then base. Reordering the calls would move or skew the object.
    mtx_a_from_mtx(base);
    mtx_a_translate(o.pos[0], o.pos[1], o.pos[2]);
    mtx_a_rotate_z(o.rot[2]);
    mtx_a_rotate_y(o.rot[1]);
    mtx_a_rotate_x(o.rot[0]);
    mtx_a_scale(o.scale[0], o.scale[1], o.scale[2]);
}

const mtx& bg_world_flat_view() {
    return camera_draw_work()[DRAW_WORK_FLAT_VIEW];
}

vec3 bg_model_centre(const gcmf_model* m) {
    return {m->centre[0], m->centre[1], m->centre[2]};
}

view_box bg_model_box(const gcmf_model* m) {
    view_box box;
    for (s32 k = 0; k < 4; ++k) {
        box.min[k] = m->box[0][k];
        box.max[k] = m->box[1][k];
    }
    return box;
}

void bg_view_quad_state(const texture_object* t, u32 src, u32 dst, u8 z_enable, bool keep_fog) {
    GXSetBlendMode(1, src, dst);
    GXSetZMode(z_enable, z_enable ? GX_CMP_LEQUAL : GX_CMP_ALWAYS, 0);
    if (!keep_fog) GXDisableFog();
    GXSetCullMode(0);
    if (t) {
        GsTexBind(t);
        GXSetTevOrder(0, 0, 0);
    } else {
        GXSetTevOrder(0, 255, 255);
    }
    GsSetTexGenMtx(4, 60, 0, 125);
    gx->vtx_attr_mask = 1u << GX_VA_POS | 1u << GX_VA_CLR0 | 1u << GX_VA_TEX0;
    mtx id;
    mtx_identity(&id);
    GXLoadPosMtxImm(&id, 0);
}

void bg_view_quad_state_end() {
    // Blending, depth and culling go to fixed values, not to whatever was set before the quads.
    GXSetBlendMode(0, GX_BLEND_ONE, GX_BLEND_ZERO);
    GXSetZMode(1, GX_CMP_LEQUAL, 1);
    GXSetCullMode(2);
}

void bg_material_layer(bg_material_record& r, const texture_object* map, const mtx& m, u32 source) {
    if (map) GsTexBind(map);
    GXLoadTexMtxImm(&m, r.matrix_ids);
    GsSetTexGenMtx(source, r.matrix_ids, 0, QEDISP_POSTMTX_IDENTITY);
    GsSetTestFlag(r.stages, r.coords, r.maps, 255);
    r.stages += 1;
    r.coords += 1;
    // A GX texture matrix takes three rows of matrix memory, so ids step by 3: a record at 30
    // moves on to 33.
    r.matrix_ids += 3;
    r.maps += 1;
}
