// What some cut-scene effects only keep state for, drawn by the director:
// the gun at its transform, the beam and its light fading in at the
// object, the core's pieces, sparks and glows, and the flare's own model
// at the object it is bound to; and, through the shadow hook while the
// records draw, the ship's shadow. The screen effects are drawn over the
// whole view afterwards (scene_fx_screen_draw.cpp).
#include "effect/effect_kinds.h"
#include "ball/ape.h"
#include "core/math/math_mtx.h"
#include "render/common_sets.h"
#include "render/gx_state.h"
#include "render/gs_tex_cache.h"
#include "render/model_disp.h"
#include "render/prim.h"
#include "render/shadow_req.h"
#include "scene/scene_fx_director.h"
#include "scene/scn_curve.h"
#include "scene/scnplay.h"
#include "scene/scnplay_fx_core.h"
#include "scene/scnplay_fx_props.h"
#include "scene/scnplay_fx_recipes.h"
#include "stage/stage_probe.h"

#include <algorithm>
#include <cmath>

namespace {

void draw_at(gcmf_model* m, const mtx& world) {
    if (!m) return;
    mtx_a_from_mtx_b();
    mtx_a_mul_right(&world);
    effect_load_matrix();
    model_draw(m);
}

// The object's world transform: a character's own; a ball's or an
// accessory's matrix, which the player keeps; for the other kinds (props,
// effect objects), whose matrix the player leaves as it was made, node 0's
// place, turn and scale.
void object_transform(const scnplay_object* o, mtx* out) {
    if (const ape* a = scnplay_fx_object_character(o)) {
        scnplay_fx_character_transform(a);
        mtx_a_to_mtx(out);
        return;
    }
    const bool kept = o && (o->kind == SCN_KIND_BALL || o->kind == SCN_KIND_ACCESSORY);
    if (o && !kept && o->nodes && o->nodes[0].flags) {
        const scn_node_state& n = o->nodes[0];
        mtx_copy(&n.rotation_mtx, out);
        const f32 k[3] = {n.scale.x, n.scale.y, n.scale.z};
        for (s32 r = 0; r < 3; ++r) {
            for (s32 c = 0; c < 3; ++c) (*out)[r][c] *= k[r];
            (*out)[r][3] = 0.0f;
        }
        (*out)[3][0] = n.position.x;
        (*out)[3][1] = n.position.y;
        (*out)[3][2] = n.position.z;
        (*out)[3][3] = 1.0f;
        return;
    }
    if (o) mtx_copy(&o->world, out);
    else mtx_identity(out);
}

void draw_glow(const vec3& pos, const s16 rot[3], f32 size, f32 alpha) {
    gcmf_model* m = common_light_disc();
    if (!m || !(alpha > 0.0f) || !std::isfinite(size)) return;
    effect_place(pos, rot);
    mtx_a_scale_uniform(size);
    // The light disc adds its colour: its strength is its grey.
    const f32 k = std::min(1.0f, alpha);
    model_disp_set_color(k, k, k, 1.0f);
    effect_load_matrix();
    model_draw(m);
    model_disp_set_color(1.0f, 1.0f, 1.0f, 1.0f);
}

void draw_gun(const scnplay_fx_gun_record* r) {
    draw_at(r->model, r->transform);
}

void draw_beam(const scnplay_fx_beam_record* r) {
    mtx world;
    object_transform(r->head.object, &world);
    model_disp_set_alpha(std::clamp(r->intensity, 0.0f, 1.0f));
    draw_at(r->beam, world);
    draw_at(r->light, world);
    model_disp_set_alpha(1.0f);
}

// The flare's source shines at its object; the flare itself (its halo and
// rings) is the lens flare the director draws after the effects.
void draw_flare_source(const scnplay_fx_flare_record* r) {
    if (!r->model || !r->head.object) return;
    mtx world;
    object_transform(r->head.object, &world);
    draw_at(r->model, world);
}

void draw_core(const scnplay_fx_core_record* r) {
    for (s32 i = 0; i < r->piece_count; ++i) {
        const scnplay_fx_core_piece& p = r->pieces[i];
        if (!p.model) continue;
        // The piece model sits about the core already: turn it about its
        // own centre and move it by how far it flew.
        const vec3 c = {p.model->centre[0], p.model->centre[1], p.model->centre[2]};
        mtx_a_from_mtx_b();
        mtx_a_translate_v(&p.pos);
        mtx_a_rotate_y(p.angle[1]);
        mtx_a_rotate_x(p.angle[0]);
        mtx_a_rotate_z(p.angle[2]);
        mtx_a_translate_neg(c.x, c.y, c.z);
        effect_load_matrix();
        model_draw(p.model);
    }
    for (const scnplay_fx_core_spark& k : r->sparks) {
        if (!k.active) continue;
        const vec3 at = {k.pos.x + k.jitter.x, k.pos.y + k.jitter.y, k.pos.z + k.jitter.z};
        draw_glow(at, k.angle, 0.6f, 1.0f);
    }
    for (const scnplay_fx_core_glow& g : r->glows) {
        if (g.life > 0) draw_glow(g.pos, g.angle, 0.25f * g.size[0], g.intensity);
    }
}

// Light that grazes the floor throws no shadow worth drawing.
constexpr f32 SHADOW_STEEPEST_GRAZE = -0.05f;
constexpr f32 SHADOW_LIFT = 0.01f; // over the floor, clear of its depth

} // namespace

// The ship's shadow request drawn: its picture laid on the floor where the
// light through the request's target meets it, a square of twice the
// request's size, darkening what lies there to the request's colour's
// share of it (the centre of the picture, where it is opaque, keeps
// 106/255 of the floor). No floor under the target, or light that grazes
// it, throws none.
s32 scene_fx_shadow_throw(const shadow_req* q) {
    const vec3 d = q->direction, c = q->target;
    if (!(d.y < SHADOW_STEEPEST_GRAZE) || !std::isfinite(d.x) || !std::isfinite(d.z) ||
        !(q->size > 0.0f))
        return 1;
    if (q->texture.cache_id == TEX_CACHE_NONE) return 1;
    const vec3 probe = {c.x, c.y + 1.0f, c.z};
    stage_probe_result hit{};
    if (!stage_coli_sphere(&probe, &hit, nullptr)) return 1;
    const f32 f = hit.point.y + SHADOW_LIFT;
    const f32 t = (f - c.y) / d.y;
    const vec3 at = {c.x + d.x * t, f, c.z + d.z * t};
    const f32 keep = (q->red + q->green + q->blue) / (3.0f * 255.0f);
    const u32 cover = u32(std::clamp(1.0f - keep, 0.0f, 1.0f) * 128.0f + 0.5f);

    mtx_a_from_mtx_b();
    GXLoadPosMtxImm(&mtx_a, 0);
    gx->vtx_attr_mask = 1u << GX_VA_POS | 1u << GX_VA_TEX0;
    GsSetTexGenMtx(4, 60, 0, 125);
    GXSetTevOrder(0, 0, 0);
    GXSetBlendMode(1, 4, 5);
    GXSetCullMode(0);
    // Black at the cover's strength: the floor keeps the rest of itself.
    GsSetColorReg(0, cover << 24);
    texture_object tex = q->texture;
    GsTexBind(&tex);
    const f32 r = q->size;
    const f32 corner[4][2] = {{-r, -r}, {r, -r}, {r, r}, {-r, r}};
    const f32 uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    GsPrimBegin(GX_QUADS, 0, 4);
    for (s32 k = 0; k < 4; ++k) {
        prim_position3f(at.x + corner[k][0], at.y, at.z + corner[k][1]);
        prim_texcoord2f(uv[k][0], uv[k][1]);
    }
    GsPrimEnd();
    GsSetColorReg(0, 0x80808080);
    GXSetCullMode(2);
    return 1;
}

void scene_fx_director_draw_owned(scnplay_fx_entry* fx) {
    if (fx->status == SCNPLAY_FX_ENDING) return;
    switch (fx->type) {
    case 23: draw_gun(reinterpret_cast<const scnplay_fx_gun_record*>(fx)); break;
    case 24: draw_beam(reinterpret_cast<const scnplay_fx_beam_record*>(fx)); break;
    case 33: draw_core(reinterpret_cast<const scnplay_fx_core_record*>(fx)); break;
    case 47:
        draw_flare_source(reinterpret_cast<const scnplay_fx_flare_record*>(fx));
        break;
    default: break;
    }
}
