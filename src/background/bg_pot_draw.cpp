// Drawing the pot camp: the swaying tree crown and the fires' flame sheets
// go through the ordering table, the sun's flare is queued after them, and
// once a frame the cloud-shadow pass keeps its bookkeeping.
#include "background/bg_fire.h"
#include "background/bg_skin.h"
#include "background/bg_worlds.h"
#include "core/math/math_mtx.h"
#include "render/camera_select.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qedisp.h"
#include "render/qeload_format.h"
#include "render/world_draw.h"
#include "stage/stcoli_format.h"
#include "world/camera_record.h"
#include "world/view_frustum.h"

namespace {

constexpr u32 POT_DRAW_HIDE_FLARE = 0x04 | 0x80;

struct pot_leaves_request {
    ot_request head;
    s32 light_group;
    ptr32<bg_pot_leaves> leaves;
    u32 pad[2];
};
struct pot_fire_request {
    ot_request head;
    ptr32<bg_pot_fire> fire;
    u32 pad[3];
    mtx matrix;
};
struct pot_flare_request {
    ot_request head;
    ptr32<bg_pot_work> work;
    u32 pad[3];
};

void pot_load_a() {
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&mtx_a, 0);
}

void bg_pot_leaves_draw(ot_request* head) {
    auto* r = reinterpret_cast<pot_leaves_request*>(head);
    const bg_pot_leaves* l = r->leaves.get();
    bg_object* o = l ? l->object.get() : nullptr;
    gcmf_model* model = o ? o->model.get() : nullptr;
    if (!model) return;
    light_group_set(r->light_group);
    const bg_pot_leaf* leaves = l->leaves.get();
    mtx** list = leaves && l->count > 0 ? bg_skin_scratch_list(l->count) : nullptr;
    if (list) {
        qedisp_copy_rest_matrices(model, list);
        for (s32 k = 0; k < l->count; ++k) {
            // Moved by the leaf's offset in the matrix's own frame.
            mtx& m = *list[k];
            const vec3& d = leaves[k].offset;
            for (s32 c = 0; c < 3; ++c)
                m[3][c] += d.x * m[0][c] + d.y * m[1][c] + d.z * m[2][c];
        }
        qedisp_set_mesh_matrices(model, list[0]);
    } else {
        // Left unsimulated: the bind pose.
        qedisp_copy_rest_matrices(model, nullptr);
    }
    bg_world_object_matrix(&bg_world_flat_view(), *o);
    pot_load_a();
    model_draw(model);
}

void bg_pot_fire_draw(ot_request* head) {
    auto* r = reinterpret_cast<pot_fire_request*>(head);
    const bg_pot_fire* f = r->fire.get();
    const bg_object* o = f ? f->object.get() : nullptr;
    gcmf_model* model = o ? o->model.get() : nullptr;
    if (!model) return;
    model_disp_set_depth_mode(1, GX_CMP_LEQUAL, 0);
    mtx_a_from_mtx(&r->matrix);
    for (const bg_pot_flame& fl : f->flames) {
        if (!(fl.phase > 0.0f)) continue;
        mtx_a_push();
        mtx_a_rotate_z(fl.angle_z);
        mtx_a_rotate_y(fl.angle_y);
        mtx_a_scale(fl.width * (1.0f - fl.phase), fl.height * fl.phase, 1.0f);
        if (fl.phase > 0.5f) model_disp_set_alpha(1.0f - 2.0f * (fl.phase - 0.5f));
        pot_load_a();
        model_draw(model);
        model_disp_set_alpha(1.0f);
        mtx_a_pop();
    }
    model_disp_set_depth_mode(1, GX_CMP_LEQUAL, 1);
}

// The sun's flare: each element's level eases up while its view entry is
// visible and down otherwise. Nothing marks an entry visible, so every
// level stays at or below 0 and no element is drawn.
void bg_pot_flare_draw(ot_request* head) {
    auto* r = reinterpret_cast<pot_flare_request*>(head);
    bg_pot_work* w = bg_pot_work_of();
    if (!w || r->work.get() != w) return;
    const s32 view = camera_current_id >= 0 && camera_current_id < 4 ? camera_current_id : 0;
    const bg_pot_flare_view& v = w->flare_views[view];
    for (s32 j = 0; j < POT_FLARE_ELEMENTS; ++j) {
        f32& level = w->flare_levels[j];
        const bool seen = j < v.count && v.entry[j].visible != 0;
        level += seen ? 0.4f * (1.0f - level) : 0.5f * (-0.1f - level);
    }
}

void pot_draw_requests(bg_pot_work& w, u32 mask) {
    const bg_object* sun = w.sun.get();
    if (sun && (sun->flags & mask) && !(draw_pass_flags & POT_DRAW_HIDE_FLARE)) {
        auto* r = reinterpret_cast<pot_flare_request*>(ot_alloc(sizeof(pot_flare_request)));
        if (r) {
            r->head.set_draw(bg_pot_flare_draw);
            r->work = &w;
            ot_insert(ot_set_key(0), &r->head);
        }
    }
    bg_pot_leaves_request(w, mask);
    bg_pot_pot_request(w, mask);
    bg_pot_steam_request(w);
    bg_pot_fire_request(w, mask);
}

} // namespace

void bg_pot_leaves_request(bg_pot_work& w, u32 mask) {
    bg_pot_leaves* l = w.leaves.get();
    const bg_object* o = l ? l->object.get() : nullptr;
    const gcmf_model* m = o ? o->model.get() : nullptr;
    if (!m || !(o->flags & mask)) return;
    bg_world_object_matrix(&bg_world_flat_view(), *o);
    const vec3 centre = bg_model_centre(m);
    const ot_request* key = ot_key_of_point(&centre);
    auto* r = reinterpret_cast<pot_leaves_request*>(ot_alloc(sizeof(pot_leaves_request)));
    if (!r) return;
    r->head.set_draw(bg_pot_leaves_draw);
    r->light_group = light_group_current();
    r->leaves = l;
    ot_insert(key, &r->head);
}

void bg_pot_fire_request(bg_pot_work& w, u32 mask) {
    for (s32 i = 0; i < w.fire_count; ++i) {
        bg_pot_fire& f = w.fires[i];
        bg_object* o = f.object.get();
        if (!o || !(o->flags & mask)) continue;
        o->flags &= ~BG_OBJ_VISIBLE;
        const gcmf_model* m = o->model.get();
        if (!m) continue;
        bg_world_object_matrix(&bg_world_flat_view(), *o);
        const vec3 centre = bg_model_centre(m);
        const view_box box = bg_model_box(m);
        if (!view_sphere_visible(&centre, &box, m->radius, o->scale[0])) continue;
        const ot_request* key = ot_key_of_point(&centre);
        auto* r = reinterpret_cast<pot_fire_request*>(ot_alloc(sizeof(pot_fire_request)));
        if (!r) continue;
        r->head.set_draw(bg_pot_fire_draw);
        r->fire = &f;
        mtx_a_to_mtx(&r->matrix);
        ot_insert(key, &r->head);
    }
}

void bg_pot_shadow_pass(bg_pot_work& w) {
    // The layers are composed into a target nothing shows or samples: only
    // the view set-up is put back and the result marked ready.
    f32 viewport[6];
    GXGetViewportv(viewport);
    s32 sx, sy, sw, sh;
    GXGetScissor(&sx, &sy, &sw, &sh);
    GXUploadViewProjection(0, 0, 256, 256, 0.0f, 1.0f);
    GXSetScissor(0, 0, 256, 256);
    GXUploadViewProjection(viewport[0], viewport[1], viewport[2], viewport[3], viewport[4], viewport[5]);
    GXSetScissor(sx, sy, sw, sh);
    w.shadow_ready = 1;
}

void bg_pot_draw_hook() {
    bg_pot_work* w = bg_pot_work_of();
    if (!w) return;
    mtx inverse;
    mtx_a_from_mtx(&camera_draw_work()[DRAW_WORK_VIEW]);
    mtx_a_invert();
    mtx_a_to_mtx(&inverse);
    mtx_a_from_rot_x(14336);
    mtx_a_scale_uniform(0.0015f);
    mtx_a_mul_right(&inverse);
    mtx_a_to_mtx(&w->shadow_projection);
}

void bg_pot2_draw() {
    const u32 mask = bg_view_mask();
    if (bg_pot_work* w = bg_pot_work_of()) pot_draw_requests(*w, mask);
    bg_default_draw();
}

void bg_pot2b_draw() {
    light_group_set_ambient(bg_state.light_group_bg, POT2B_AMBIENT, POT2B_AMBIENT, POT2B_AMBIENT);
    light_group_set_ambient(bg_state.light_group_fg, POT2B_AMBIENT, POT2B_AMBIENT, POT2B_AMBIENT);
    bg_pot2_draw();
}
