// The hot spring of the bubble world's story scenes: ripples where the
// first ape's joints dip into the water, random splashes, the spring's
// image pass early in each view and the spring itself after the
// background.
#include "background/bg_skin.h"
#include "background/bg_worlds.h"
#include "effect/effect_kinds.h"
#include "ball/ape.h"
#include "core/math/math_mtx.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "render/gx_state.h"
#include "render/model_disp.h"
#include "render/qedisp.h"
#include "render/qeload_format.h"
#include "render/rend_efc.h"
#include "stage/stcoli_format.h"
#include "world/view_frustum.h"

#include <algorithm>
#include <cmath>

// Runs a pool of water ripples and draws the spring model. The slot's main step, skipped while
// paused, lets joints near the water line and a timed splash claim ripples, then ages the pool.
// Its draw step picks a pass by phase: the image pass sets a ready flag, and the model pass reads
// it to choose how to draw. All of them share the bubble world's work record, and return early
// when it is absent. In the joint list below, -1 ends the walk.
const s16 bg_bub2_ape_joints[BUB2_APE_JOINTS + 1] = {9, 5, 1, 24, 19, -1};

namespace {

constexpr s32 RIPPLE_FIRST_MODEL = 18;
// The effect set's plate that carries the caustic texture.
constexpr s32 SPA_CAUSTIC_MODEL = 20;
// A uniform pick from eight entries sets the odds: model 18 comes up once in eight, 17 three times
// and 19 four times.
constexpr s32 spa_ripple_picks[8] = {18, 17, 17, 17, 19, 19, 19, 19};

gcmf_model* spa_ripple_pick() {
    return effect_set_model(spa_ripple_picks[game_rand() & 7]);
}

// Hands out slots from the last down to 0 and then wraps, taking over a ripple even if it is still
// alive. The old contents stay in the slot, so the caller must set every field.
bg_bub2_ripple& spa_next_ripple(bg_bub2_work& w) {
    if (w.ripple_index < 0 || w.ripple_index >= BUB2_RIPPLES) w.ripple_index = BUB2_RIPPLES - 1;
    bg_bub2_ripple& r = w.ripples[w.ripple_index];
    w.ripple_index = w.ripple_index == 0 ? BUB2_RIPPLES - 1 : w.ripple_index - 1;
    return r;
}

void spa_joint_ripples(bg_bub2_work& w, ape* a) {
    mtx_a_from_translate_v(&a->position);
    mtx_a_scale_uniform(a->scale);
    mtx_a_translate_v(&a->body_offset);
    mtx_a_mul_quat(&a->facing);
    // The body matrix is kept aside because each joint's multiplication overwrites mtx_a.
    mtx body;
    mtx_a_to_mtx(&body);
    for (s32 n = 0; bg_bub2_ape_joints[n] >= 0; ++n) {
        const mtx* joint = ape_get_joint_matrix(a, bg_bub2_ape_joints[n]);
        if (!joint) continue;
        mtx_a_from_mtx(&body);
        mtx_a_mul_right(joint);
        // Passes the list position n, not the joint number, since n indexes joint_states. The
        // point is the translation part of the combined matrix.
        bg_bub2_spa_joint_step(w, n, {mtx_a[3][0], mtx_a[3][1], mtx_a[3][2]});
    }
}

void spa_splash(bg_bub2_work& w, const bg_object& spa) {
    gcmf_model* model = spa.model.get();
    if (!model) return;
    bg_skin_object_matrix(nullptr, spa);
    mtx_a_translate(model->centre[0], model->centre[1], model->centre[2]);
    mtx_a_rotate_y(s16(32769 + (game_rand() & 0x7fff)));
    vec3 x;
    // A random turn about the model's centre, then a random reach along x, scatters the splashes.
    // Only x and z of the result are used; the height is pinned to the water line.
    mtx_a_tf_point_xyz(&x, model->radius * bg_world_rand() * 0.5f, 0.0f, 0.0f);
    bg_bub2_ripple& r = spa_next_ripple(w);
    r.life = s16(s32((bg_world_rand() + 1.0f) * 60.0f));
    r.position = {x.x, BUB2_WATER_Y, x.z};
    r.velocity = {0.0f, 0.0f, 0.0f};
    r.size = 10.0f * (bg_world_rand() + 1.0f);
    r.growth = 5.0f * (0.5f * bg_world_rand() + 1.0f);
    r.alpha = bg_world_rand();
    r.angle = u16(32769 + (game_rand() & 0x7fff));
    r.model = spa_ripple_pick();
}

void spa_empty_layer_hook(void*) {}

} // namespace

void bg_bub2_spa_tex_hook(void* record) {
    auto* r = static_cast<bg_material_record*>(record);
    if (!r) return;
    // Two layers of the caustic texture on the mesh's own coordinates:
    // one drifting along t at twice the size, one running along s three
    // times as fine and turned across the first, so the bright bands cross.
    const gcmf_model* plate = effect_set_model(SPA_CAUSTIC_MODEL);
    const texture_object* caustic = plate && plate->texture_count ? plate->texobjs.get() : nullptr;
    mtx layer;
    mtx_a_push();
    // Scaling is applied to the coordinates before the shift, so the drift keeps its own pace: 240
    // clock ticks move this layer by 1.0 in t.
    mtx_a_from_translate(0.0f, bg_state.clock / 240.0f, 0.0f);
    mtx_a_scale_uniform(2.0f);
    mtx_a_to_mtx(&layer);
    bg_material_layer(*r, caustic, layer, BG_LAYER_FROM_TEXCOORD);
    mtx_a_from_translate(bg_state.clock / 120.0f, 0.0f, 0.0f);
    // 12288 of 65536 is a turn of 67.5 degrees.
    mtx_a_rotate_z(12288);
    mtx_a_scale_uniform(3.0f);
    mtx_a_to_mtx(&layer);
    mtx_a_pop();
    bg_material_layer(*r, caustic, layer, BG_LAYER_FROM_TEXCOORD);
}

// Emits a ripple on entering the water and on every fourth step while the joint stays there.
// Leaving resets the count, so the next entry emits at once.
void bg_bub2_spa_joint_step(bg_bub2_work& w, s32 n, const vec3& p) {
    bg_bub2_joint_state& s = w.joint_states[n];
    // The last position is updated even out of the water, so the entry ripple gets its velocity
    // from the latest movement.
    const vec3 q = s.last;
    s.last = p;
    // Written as a negated test so that a NaN height also counts as out of the water.
    if (!(std::fabs(p.y - BUB2_WATER_Y) <= 20.0f)) {
        s.in_water = 0;
        s.ticks = 0;
        return;
    }
    if ((s.ticks & 3) == 0) {
        bg_bub2_ripple& r = spa_next_ripple(w);
        r.life = s16(s32((bg_world_rand() + 0.5f) * 60.0f));
        r.position = {p.x, BUB2_WATER_Y, p.z};
        // The ripple inherits half the joint's movement: a step of 4 in x gives a velocity of 2.
        r.velocity = {(p.x - q.x) / 2.0f, 0.0f, (p.z - q.z) / 2.0f};
        r.size = 50.0f * (bg_world_rand() + 1.0f);
        r.growth = 5.0f * (0.5f * bg_world_rand() + 1.0f);
        r.alpha = bg_world_rand();
        r.angle = u16(32769 + (game_rand() & 0x7fff));
        r.model = s.in_water ? spa_ripple_pick() : effect_set_model(RIPPLE_FIRST_MODEL);
    }
    s.in_water = 1;
    s.ticks += 1;
}

void bg_bub2_spa_init(rend_efc_slot* slot) {
    slot->phase_mask = 0x1c;
    slot->work = nullptr;
    bg_bub2_work* w = bg_bub2_work_of();
    // Only the spring's own model pass draws it regardless of this flag, which that pass does not
    // test.
    if (w && w->spa) w->spa->flags |= BG_OBJ_HIDDEN;
}

void bg_bub2_spa_main(rend_efc_slot*) {
    if (bg_is_paused()) return;
    bg_bub2_spa_ripples_main(bg_view_mask());
}

void bg_bub2_spa_draw(s32 phase, rend_efc_slot*) {
    if (phase == REND_EFC_PHASE_AFTER_BG) bg_bub2_spa_model_draw();
    else if (phase == REND_EFC_PHASE_VIEW_START) bg_bub2_spa_image_draw();
}

void bg_bub2_spa_ripples_main(u32 mask) {
    bg_bub2_work* w = bg_bub2_work_of();
    if (!w) return;
    const bg_object* spa = w->spa.get();
    // When the spring is not in the view mask nothing ages either, so live ripples freeze until it
    // returns.
    if (!spa || !(spa->flags & mask)) return;
    if (ape* a = ape_slot_get(0)) spa_joint_ripples(*w, a);
    // One splash every sixteen frames.
    if ((frame_counter & 15) == 0) spa_splash(*w, *spa);
    for (bg_bub2_ripple& r : w->ripples) {
        if (r.life == 0) continue;
        r.velocity.x *= 0.98f;
        r.velocity.z *= 0.98f;
        r.position.x += r.velocity.x;
        r.position.z += r.velocity.z;
        r.growth *= 0.998f;
        r.size += r.growth;
        r.life -= 1;
        // The factors multiply out to a straight fade over the last 15 steps: alpha 0.6 at life 15
        // becomes 0.56 at 14 and reaches 0 with life 0. Before that, alpha closes a tenth of its
        // gap to 1 each step.
        if (r.life < 15)
            r.alpha *= f32(r.life) / f32(r.life + 1);
        else
            r.alpha += 0.1f * (1.0f - r.alpha);
    }
}

// The pass renders into a target nothing shows or samples: it keeps its
// bookkeeping (the region, the image-ready flag, the view put back) and
// leaves the frame and its depth as they were.
void bg_bub2_spa_image_draw() {
    bg_bub2_work* w = bg_bub2_work_of();
    if (!w) return;
    if (!bg_scene_status_event_hook()) {
        w->image_ready = 0;
        return;
    }
    if (!w->spa) return;
    f32 vp[6];
    GXGetViewportv(vp);
    // Whole pixels, at most 256 a side: a 640 by 448 view gives 256 by 256.
    const f32 region_w = std::min(std::trunc(vp[2]), 256.0f);
    const f32 region_h = std::min(std::trunc(vp[3]), 256.0f);
    GXUploadViewProjection(vp[0], vp[1], region_w, region_h, 0.0f, 1.0f);
    GXSetScissor(s32(vp[0]), s32(vp[1]), s32(region_w), s32(region_h));
    w->image_ready = 1;
    GXUploadViewProjection(vp[0], vp[1], vp[2], vp[3], vp[4], vp[5]);
    GXSetScissor(s32(vp[0]), s32(vp[1]), s32(vp[2]), s32(vp[3]));
}

void bg_bub2_spa_model_draw() {
    bg_bub2_work* w = bg_bub2_work_of();
    const bg_object* spa = w ? w->spa.get() : nullptr;
    gcmf_model* model = spa ? spa->model.get() : nullptr;
    if (!model) return;
    bg_skin_object_matrix(&bg_world_flat_view(), *spa);
    const vec3 centre = bg_model_centre(model);
    if (!view_point_visible_b(&centre, model->radius * spa->scale[0])) return;
    mtx matrix;
    mtx_a_to_mtx(&matrix);
    GXLoadPosMtxImm(&matrix, 0);
    GXLoadNrmMtxImm(&matrix, 0);
    if (model->matrix_count) qedisp_copy_rest_matrices(model, nullptr);
    // The previous hook is put back after drawing, so later models do not inherit this one. The
    // early returns all come before the swap.
    const model_material_hook previous = model_disp_set_material_hook(spa_empty_layer_hook);
    if (!w->image_ready) {
        model_draw_sorted(model);
    } else {
        model_draw_raw_alpha(model);
        model_draw_raw(model);
    }
    model_disp_set_material_hook(previous);
}
