// The bonus rooms. Type 10 is a night sky of twinkling star points, and the
// only background that answers a banana: every banana picked up sends a
// shooting star across the picker's view. Type 26 is a glass-domed room
// under a turning sky whose angle drives the lights' day and night, with
// star-light glows and drifting clouds.
#include "background/bg_worlds.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_proj.h"
#include "core/math/math_quat.h"
#include "core/math/math_vec.h"
#include "core/os/game_rand.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/model_color.h"
#include "render/model_disp.h"
#include "render/model_helpers.h"
#include "render/ordering_table.h"
#include "render/qeload_format.h"
#include "render/world_draw.h"
#include "stage/stcoli_format.h"
#include "world/ball_record.h"
#include "world/camera_record.h"
#include "world/view_frustum.h"

#include <algorithm>
#include <cmath>

// Runs two separate rooms that share nothing but small helpers. In the first, bg_bns_init collects
// star positions, bg_bns_main turns a phase per star into a colour, and bg_bns_draw uses that
// colour for both tint and size; bg_bns_notify launches a shooting star. In the second, the roll
// angle of the sky object is the clock: bg_bns2_main derives a day share from it and eases the
// sun, the fill light and the ambient towards matching colours. bg_bns2_draw notes which lights
// are in view and queues glow_pass, which reads those notes later in the frame. Much of this works
// through the global matrix A, so the order of matrix calls matters.
static_assert(sizeof(bg_bns_work) <= 2144);
static_assert(sizeof(bg_bns2_work) <= 8000);

// The type test comes first because bg_state.work is untyped: under another background the same
// pointer holds a different structure.
bg_bns_work* bg_bns_work_of() {
    return bg_type == 10 && bg_state.work ? static_cast<bg_bns_work*>(bg_state.work) : nullptr;
}

bg_bns2_work* bg_bns2_work_of() {
    return bg_type == 26 && bg_state.work ? static_cast<bg_bns2_work*>(bg_state.work) : nullptr;
}

namespace {



void load_a() {
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&mtx_a, 0);
}

u8 bg_bns_model_cb(s32 row, gma_entry* e) {
    bg_bns_work* w = bg_bns_work_of();
    gcmf_model* m = e->model.get();
    if (!w || !m) return 1;
    if (row == 0) w->shotstar = m;
    if (row == 1) w->starlight = m;
    if (row == 2 && w->star_count < 64) {
        // These models serve as markers here: the model's centre is kept as a star position, and
        // what gets drawn there is the `starlight` model. A 65th marker is ignored.
        bg_bns_star& s = w->stars[w->star_count++];
        for (s32 k = 0; k < 3; ++k)
            s.pos[k] = m->centre[k];
    }
    return 1;
}

u8 bg_bns_object_cb(s32, bg_object* o) {
    if (bg_bns_work* w = bg_bns_work_of()) w->main_object = o;
    return 1;
}

constexpr bg_name_row bns_models[] = {
    {1, "BNS_SHOTSTAR"}, {0, "STARLIGHT_"}, {0, "STARPOINT"}, {0, nullptr}};
constexpr bg_name_row bns_objects[] = {{1, "BNS_MAIN"}, {0, nullptr}};

} // namespace

void bg_bns_init() {
    bg_default_init();
    bg_state.module_hook = nullptr;
    bg_bns_work* w = bg_bns_work_of();
    if (!w) return;
    // Once the models have been found, a later init keeps the pointers and star positions and
    // skips the search. Resetting star_count outside this branch would lose the stars. The main
    // object, in contrast, is looked up again each time.
    if (!w->models_found) {
        w->star_count = 0;
        bg_find_models_by_name(bns_models, bg_bns_model_cb);
        w->models_found = 1;
    }
    w->main_object = nullptr;
    bg_world_find_objects(bns_objects, bg_bns_object_cb);
    for (s32 i = 0; i < w->star_count; ++i) {
        bg_bns_star& s = w->stars[i];
        // The mask limits the start to the first half of the circle, where the sine is not
        // negative, so the stars begin in the brighter half of their cycle.
        s.phase = u16(game_rand() & 0x7fff);
        // A random 0 gives 65536 / 180 = 364 per frame, a full twinkle in about 180 frames; a
        // random 1 gives 546, about 120 frames.
        s.speed = s16(s32(65536.0f * (1.0f + 0.5f * bg_world_rand()) / 180.0f));
    }
}

void bg_bns_main() {
    bg_default_main();
    bg_bns_work* w = bg_bns_work_of();
    if (bg_is_paused() || !w) return;
    for (s32 i = 0; i < w->star_count; ++i) {
        bg_bns_star& s = w->stars[i];
        // The 16-bit phase wraps at a full circle by itself.
        s.phase = u16(s.phase + s.speed);
        // Brightness swings between 0.5 and 1.0. The factors below tint it warm: at 0.5 the colour
        // is (0.55, 0.525, 0.5), while near 1.0 red and green are capped and the star turns white.
        const f32 v = 0.5f + 0.25f * (1.0f + ang_sin(s.phase));
        s.rgb[0] = std::min(1.1f * v, 1.0f);
        s.rgb[1] = std::min(1.05f * v, 1.0f);
        s.rgb[2] = v;
    }
}

void bg_bns_draw() {
    bg_default_draw();
    bg_bns_work* w = bg_bns_work_of();
    // Without the main object the star points have no frame: none drawn.
    const bg_object* o = w ? w->main_object.get() : nullptr;
    gcmf_model* light = w ? w->starlight.get() : nullptr;
    if (!o || !light) return;
    bg_world_object_matrix(&bg_world_flat_view(), *o);
    // Depth is tested but not written, so the overlapping star glows do not cut into each other.
    // The setting is put back after the loop.
    model_disp_set_zmode(1, GX_CMP_LEQUAL, 0);
    const bool clip = (draw_pass_flags & 0x4) != 0;
    for (s32 i = 0; i < w->star_count; ++i) {
        const bg_bns_star& s = w->stars[i];
        // Brighter stars are also larger: the dimmest colour sums to 1.575 and gives 1.18, full
        // white gives 2.25.
        const f32 k = 0.75f * (s.rgb[0] + s.rgb[1] + s.rgb[2]);
        if (clip) {
            const vec3 p = {s.pos[0] * o->scale[0], s.pos[1] * o->scale[1], s.pos[2] * o->scale[2]};
            // Allows for the star's drawn radius, so one that still reaches across the plane is
            // kept.
            if (plane_dist_a(&p) < -(light->radius * k)) continue;
        }
        mtx_a_push();
        mtx_a_translate(s.pos[0], s.pos[1], s.pos[2]);
        mtx_a_identity_rot();
        const f32 z = mtx_a[3][2];
        if (z < -30.0f) {
            // Pulls the star 26 units towards the eye along its line of sight. At z = -100, f =
            // 0.74 and the new z is -74. Scaling the size by the same f keeps its place and size
            // on screen unchanged; just the depth differs. The test above keeps f positive, since
            // beyond -30 at least 4 units of distance remain.
            const f32 f = (26.0f + z) / z;
            mtx_a[3][0] *= f;
            mtx_a[3][1] *= f;
            mtx_a[3][2] *= f;
            mtx_a_scale_uniform(k * f);
            model_disp_set_color(s.rgb[0], s.rgb[1], s.rgb[2], 1.0f);
            load_a();
            model_draw_scaled(light);
            model_color_apply();
        }
        mtx_a_pop();
    }
    model_disp_set_zmode(1, GX_CMP_LEQUAL, 1);
}

// Answers the values 0 and 1 and ignores others. The start point is chosen in the player's view
// space and then carried into the world, so the star appears where that player is looking.
void bg_bns_notify(s32 bunch) {
    if (bunch != 0 && bunch != 1) return;
    effect_entry d = {};
    d.kind = EFFECT_FIREWORK;
    // Without a current ball the first camera is used; the clamp keeps the index inside the four
    // cameras.
    const s32 player = nowball ? std::clamp<s32>(nowball->player, 0, 3) : 0;
    d.player = s16(player);
    const camera& cam = camera_pool[player];
    mtx_a_from_mtx(&cam.flat_view);
    const f32 t = cam.tan_half_fov;
    vec3 p;
    p.z = -(120.0f + 225.0f * bg_world_rand());
    // At depth |z| this spreads x over 4/3 * |z| * t to either side, the half width of a 4:3 view.
    // The height below is 1.1 times the half height, so the star starts just above the top edge
    // and falls into sight.
    p.x = -(8.0f / 3.0f) * p.z * t * (bg_world_rand() - 0.5f);
    p.y = -1.1f * p.z * t;
    mtx_a_rigid_inv_tf_point(&p, &d.pos);
    // Speed grows with distance so that far stars do not seem to crawl: at z = -150 the factor is
    // 0.5, and the fall is at least 1.5 per frame.
    const f32 s = -p.z / 300.0f;
    d.vel.x = s * (1.0f + bg_world_rand());
    d.vel.y = -s * (3.0f + bg_world_rand());
    d.vel.z = s * (1.0f + bg_world_rand());
    vec3 eye;
    // Needs the camera view still in matrix A. Inverting its origin gives the eye position, from
    // which the star's angles are taken.
    mtx_a_rigid_inv_origin(&eye);
    dir_to_angles_xy(&eye, &d.pos, &d.rot[0], &d.rot[1]);
    d.rot[2] = s16(game_rand() & 0x7fff);
    effect_create(&d);
}

// Type 26.
namespace {

// `row` is the index in bns2_objects, so the table and this switch must be changed together.
// Matches beyond an array's capacity are dropped; for the sky the last match stays.
u8 bg_bns2_object_cb(s32 row, bg_object* o) {
    bg_bns2_work* w = bg_bns2_work_of();
    if (!w) return 1;
    switch (row) {
    case 0:
        if (w->glass_count < 16) w->glass[w->glass_count++] = o;
        break;
    case 1:
        w->sky = o;
        ++w->sky_count;
        break;
    case 2:
        if (w->light_count < 32) w->lights[w->light_count++].object = o;
        break;
    default:
        if (w->cloud_count < 6) w->clouds[w->cloud_count++] = o;
        break;
    }
    return 1;
}

constexpr bg_name_row bns2_objects[] = {
    {1, "BNS_GLASS"}, {1, "BNS_SKY"}, {1, "BNS_STAR_LIGHT"}, {0, "BNS_SKY_KUMO_"}, {0, nullptr}};

// The direction that -z takes after the yaw and then the pitch. It overwrites matrix A, so a
// caller must not expect its own matrix to survive.
vec3 forward_of(s16 yaw, s16 pitch) {
    mtx_a_from_rot_y(yaw);
    mtx_a_rotate_x(pitch);
    vec3 d;
    mtx_a_tf_vec_xyz(&d, 0.0f, 0.0f, -1.0f);
    return d;
}

void ease(f32* c, const f32 rate[3], const f32 target[3]) {
    for (s32 k = 0; k < 3; ++k)
        c[k] += rate[k] * (target[k] - c[k]);
}

struct glow_request {
    ot_request head;
};

// Called from the ordering table, after bg_bns2_draw has queued it, which is why it fetches the
// work and the camera afresh. The first loop updates the glow levels, the second draws them with
// the matrices saved for lights marked `seen`.
void glow_pass(ot_request*) {
    bg_bns2_work* w = bg_bns2_work_of();
    if (!w || !camera_current) return;
    const s32 cam = std::clamp<s32>(camera_current_id, 0, 3);
    const f32 cot = camera_current->cot_half_fov;
    const f32 aspect = camera_current->aspect != 0.0f ? camera_current->aspect : 1.0f;
    for (s32 i = 0; i < w->light_count; ++i) {
        bg_bns2_light& l = w->lights[i];
        if (!l.seen) continue;
        const f32 x = l.matrix[3][0], y = l.matrix[3][1], z = l.matrix[3][2];
        const f32 sx = z != 0.0f ? -x * cot / (aspect * z) : 0.0f;
        const f32 sy = z != 0.0f ? -y * cot / z : 0.0f;
        for (s32 k = 0; k < 2; ++k) {
            f32& g = l.glow[k];
            // Rises towards 1 and falls towards -0.1, not 0. The negative goal lets a fading glow
            // cross zero after a few steps instead of creeping up on it for ever; from 1.0 the
            // first step down gives 0.78. Negative levels count as zero when drawn.
            g += l.samples[cam][k].result ? 0.1f * (1.0f - g) : 0.2f * (-0.1f - g);
        }
        // Turns the glow with the light's place on screen: at the middle of the top edge sy is 1
        // and the angle is 8192, an eighth of a circle.
        l.spin = u16(s32(8192.0f * (sy + 0.7f * sx)));
    }
    // Lets the glow cover nearer geometry as well; whether it shows at all is decided by the
    // samples, not by the depth test.
    model_disp_set_zmode(1, GX_CMP_ALWAYS, 0);
    for (s32 i = 0; i < w->light_count; ++i) {
        bg_bns2_light& l = w->lights[i];
        const bg_object* o = l.object.get();
        if (!l.seen || !o || !o->model) continue;
        // Each of the two samples gives up to half the strength. With one at 1.0 and the other
        // dark, k is 0.5, so the colour is halved and the scale is 0.75.
        const f32 sum = std::max(l.glow[0], 0.0f) + std::max(l.glow[1], 0.0f);
        if (!(sum > 0.0f)) continue;
        const f32 k = sum / 2.0f;
        mtx_a_from_mtx(&l.matrix);
        mtx_a_rotate_x(s16(l.spin));
        const f32 c = (1.0f - o->fade) * k;
        model_disp_set_color(c, c, c, 1.0f);
        mtx_a_scale_uniform(0.5f + 0.5f * k);
        load_a();
        model_draw(o->model.get());
    }
    model_disp_set_zmode(1, GX_CMP_LEQUAL, 1);
    model_color_apply();
}

} // namespace

void bg_bns2_init() {
    bg_default_init();
    bg_bns2_work* w = bg_bns2_work_of();
    if (w) {
        w->sky_count = w->glass_count = w->light_count = w->cloud_count = 0;
        w->sky = nullptr;
        bg_world_find_objects(bns2_objects, bg_bns2_object_cb);
        if (w->sky) {
            // d1 is the light direction at a sky angle of zero and d2 the one at half a turn. Half
            // a turn about the line midway between two directions swaps them, so their normalised
            // sum serves as the axis.
            const vec3 d1 = forward_of(24576, 8192);
            const vec3 d2 = forward_of(28416, -16384);
            vec3 axis = {d1.x + d2.x, d1.y + d2.y, d1.z + d2.z};
            // Two opposite directions would sum to zero and leave no axis, hence the fallback.
            if (vec_normalize_len(&axis) == 0.0f) axis = d1;
            w->sun_axis = d1;
            w->turn_axis = axis;
            for (s32 k = 0; k < 3; ++k) {
                w->ambient[k] = 0.6f;
                w->ambient_vel[k] = 0.0f;
            }
        }
        for (s32 i = 0; i < w->light_count; ++i) {
            bg_bns2_light& l = w->lights[i];
            const bg_object* o = l.object.get();
            const f32 radius = o && o->model ? o->model->radius : 0.0f;
            for (auto& s : l.samples)
                s[0] = s[1] = {};
            for (auto& off : l.offsets) {
                off[0] = 0.1f * radius * o->scale[0] * (bg_world_rand() - 0.5f);
                off[1] = 0.1f * radius * o->scale[1] * (bg_world_rand() - 0.5f);
            }
            l.glow[0] = l.glow[1] = 0.0f;
        }
    }
    // A global flag that outlives this background's work, so bg_bns2_exit has to clear it again.
    draw_pass_flags |= DRAW_PASS_SORTED_BANANAS;
}

void bg_bns2_exit() {
    draw_pass_flags &= ~DRAW_PASS_SORTED_BANANAS;
}

void bg_bns2_main() {
    bg_default_main();
    bg_bns2_work* w = bg_bns2_work_of();
    // Without a sky there is no angle to follow, and the axes and the ambient have not been set up
    // by init either.
    if (bg_is_paused() || !w || !w->sky) return;
    const s16 turn = w->sky->rot[2];
    // Adding a quarter turn to the sine gives a cosine, so L is 1 at angle 0, 0.5 at a quarter
    // turn and 0 at half a turn. D is the night share, and L + D is 1.
    const f32 L = 0.5f * (1.0f + ang_sin(u16(turn + 16384))), D = 1.0f - L;
    if (light_slot* sun = light_find(4, 0)) {
        quat q;
        quat_from_axis_angle(&q, &w->turn_axis, turn);
        mtx_a_from_quat(&q);
        vec3 target;
        mtx_a_tf_vec(&w->sun_axis, &target);
        // Blends direction vectors, not angles, so the light takes the short way and does not jump
        // where an angle wraps. A tenth of the gap is closed per frame.
        vec3 current = forward_of(sun->angle_y, sun->angle_x);
        current = {current.x + 0.1f * (target.x - current.x), current.y + 0.1f * (target.y - current.y),
                   current.z + 0.1f * (target.z - current.z)};
        mtx_to_angles(&current, &sun->angle_x, &sun->angle_y);
        const f32 rate[3] = {0.015f, 0.012f, 0.01f};
        // White by day, (0.5, 0.55, 0.6) at full night, and a straight mix in between. The fill
        // light below uses the same scheme with a brighter, bluer night.
        const f32 aim[3] = {L + 0.5f * D, L + 0.55f * D, L + 0.6f * D};
        ease(sun->colour, rate, aim);
    }
    if (light_slot* fill = light_find(1, 0)) {
        const f32 rate[3] = {0.017f, 0.014f, 0.012f};
        const f32 aim[3] = {L + 0.65f * D, L + 0.7f * D, L + 0.9f * D};
        ease(fill->colour, rate, aim);
    }
    const f32 damp[3] = {0.92f, 0.92f, 0.9f};
    const f32 night[3] = {0.4f, 0.45f, 0.6f};
    for (s32 k = 0; k < 3; ++k) {
        w->ambient_vel[k] *= damp[k];
        // A damped spring: the gap to the target feeds a velocity that then moves the ambient. By
        // day the target is 0.6 in each channel; by night red and green sink and blue stays at
        // 0.6. The velocity can carry the value past its target, so it is clamped on the way to
        // the light while the stored value is left free.
        w->ambient_vel[k] += 0.05f * (0.6f * L + night[k] * D - w->ambient[k]);
        w->ambient[k] += w->ambient_vel[k];
    }
    light_set_ambient(std::clamp(w->ambient[0], 0.0f, 1.0f), std::clamp(w->ambient[1], 0.0f, 1.0f),
                      std::clamp(w->ambient[2], 0.0f, 1.0f));
}

void bg_bns2_draw() {
    bg_bns2_work* w = bg_bns2_work_of();
    if (!w) {
        bg_default_draw();
        return;
    }
    const u32 mask = bg_view_mask();
    const mtx& view = bg_world_flat_view();
    for (s32 i = 0; i < w->glass_count; ++i) {
        bg_object* o = w->glass[i].get();
        if (!o || !o->model || !(o->flags & mask)) continue;
        // Taken out of the default draw even when the visibility test below rejects it, since the
        // glass is handled here.
        o->flags &= ~BG_OBJ_VISIBLE;
        bg_world_object_matrix(&view, *o);
        const gcmf_model* m = o->model.get();
        const vec3 c = bg_model_centre(m);
        if (!view_point_visible_b(&c, m->radius * o->scale[0])) continue;
        model_group_block block = {};
        block.count = 1;
        block.models[0] = o->model.get();
        mtx_a_to_mtx(&block.matrices[0]);
        model_put_deferred(&block);
    }
    model_disp_set_zmode(1, GX_CMP_LEQUAL, 0);
    for (s32 i = 0; i < w->light_count; ++i) {
        bg_bns2_light& l = w->lights[i];
        // Cleared before the tests that can skip this light, so glow_pass does not reuse a matrix
        // from an earlier frame.
        l.seen = 0;
        bg_object* o = l.object.get();
        if (!o || !o->model || !(o->flags & BG_OBJ_VISIBLE) || !(o->flags & mask)) continue;
        // Written as a negated comparison so that a fully faded light and a NaN are both skipped.
        if (!(o->fade < 1.0f) || o->scale[0] == 0.0f) continue;
        o->flags &= ~BG_OBJ_VISIBLE;
        bg_world_object_matrix(&view, *o);
        // Saved because glow_pass runs later, when matrix A holds something else.
        mtx_a_to_mtx(&l.matrix);
        const gcmf_model* m = o->model.get();
        const vec3 c = bg_model_centre(m);
        if (!view_point_visible(&c, m->radius, o->scale[0])) continue;
        l.seen = 1;
        if (o->fade != 0.0f) model_disp_set_alpha(1.0f - o->fade);
        load_a();
        model_draw_sorted(o->model.get());
    }
    model_disp_set_zmode(1, GX_CMP_LEQUAL, 1);
    // If no room is left in the table, this frame simply has no glows, and their levels stay as
    // they are.
    if (auto* r = reinterpret_cast<glow_request*>(ot_alloc(sizeof(glow_request)))) {
        r->head.set_draw(glow_pass);
        ot_insert(ot_set_key(0), &r->head);
    }
    // The clouds are hidden from the default draw and drawn after it, so that they blend over the
    // scenery already in place.
    for (s32 i = 0; i < w->cloud_count; ++i)
        if (bg_object* o = w->clouds[i].get()) o->flags &= ~BG_OBJ_VISIBLE;
    bg_default_draw();
    for (s32 i = 0; i < w->cloud_count; ++i) {
        bg_object* o = w->clouds[i].get();
        if (!o || !o->model || !(o->flags & mask)) continue;
        bg_world_object_matrix(&view, *o);
        gcmf_model* m = o->model.get();
        const vec3 c = bg_model_centre(m);
        const view_box box = bg_model_box(m);
        if (!view_sphere_visible(&c, &box, m->radius, o->scale[0])) continue;
        load_a();
        model_draw(m);
    }
}
