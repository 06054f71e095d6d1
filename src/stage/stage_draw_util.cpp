/*
 * Gives the stage passes their shared matrix, visibility and texture-scroll steps. Callers build
 * matrix A first; it is then loaded for drawing or used to test a model's bounds.
 */
#include "stage/stage_draw_util.h"

#include "core/math/math_mtx.h"
#include "render/common_sets.h"
#include "render/gx_state.h"
#include "render/model_disp.h"
#include "render/qeload.h"
#include "stage/stage_event.h"
#include "world/view_frustum.h"

#include <cmath>

void stage_load_matrix() {
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&mtx_a, 0);
}

void stage_place(const f32 pos[3], const s16 rot[3]) {
    mtx_a_translate(pos[0], pos[1], pos[2]);
    mtx_a_rotate_z(rot[2]);
    mtx_a_rotate_y(rot[1]);
    mtx_a_rotate_x(rot[0]);
}

bool stage_model_in_view(const gcmf_model* model, f32 scale) {
    const auto* centre = reinterpret_cast<const vec3*>(model->centre);
    const auto* box = reinterpret_cast<const view_box*>(model->box);
    return view_sphere_visible(centre, box, model->radius, scale) != 0;
}

gcmf_model* stage_common_model(u32 n) {
    return common_model(n);
}

void stage_tex_mtx(mtx* out, f32 u, f32 v) {
    mtx_identity(out);
    (*out)[3][0] = u;
    (*out)[3][1] = v;
    (*out)[3][2] = 1.0f;
}

void stage_scroll_apply(const tex_scroll* scroll) {
    f32 clock = f32(stage_state.frame) / 60.0f;
    // The remainder keeps the offset within one repeat of the texture: speed 0.25 at frame 300 is
    // 5 seconds, so 1.25 becomes 0.25. V runs against its speed's sign.
    f32 u = std::fmod(scroll->speed_u * clock, 1.0f);
    f32 v = std::fmod(-scroll->speed_v * clock, 1.0f);
    mtx t;
    stage_tex_mtx(&t, u, v);
    model_disp_set_tex_mtx(0, &t);
    model_disp_enable_tex_mtx(1);
}
