// The praise stars (effect kind 23): two stars circling the head of a
// character that praises the player, for as long as that character stays in
// its slot. The ape code installs the kind at boot.
#include "ball/ape.h"
#include "ball/commend.h"
#include "core/math/math_mtx.h"
#include "core/os/frame_clock.h"
#include "effect/effect_kinds.h"
#include "render/model_disp.h"

namespace {

void end_now(effect_entry* e) {
    *effect_status(e) = EFFECT_ENDING;
}

ape* praised(const effect_entry* e) {
    if (e->player < 0 || e->player >= APE_SLOTS) return nullptr;
    ape* a = ape_slots[e->player];
    return a && a->serial == e->timer ? a : nullptr;
}

void effect23_init(effect_entry* e) {
    e->life = 60;
    if (e->player < 0 || e->player >= APE_SLOTS) end_now(e);
}

void effect23_main(effect_entry* e) {
    e->life = 60;
    if (!praised(e)) end_now(e);
}

void effect23_draw(effect_entry* e) {
    ape* a = praised(e);
    gcmf_model* star = effect_set_model(EFCMDL_STAR);
    if (!a || !star) return;
    vec3 p = {0, 0, 0.15f};
    mtx_a_push();
    mtx_a_from_translate_v(&a->position);
    mtx_a_mul_quat(&a->facing);
    mtx_a_scale_uniform(a->scale);
    if (const mtx* j = ape_get_joint_matrix(a, 3)) mtx_a_mul_right(j);
    mtx_a_tf_point_xyz(&p, 0, 0, 0.15f);
    mtx_a_pop();
    mtx line;
    commend_copy_matrix_out(&line);
    mtx_a_from_mtx_b();
    mtx_a_mul_right(&line);
    mtx_a_translate_v(&p);
    mtx_a_rotate_y(s16(game_tick_counter * 1024));
    mtx frame;
    mtx_a_to_mtx(&frame);
    for (f32 z : {0.2f, -0.2f}) {
        vec3 at;
        mtx_a_from_mtx(&frame);
        mtx_a_tf_point_xyz(&at, 0, 0.35f, z);
        mtx_a_from_translate_v(&at);
        mtx_a_scale_uniform(0.005f);
        effect_load_matrix();
        model_disp_set_cull_scale(0.005f);
        model_draw_sorted_scaled(star);
    }
}

} // namespace

void ape_praise_stars_install() {
    static const effect_ops ops = {effect23_init, effect23_main, effect23_draw, effect_default_main};
    effect_kind_set(EFFECT_PRAISE_STARS, &ops);
}
