// What some cut-scene effects only keep state for, drawn by the director:
// the gun at its transform, the beam and its light fading in at the
// object, and the core's pieces, sparks and glows. The screen effects draw
// nothing in this build.
#include "effect/effect_kinds.h"
#include "ball/ape.h"
#include "core/math/math_mtx.h"
#include "render/common_sets.h"
#include "render/gx_state.h"
#include "render/model_disp.h"
#include "scene/scene_fx_director.h"
#include "scene/scn_curve.h"
#include "scene/scnplay.h"
#include "scene/scnplay_fx_core.h"
#include "scene/scnplay_fx_props.h"
#include "scene/scnplay_fx_recipes.h"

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

} // namespace

void scene_fx_director_draw_owned(scnplay_fx_entry* fx) {
    if (fx->status == SCNPLAY_FX_ENDING) return;
    switch (fx->type) {
    case 23: draw_gun(reinterpret_cast<const scnplay_fx_gun_record*>(fx)); break;
    case 24: draw_beam(reinterpret_cast<const scnplay_fx_beam_record*>(fx)); break;
    case 33: draw_core(reinterpret_cast<const scnplay_fx_core_record*>(fx)); break;
    default: break;
    }
}
