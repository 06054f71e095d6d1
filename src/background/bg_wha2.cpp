// The whale world: a soft wave sheet whose joints swell about their rest
// places, are pushed out of hidden spheres and hang from their neighbours,
// and the light that the height of the whale's mouth sets.
#include "background/bg_skin.h"
#include "background/bg_worlds.h"
#include "ball/ball_draw.h"
#include "ball/commend.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_quat.h"
#include "core/math/math_vec.h"
#include "core/memory/alloc.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qedisp.h"
#include "render/qeload_format.h"
#include "render/rend_efc.h"
#include "render/world_draw.h"
#include "stage/stcoli_format.h"
#include "world/camera_record.h"
#include "world/view_frustum.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Animates a skinned wave sheet, queues it for drawing and blends the world's light by the mouth's
// height. Init finds the models and objects and builds one wave_joint per model matrix. Each
// unpaused tick sets the light, brings the balls into the sheet's space, moves the free joints and
// then builds the joint matrices, in that order, since each step reads the results of earlier
// ones. Drawing queues a request whose callback copies those matrices into the scratch table, and
// exit frees the joints and resets the ball colour.
static_assert(sizeof(bg_wha2_work) <= 1552);

bg_wha2_work* bg_wha2_work_of() {
    // The work area belongs to whichever world is loaded, so the type is checked before the cast;
    // callers must handle null.
    return bg_type == 32 && bg_state.work ? static_cast<bg_wha2_work*>(bg_state.work) : nullptr;
}

namespace {

f32 wha2_length_of(const vec3& v) {
    return std::sqrt(vec3_dot(v, v));
}
vec3 wha2_minus(const vec3& a, const vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

u8 wha2_model_cb(s32 row, gma_entry* e) {
    bg_wha2_work* w = bg_wha2_work_of();
    if (!w || !e->model) return 1;
    // Row 1, the wave texture: our sets carry their textures in the model's
    // own objects, which the loader has set up already.
    if (row == 0) w->skin_model = e->model.get();
    return 1;
}

// The row numbers are positions in wha2_objects. Balls are appended until the four places are
// taken, and further ones are ignored.
u8 wha2_object_cb(s32 row, bg_object* o) {
    bg_wha2_work* w = bg_wha2_work_of();
    if (!w) return 1;
    switch (row) {
    case 0: w->skin_object = o; break;
    case 1:
        if (w->ball_count < 4) w->balls[w->ball_count++].object = o;
        break;
    case 2: w->mouth = o; break;
    default: break;
    }
    return 1;
}

// The order of these rows and of the objects below is tied to the row numbers that the two
// callbacks test.
constexpr bg_name_row wha2_models[] = {{1, "WHA_WAVE_A_skin"}, {1, "WHA_WAVE_PAT_C"}, {0, nullptr}};
constexpr bg_name_row wha2_objects[] = {
    {1, "WHA_WAVE_A_skin"}, {0, "WAVE_BALL_"}, {1, "WHA_MOUTH_A"}, {0, nullptr}};

void wha2_rend_parked_init(rend_efc_slot* slot) {
    slot->phase_mask = 4;
    slot->work = nullptr;
}
void wha2_rend_nothing(rend_efc_slot*) {}
void wha2_rend_draw_nothing(s32, rend_efc_slot*) {}
// An effect kind that does no work: its init sets the slot's phase mask and clears its work
// pointer, and the other three callbacks are empty.
constexpr rend_efc_kind wha2_rend_kind = {wha2_rend_parked_init, wha2_rend_nothing, wha2_rend_nothing,
                                          wha2_rend_draw_nothing};

s16 wha2_speed_draw() {
    // A draw of 0.5 gives 218.45 * 0.9, cut to 196 per tick, so one cycle takes about 334 ticks.
    // The spread keeps neighbouring joints from swinging in step.
    return s16(s32(218.45333f * (0.8f + 0.2f * bg_world_rand())));
}

// Gives each joint its rest pose and random swings, then links them through the skin table. The
// count stays 0 until the array exists, so the loops in bg_wha2_main have nothing to do after an
// early return.
void wha2_joints_setup(bg_wha2_work& w) {
    gcmf_model* model = w.skin_model.get();
    const s32 n = model ? model->matrix_count : 0;
    w.joint_count = 0;
    if (n == 0) return;
    // A table that does not fit the scratch leaves the sheet in its bind
    // pose.
    mtx** list = bg_skin_scratch_list(n);
    if (!list) {
        OSReport("bg_whale: %d joints do not fit the scratch\n", n);
        return;
    }
    qedisp_copy_rest_matrices(model, list);
    auto* joints = static_cast<wave_joint*>(heap_alloc_or_panic(
        bg_skin_heap(StageHeap), u32(n) * sizeof(wave_joint), "bg_whale", 1174));
    std::memset(joints, 0, u32(n) * sizeof(wave_joint));
    w.joints = joints;
    w.joint_count = n;
    // Drawn once for the whole sheet, because the joints must share one slope of phase over z to
    // form a wave. A draw of 0.5 gives 65536, one full cycle over a length equal to the model's
    // radius.
    const f32 k = 32768.0f * (1.0f + 2.0f * bg_world_rand());
    for (s32 i = 0; i < n; ++i) {
        wave_joint& j = joints[i];
        const mtx& bind = *list[i];
        // Joints start fixed and are freed below only when they have a neighbour at a real
        // distance.
        j.flags = WAVE_JOINT_FIXED;
        j.rest_position = {bind[3][0], bind[3][1], bind[3][2]};
        mtx_copy(&bind, &j.rest_rotation);
        j.rest_rotation[3][0] = j.rest_rotation[3][1] = j.rest_rotation[3][2] = 0.0f;
        j.hang = nullptr;
        j.position = j.rest_position;
        j.up = {0.0f, 1.0f, 0.0f};
        j.scale = 1.0f;
        for (f32& a : j.amplitude)
            a = 20.0f * (1.0f + bg_world_rand());
        j.phase[0] = s16(game_rand() & 0x7fff);
        // Phase y grows along z, so the swell runs over the sheet as a wave.
        if (model->radius != 0.0f) {
            const f32 p = j.rest_position.z / model->radius * k;
            // The limit keeps the float inside s32 range for the cast; the cast to s16 then wraps
            // it to an angle.
            j.phase[1] = std::fabs(p) < 2.0e9f ? s16(s32(p)) : 0;
        }
        j.phase[2] = s16(game_rand() & 0x7fff);
        for (s16& s : j.speed)
            s = wha2_speed_draw();
        // The twist swings to either side by at most this: a draw of 1 gives 2048, or 11.25
        // degrees.
        j.twist_amplitude = 4096.0f * (bg_world_rand() - 0.5f);
        j.twist_phase = s16(game_rand() & 0x7fff);
        j.twist_speed = wha2_speed_draw();
        // Swells the joint's scale around 1: a draw of 1 gives 0.2, so the scale runs from 0.8 to
        // 1.2.
        j.scale_amplitude = 0.4f * (bg_world_rand() - 0.5f);
        j.scale_phase = s16(game_rand() & 0x7fff);
        j.scale_speed = wha2_speed_draw();
    }
    s16 table[256];
    if (!qedisp_get_skin_table(model, table)) return; // every joint stays in its bind pose
    for (s32 i = 0; i < n; ++i) {
        const s32 k2 = table[i];
        if (k2 < 0) continue;
        // The links run from the named joint to the one naming it: if table[3] is 2, joint 2 hangs
        // from joint 3 and stretches toward it. When several entries name the same joint, the last
        // one stays.
        wave_joint& hung = joints[k2];
        hung.hang = &joints[i];
        const vec3 d = wha2_minus(joints[i].rest_position, hung.rest_position);
        hung.rest_length = wha2_length_of(d);
        // Joints on the same spot have no direction and would divide by zero, so the hung joint
        // stays fixed.
        if (hung.rest_length > 0.0f) {
            const f32 inv = 1.0f / hung.rest_length;
            hung.rest_direction = {d.x * inv, d.y * inv, d.z * inv};
            hung.flags &= ~WAVE_JOINT_FIXED;
        }
    }
}

void wha2_cameras_near_plane() {
    // Set again each tick, even while paused, so the plane returns to 1.0 once the commend scene
    // is over.
    const f32 near = commend_active() ? 0.24f : 1.0f;
    for (camera& c : camera_pool)
        c.near_plane = near;
}

void wha2_mouth_lighting(bg_wha2_work& w, u32 mask) {
    const bg_object* m = w.mouth.get();
    if (!m || !(m->flags & mask)) return;
    const f32 s = m->scale[1];
    // Maps the mouth's height to 0 at -450 and 1 at -50, in units of its own scale: with a scale
    // of 1, a height of -250 gives 0.5. A scale of 0 keeps the last value and avoids the division.
    if (s != 0.0f) w.mouth_t = std::clamp((m->pos[1] + 450.0f * s) / (400.0f * s), 0.0f, 1.0f);
    const f32 t = w.mouth_t;
    const f32 lo_a[3] = {w.low_ambient.x, w.low_ambient.y, w.low_ambient.z};
    const f32 hi_a[3] = {w.high_ambient.x, w.high_ambient.y, w.high_ambient.z};
    f32* cur_a[3] = {&w.ambient.x, &w.ambient.y, &w.ambient.z};
    // Moves 1% of the way to the blended colour each tick, so a quick mouth movement still changes
    // the light softly.
    for (s32 c = 0; c < 3; ++c)
        *cur_a[c] += 0.01f * (lo_a[c] * (1.0f - t) + hi_a[c] * t - *cur_a[c]);
    light_set_ambient(w.ambient.x, w.ambient.y, w.ambient.z);
    light_slot* l = light_find(1, 0);
    if (!l) return;
    const f32 lo_l[3] = {w.low_light.x, w.low_light.y, w.low_light.z};
    const f32 hi_l[3] = {w.high_light.x, w.high_light.y, w.high_light.z};
    f32* cur_l[3] = {&w.light.x, &w.light.y, &w.light.z};
    // The light falls faster than it rises. Red and green close 1.5% of the gap per tick when
    // darkening but 0.7% when brightening.
    const f32 down[3] = {0.015f, 0.015f, 0.012f}, up[3] = {0.007f, 0.007f, 0.008f};
    for (s32 c = 0; c < 3; ++c) {
        const f32 target = lo_l[c] * (1.0f - t) + hi_l[c] * t;
        *cur_l[c] += (target <= *cur_l[c] ? down[c] : up[c]) * (target - *cur_l[c]);
        l->colour[c] = *cur_l[c];
    }
}

// Prepares the balls for the joint pass, with matrices between the sheet's space and each ball's
// unit sphere. The caller must have checked that skin_object is set.
void wha2_balls_update(bg_wha2_work& w, u32 mask) {
    const bg_object& skin = *w.skin_object.get();
    const f32 m = std::max({skin.scale[0], skin.scale[1], skin.scale[2]});
    // A sheet scaled to nothing has no space to push in.
    if (!(m > 0.0f) || skin.scale[0] == 0.0f || skin.scale[1] == 0.0f || skin.scale[2] == 0.0f) {
        // A negative radius marks a ball as switched off, and wha2_joint_first_pass skips it.
        for (s32 i = 0; i < w.ball_count; ++i)
            w.balls[i].radius = -1.0f;
        return;
    }
    // Inverting the sheet's matrix and using it as the base for each ball's matrix gives ball to
    // sheet directly.
    bg_skin_object_matrix(nullptr, skin);
    mtx_a_invert();
    mtx inverse_skin;
    mtx_a_to_mtx(&inverse_skin);
    for (s32 i = 0; i < w.ball_count; ++i) {
        wave_ball& b = w.balls[i];
        const bg_object* o = b.object.get();
        // A hidden ball keeps its old matrices, which does no harm because the joint pass tests
        // the same mask.
        if (!o || !(o->flags & mask)) continue;
        if (o->scale[0] == 0.0f || o->scale[1] == 0.0f || o->scale[2] == 0.0f) {
            b.radius = -1.0f;
            continue;
        }
        bg_skin_object_matrix(&inverse_skin, *o);
        // With this scale, the unit sphere in the matrix's space stands for a ball of radius 200
        // in the object's units, so the inside test becomes a length below 1.
        mtx_a_scale_uniform(200.0f);
        mtx_a_to_mtx(&b.matrix);
        mtx_a_invert();
        mtx_a_to_mtx(&b.inverse);
        b.centre = {o->pos[0], o->pos[1], o->pos[2]};
        // A bounding radius in sheet units that takes the ball's largest scale: scale 2 in a sheet
        // of scale 4 gives 100.
        b.radius = 200.0f * std::max({o->scale[0], o->scale[1], o->scale[2]}) / m;
    }
}

// Moves one free joint. Its target is the rest place plus three sine swings, pushed out of the
// balls, and the joint follows the target on a soft damped spring. It reads no other joint, so the
// order of joints does not matter here.
void wha2_joint_first_pass(bg_wha2_work& w, wave_joint& j, u32 mask) {
    for (s32 k = 0; k < 3; ++k)
        j.phase[k] = s16(j.phase[k] + j.speed[k]);
    j.twist_phase = s16(j.twist_phase + j.twist_speed);
    j.scale_phase = s16(j.scale_phase + j.scale_speed);
    vec3 t = {j.rest_position.x + j.amplitude[0] * ang_sin(u16(j.phase[0])),
              j.rest_position.y + j.amplitude[1] * ang_sin(u16(j.phase[1])),
              j.rest_position.z + j.amplitude[2] * ang_sin(u16(j.phase[2]))};
    vec3 u = {0.0f, 1.0f, 0.0f};
    for (s32 i = 0; i < w.ball_count; ++i) {
        const wave_ball& b = w.balls[i];
        const bg_object* o = b.object.get();
        if (!o || !(o->flags & mask) || b.radius < 0.0f) continue;
        // A cheap test that avoids the matrix work for balls too far away.
        if (wha2_length_of(wha2_minus(t, b.centre)) > b.radius) continue;
        mtx_a_from_mtx(&b.inverse);
        vec3 l;
        mtx_a_tf_point(&t, &l);
        const f32 len = wha2_length_of(l);
        // Only points strictly inside are pushed. The exact centre has no direction to be pushed
        // in and is left alone.
        if (!(len < 1.0f) || len == 0.0f) continue;
        // The point goes straight out to the surface: (0, 0.5, 0) in the unit sphere becomes (0,
        // 1, 0). The same direction becomes the wanted up, so the sheet lies against the ball.
        // Later balls test the moved target, and the last one to push decides the up.
        const vec3 n = {l.x / len, l.y / len, l.z / len};
        mtx_a_from_mtx(&b.matrix);
        mtx_a_tf_point(&n, &t);
        vec3 dir;
        mtx_a_tf_vec(&n, &dir);
        const f32 dl = wha2_length_of(dir);
        if (dl > 0.0f) u = {dir.x / dl, dir.y / dl, dir.z / dl};
    }
    // Each tick the velocity moves 2% toward a share of the gap, 18% sideways and 10% in height.
    // From rest, a gap of 10 adds 0.036 in x but 0.02 in y, so the sheet rises and sinks more
    // slowly.
    j.velocity.x += 0.02f * (0.18f * (t.x - j.position.x) - j.velocity.x);
    j.velocity.y += 0.02f * (0.1f * (t.y - j.position.y) - j.velocity.y);
    j.velocity.z += 0.02f * (0.18f * (t.z - j.position.z) - j.velocity.z);
    j.position = {j.position.x + j.velocity.x, j.position.y + j.velocity.y,
                  j.position.z + j.velocity.z};
    j.scale = 1.0f + j.scale_amplitude * ang_sin(u16(j.scale_phase));
    j.twist = s16(s32(j.twist_amplitude * ang_sin(u16(j.twist_phase))));
    mtx_a_from_rot_x(j.twist);
    vec3 ut;
    mtx_a_tf_vec(&u, &ut);
    // The up vector follows in y and z alone. Its x starts at 0 and stays there, so the sheet
    // rocks about the x axis.
    j.up_velocity[0] += 0.05f * (0.05f * (ut.y - j.up.y) - j.up_velocity[0]);
    j.up_velocity[1] += 0.05f * (0.05f * (ut.z - j.up.z) - j.up_velocity[1]);
    vec3 up = {j.up.x, j.up.y + j.up_velocity[0], j.up.z + j.up_velocity[1]};
    const f32 ul = wha2_length_of(up);
    if (ul > 0.0f) j.up = {up.x / ul, up.y / ul, up.z / ul};
}

// Builds the matrix that aims a joint at its hang point. It reads the other joint's position, so
// the joints must have been moved before the first matrix is made.
void wha2_joint_matrix(wave_joint& j) {
    const wave_joint* h = j.hang.get();
    if ((j.flags & WAVE_JOINT_FIXED) || !h || !(j.rest_length > 0.0f)) {
        mtx_a_from_mtx(&j.rest_rotation);
    } else {
        vec3 d = wha2_minus(h->position, j.position);
        f32 l = wha2_length_of(d);
        // On top of its hang point the joint keeps its rest direction.
        if (l > 0.0f) {
            d = {d.x / l, d.y / l, d.z / l};
        } else {
            d = j.rest_direction;
            l = j.rest_length;
        }
        quat q1, q2, q;
        quat_from_two_dirs(&q1, &j.rest_direction, &d);
        // Removes the part of up that lies along the segment, leaving a vector square to it. Up
        // (0, 1, 0) with d (0.6, 0.8, 0) leaves (-0.48, 0.36, 0), or (-0.8, 0.6, 0) as a unit.
        const f32 along = vec3_dot(j.up, d);
        vec3 u = {j.up.x - along * d.x, j.up.y - along * d.y, j.up.z - along * d.z};
        const f32 ul = wha2_length_of(u);
        if (ul > 0.0f) {
            u = {u.x / ul, u.y / ul, u.z / ul};
            const vec3 y = {0.0f, 1.0f, 0.0f};
            quat_from_two_dirs(&q2, &y, &u);
        } else {
            // Up lies along the segment and gives no roll, so the identity is used.
            q2 = {0.0f, 0.0f, 0.0f, 1.0f};
        }
        quat_mul(&q, &q2, &q1);
        mtx_a_from_quat(&q);
        mtx_a_mul_right(&j.rest_rotation);
        // Stretches the joint along its x axis to reach the hang point: rest length 10 and
        // distance 12 give 1.2. Without it the sheet would show gaps or overlaps as the joints
        // drift.
        mtx_a_scale(l / j.rest_length, 1.0f, 1.0f);
        mtx_a_scale_uniform(j.scale);
    }
    mtx_a_to_mtx(&j.matrix);
    // Written last, so neither the rotation nor the scales touch the position.
    j.matrix[3][0] = j.position.x;
    j.matrix[3][1] = j.position.y;
    j.matrix[3][2] = j.position.z;
}

// The head comes first because the callback casts the ot_request pointer back. The matrix is a
// copy, as matrix A is reused before the draw.
struct wha2_skin_request {
    ot_request head;
    bg_wha2_work* work;
    mtx matrix;
};
static_assert(sizeof(wha2_skin_request) <= 96);

void wha2_skin_draw(ot_request* request) {
    auto* r = reinterpret_cast<wha2_skin_request*>(request);
    bg_wha2_work* w = r->work;
    gcmf_model* model = w->skin_model.get();
    if (!model) return;
    const s32 n = w->joint_count;
    mtx* table = n > 0 ? bg_skin_scratch_table(n) : nullptr;
    if (table) {
        const wave_joint* joints = w->joints.get();
        for (s32 i = 0; i < n; ++i)
            mtx_copy(&joints[i].matrix, &table[i]);
        qedisp_set_mesh_matrices(model, table);
    } else {
        qedisp_copy_rest_matrices(model, nullptr);
    }
    GXLoadPosMtxImm(&r->matrix, 0);
    GXLoadNrmMtxImm(&r->matrix, 0);
    model_draw(model);
}

} // namespace

void bg_wha2_init() {
    bg_default_init();
    bg_wha2_work* w = bg_wha2_work_of();
    if (w) {
        if (!w->models_found) {
            bg_find_models_by_name(wha2_models, wha2_model_cb);
            w->models_found = 1;
        }
        // The callback appends to the balls and leaves unfound objects untouched, so old entries
        // must be cleared before the search.
        w->ball_count = 0;
        w->skin_object = nullptr;
        w->mouth = nullptr;
        bg_world_find_objects(wha2_objects, wha2_object_cb);
        const bool story = bg_story_scene();
        w->high_ambient = {0.4f, 0.4f, 0.4f};
        w->low_ambient = story ? vec3{0.3f, 0.4f, 0.45f} : vec3{0.25f, 0.3f, 0.4f};
        w->high_light = {1.0f, 1.0f, 1.0f};
        w->low_light = {0.55f, 0.7f, 0.8f};
        // Outside story scenes the ambient starts at a quarter of its low value, and the easing in
        // wha2_mouth_lighting fades it up.
        w->ambient = story ? vec3{0.3f, 0.4f, 0.45f} : vec3{0.0625f, 0.075f, 0.1f};
        w->light = {0.55f, 0.7f, 0.8f};
        w->mouth_t = 0.0f;
        if (w->skin_object) wha2_joints_setup(*w);
    }
    rend_efc_slot record = {};
    record.view_mask = 0xffff;
    record.kind_row = &wha2_rend_kind;
    rend_efc_set(0, 0, &record);
    ball_draw_set_color(0x5b9cc1ffu);
}

void bg_wha2_main() {
    wha2_cameras_near_plane();
    const u32 mask = bg_view_mask();
    bg_default_main();
    bg_wha2_work* w = bg_wha2_work_of();
    // The default background has already run by now, so a pause stops just the sheet and the
    // light.
    if (bg_is_paused() || !w) return;
    wha2_mouth_lighting(*w, mask);
    const bg_object* skin = w->skin_object.get();
    if (!skin || !(skin->flags & mask)) return;
    wha2_balls_update(*w, mask);
    wave_joint* joints = w->joints.get();
    for (s32 i = 0; i < w->joint_count; ++i)
        if (!(joints[i].flags & WAVE_JOINT_FIXED)) wha2_joint_first_pass(*w, joints[i], mask);
    // A separate loop, because a joint may hang from one later in the array, whose position must
    // be this tick's.
    for (s32 i = 0; i < w->joint_count; ++i)
        wha2_joint_matrix(joints[i]);
}

void bg_wha2_draw() {
    const u32 mask = bg_view_mask();
    bg_wha2_work* w = bg_wha2_work_of();
    if (!w) {
        bg_default_draw();
        return;
    }
    bg_object* skin = w->skin_object.get();
    gcmf_model* model = w->skin_model.get();
    if (skin && (skin->flags & mask)) {
        // The sheet is drawn from the queue, so bg_default_draw below must not draw it as well.
        // The flag is cleared even when the pass or the frustum test rejects the sheet.
        skin->flags &= ~BG_OBJ_VISIBLE;
        if (model && !(draw_pass_flags & (0x04 | 0x80))) {
            bg_skin_object_matrix(&bg_world_flat_view(), *skin);
            const vec3 centre = bg_model_centre(model);
            if (view_point_visible_b(&centre, model->radius * skin->scale[0])) {
                ot_request* key = ot_key_of_point(&centre);
                if (auto* r = reinterpret_cast<wha2_skin_request*>(ot_alloc(sizeof(wha2_skin_request)))) {
                    r->head.set_draw(wha2_skin_draw);
                    r->work = w;
                    mtx_a_to_mtx(&r->matrix);
                    ot_insert(key, &r->head);
                }
            }
        }
    }
    // The balls only shape the sheet and are kept out of sight, which has to happen before the
    // default draw.
    for (s32 i = 0; i < w->ball_count; ++i)
        if (bg_object* o = w->balls[i].object.get()) o->flags &= ~BG_OBJ_VISIBLE;
    bg_default_draw();
}

void bg_wha2_exit() {
    if (bg_wha2_work* w = bg_wha2_work_of(); w && w->joints) {
        // Must name the same heap as wha2_joints_setup. Clearing the pointer keeps a second exit
        // from freeing the joints again.
        OSFreeToHeap(bg_skin_heap(StageHeap), w->joints.get());
        w->joints = nullptr;
        w->joint_count = 0;
    }
    ball_draw_set_color(0xffffffffu);
}
