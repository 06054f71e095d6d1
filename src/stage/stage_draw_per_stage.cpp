// The passes of particular stages: shadow copies, the see-through box of
// stage 340, stage 348's layered planes around the ball, the start marker,
// and the motion blur of stage 901.
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "platform/stop/ee_fatal.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qeload.h"
#include "render/world_draw.h"
#include "stage/info.h"
#include "stage/stage_curve.h"
#include "stage/stage_draw.h"
#include "stage/stage_draw_util.h"
#include "stage/stage_event.h"
#include "stage/stage_load.h"
#include "world/ball_record.h"

#include <cmath>

namespace {

constexpr u32 PASS_NO_START_MARKER = 0x2;
constexpr u32 PASS_EXTRA_CAMERA = 0x8;
constexpr u32 PASS_NO_SHADOWS = 0x400;
constexpr u32 COMMON_START_MARKER = 101;
constexpr u32 COMMON_SPHERE_SHADOW = 87;

gcmf_model* blur_model;
constexpr const char* BLUR_MODEL = "MOT_STAGE101_BLUR";
const gma_model_set* blur_warned; // the model file last said to lack it

gcmf_model* stage_model(u32 n) {
    return qeModelAt(stage_gma, n);
}

// Matrix A = scale(s) x view: the shadow copies sit a little nearer the eye.
void scaled_view(f32 s) {
    // The scale is applied after the view, about the eye, so x/z and with it the place on screen
    // stay the same while depth shrinks: at 0.99 a depth of 100 becomes 99. A shadow lying on a
    // floor thus comes out just in front of it.
    mtx_a_identity();
    mtx_a_scale_uniform(s);
    mtx_a_mul_right(&mtx_b);
}

// Matrix A must already hold the full model matrix. Depth writes are off during the draw so that
// overlapping shadows don't hide one another; they and the colour are put back because later draws
// use the same state. A null model returns before any state changes.
void shadow_draw(gcmf_model* m, f32 r, f32 g, f32 b, f32 a) {
    if (!m) return;
    stage_load_matrix();
    model_disp_set_color(r, g, b, a);
    model_disp_set_zupdate(0);
    model_draw_culled(m);
    model_disp_set_zupdate(1);
    model_disp_set_color(1.0f, 1.0f, 1.0f, 1.0f);
}

// Each moving group casts a copy of one model onto the plane y = 0. The copy is dropped from the
// group's position along the light and then given the group's own rotation, so it tumbles with the
// group.
void stage_320_shadows() {
    gcmf_model* m = stage_model(79);
    for (u32 g = 1; m && g < stage_def->group_count; ++g) {
        const coli_header& h = stage_def->groups[g];
        const coli_group_state& s = coli_group_states[g];
        f32 height = s.pos[1];
        scaled_view(0.99f);
        mtx_a_translate(s.pos[0], s.pos[1], s.pos[2]);
        mtx_a_rotate_y(s16(s16(lights.main_angle_y) - 0x8000));
        // In a frame turned to the light's heading, the copy goes down by the height and sideways
        // by height times the tangent of the light's angle from vertical. With main_angle_x at
        // 0x2000 (45 degrees) the tangent is 1, so a group 10 up moves down 10 and along 10.
        mtx_a_translate(0.0f, -height, -height * ang_tan(u16(0x4000 - s16(lights.main_angle_x))));
        // This is the exact inverse of the turn to the light's heading, so the group's rotations
        // below start from the stage axes again.
        mtx_a_rotate_y(s16(0x8000 - s16(lights.main_angle_y)));
        mtx_a_rotate_z(s.rot[2]);
        mtx_a_rotate_y(s.rot[1]);
        mtx_a_rotate_x(s.rot[0]);
        mtx_a_rotate_y(0x4000);
        if (h.anim_id == 2 || h.anim_id == 1) {
            // The shift comes before the scale in the chain, so it stays 1.4 units whatever the
            // stretch along z.
            mtx_a_translate(0.0f, 0.0f, 1.4f);
            mtx_a_scale(1.2f, 1.2f, h.anim_id == 2 ? 0.5f : 1.34f);
        } else {
            mtx_a_scale_uniform(1.2f);
        }
        shadow_draw(m, 0, 0, 0, 0.45f);
    }
}

// One side of the box in group 2's frame: a point on its plane and the normal facing outward. Bit
// 0 of flags makes a piece draw whichever side the eye is on.
struct stage_340_piece {
    s8 model;
    f32 point[3];
    f32 normal[3];
    u8 flags;
};
// Models 3 and 8 share the plane x = 0 with opposite normals, so one of them shows from either
// side; both show when the eye is exactly on the plane. Models 9 and 12 share the bottom plane and
// are drawn together.
const stage_340_piece stage_340_pieces[7] = {
    {3, {0, 0, 0}, {1, 0, 0}, 0},        {7, {0, 3.75f, 0}, {0, 1, 0}, 0},
    {8, {0, 0, 0}, {-1, 0, 0}, 0},       {9, {0, -3.75f, 0}, {0, -1, 0}, 0},
    {10, {0, 0, 5}, {0, 0, 1}, 0},       {11, {0, 0, -5}, {0, 0, -1}, 0},
    {12, {0, -3.75f, 0}, {0, -1, 0}, 0},
};

// The eye is taken into the box's own frame, so the side test keeps working while the group moves
// and turns. With the eye at y = 5, model 7 gets 5 - 3.75 = 1.25 and is drawn, while 9 and 12 get
// -8.75 and are skipped.
void stage_340_box() {
    if (stage_def->group_count < 3) return;
    mtx_a_from_mtx(&coli_group_states[2].current);
    vec3 eye;
    mtx_a_rigid_inv_tf_point(&stage_view.eye, &eye);
    for (const stage_340_piece& p : stage_340_pieces) {
        gcmf_model* m = stage_model(u32(p.model));
        if (!m) continue;
        f32 side = (eye.x - p.point[0]) * p.normal[0] + (eye.y - p.point[1]) * p.normal[1] +
                   (eye.z - p.point[2]) * p.normal[2];
        if (!(p.flags & 1) && side < 0.0f) continue; // the eye is behind this side
        // Matrix A held the group's matrix without the view for the eye test; drawing needs the
        // view in front of it.
        stage_group_matrix(2);
        stage_load_matrix();
        model_draw_culled(m);
    }
}

const f32 stage_229_points[16][2] = {
    {6, -157},  {-8, -154},  {-1, -146}, {5, -136},  {-8, -131}, {6, -120}, {-6, -119}, {10, -108},
    {-1, -108}, {-10, -102}, {-1, -94},  {-10, -87}, {6, -84},   {-4, -78}, {7, -72},   {-6, -66},
};
const f32 stage_229_far_point[3] = {-3, -0.5f, -73};

// Drops a point to y = 0 along the light, as for stage 320, but leaves the frame turned to the
// light's heading so that the shadow model points along it. k is the heading offset that suits the
// model.
void pillar_shadow(const f32 p[3], s16 k) {
    scaled_view(0.99f);
    mtx_a_translate(p[0], p[1], p[2]);
    mtx_a_rotate_y(s16(s16(lights.main_angle_y) - k));
    mtx_a_translate(0.0f, -p[1], -p[1] * ang_tan(u16(0x4000 - s16(lights.main_angle_x))));
}

void stage_229_shadows() {
    if ((draw_pass_flags & PASS_NO_SHADOWS) || stage_def->group_count < 2) return;
    bool s229 = stage_id == 229;
    s16 k = s16(s229 ? 0x4A00 : 0x8000);
    const coli_header& h = stage_def->groups[1];
    const coli_group_state& s = coli_group_states[1];
    // A group's position starts at its origin, so this offset is zero at rest. The point tables
    // hold rest positions, and the shadows follow the group's translation but not its rotation.
    f32 off[3] = {s.pos[0] - h.origin[0], s.pos[1] - h.origin[1], s.pos[2] - h.origin[2]};
    gcmf_model* m = stage_model(s229 ? 11 : 28);
    for (const auto& q : stage_229_points) {
        f32 p[3] = {q[0] + off[0], 14.5f + off[1], q[1] + off[2]};
        pillar_shadow(p, k);
        shadow_draw(m, 0, 0, 0, 0.5f);
    }
    // This point lies below y = 0, so the same projection raises it: at zero offset, y = -0.5
    // gives a move of +0.5 and a slide the opposite way.
    f32 p[3] = {stage_229_far_point[0] + off[0], stage_229_far_point[1] + off[1],
                stage_229_far_point[2] + off[2]};
    pillar_shadow(p, k);
    shadow_draw(stage_model(s229 ? 14 : 36), 0, 0, 0, 0.8f);
}

void stage_263_shadows() {
    gcmf_model* m = stage_common_model(COMMON_SPHERE_SHADOW);
    if (!m) return;
    s16 q = s16(0x4000 - s16(lights.main_angle_x));
    f32 sine = ang_sin(u16(q + 0x4000));
    // The sine equals that of the light's pitch, so the shadow lengthens as the light gets lower:
    // at 45 degrees it is 2.5 / 0.707, about 3.54. A sine of zero would divide by zero and takes a
    // fixed long shadow instead.
    f32 depth = sine == 0.0f ? 250.0f : 2.5f / sine;
    for (u32 g = 0; g < stage_def->group_count; ++g) {
        if (!stage_def->groups[g].spheres.count) continue;
        const coli_group_state& s = coli_group_states[g];
        scaled_view(0.95f);
        mtx_a_translate(s.pos[0], s.pos[1], s.pos[2]);
        mtx_a_rotate_y(s16(s16(lights.main_angle_y) - 0x8000));
        // The drop is a fixed 2 units below the group, so this shadow rides at that distance under
        // the group instead of lying on y = 0.
        mtx_a_translate(0.0f, -2.0f, -2.0f * ang_tan(u16(q)));
        mtx_a_scale(2.5f, 2.5f, depth);
        // The quarter turn reaches the model before the scale does, so the lengthening runs along
        // the light's heading whatever the model's own axes.
        mtx_a_rotate_x(0x4000);
        shadow_draw(m, 0.4f, 0.4f, 0.4f, 0.4f);
    }
}

// Stage 348: which of the five planes lie between the eye and the ball.
struct layered_entry {
    // Must stay the first member: the ordering table is given this address, and layered_entry_draw
    // casts it back to the whole entry.
    ot_request head;
    // Kept by value because the draw runs later from the ordering table, when mtx_b may hold
    // another view.
    mtx view;
    u32 count;
    u8 models[5];
};

void layered_entry_draw(ot_request* r) {
    auto* e = reinterpret_cast<layered_entry*>(r);
    mtx saved_b = mtx_b;
    mtx_b = e->view;
    for (u32 i = 0; i < e->count; ++i) {
        gcmf_model* m = stage_model(e->models[i]);
        if (!m) continue;
        stage_group_matrix(1);
        stage_load_matrix();
        model_draw_culled(m);
    }
    mtx_b = saved_b;
}

// A point on the plane counts differently for the two: an eye at c is taken as on the low side,
// while a ball at c never has the plane in front of it. For example, e = 10, b = -3, c = 0 gives
// true.
bool between(f32 e, f32 b, f32 c) {
    return (e > c && b < c) || (e <= c && b > c);
}

// The key point is in view space. The model numbers are copied into the entry because the caller's
// arrays are gone by the time it draws. If no entry can be allocated, these planes are not drawn.
void layered_queue(const vec3& depth_point, const u8* models, u32 count) {
    const ot_request* key = ot_key_of_vec(&depth_point);
    auto* e = reinterpret_cast<layered_entry*>(ot_alloc(sizeof(layered_entry)));
    if (!e) return;
    e->head.set_draw(layered_entry_draw);
    e->view = mtx_b;
    e->count = count;
    for (u32 i = 0; i < count; ++i)
        e->models[i] = models[i];
    ot_insert(key, &e->head);
}

} // namespace

void stage_special_draw() {
    switch (stage_id) {
    case 320:
        stage_320_shadows();
        break;
    case 340:
        stage_340_box();
        break;
    case 229:
    case 15:
        stage_229_shadows();
        break;
    case 263:
    case 30:
        stage_263_shadows();
        break;
    default:
        break;
    }
}

s32 stage_is_348() {
    return stage_id == 348;
}

// After the main pass, models 1 to 5 are sorted far to near and split into those behind the ball
// and those before it. Each list becomes one ordering table entry, keyed just beyond or just short
// of the ball, so the ball can blend between them.
void stage_layered_draw() {
    stage_main_pass();
    if (stage_def->group_count < 2) return;
    vec3 p;
    mtx_a_from_mtx_b();
    mtx_a_tf_point(&nowball->position, &p);
    // Group 1's frame: its translation and rotation.
    const coli_group_state& s = coli_group_states[1];
    // The rest pose is not undone here, unlike in the group's current matrix, so the plane
    // positions tested below are measured from the group's pivot.
    mtx_a_from_translate(s.pos[0], s.pos[1], s.pos[2]);
    mtx_a_rotate_z(s.rot[2]);
    mtx_a_rotate_y(s.rot[1]);
    mtx_a_rotate_x(s.rot[0]);
    vec3 e, b;
    mtx_a_rigid_inv_tf_point(&stage_view.eye, &e);
    mtx_a_rigid_inv_tf_point(&nowball->position, &b);
    u8 order[5];
    u32 n = 0;
    // Models 1, 2 and 3 stand at y = -8, 0 and 8. Seen from above, the lowest is farthest and goes
    // first.
    const u8 y_up[3] = {1, 2, 3}, y_down[3] = {3, 2, 1};
    const u8* ys = e.y > 0.0f ? y_up : y_down;
    auto add_ys = [&] {
        for (s32 i = 0; i < 3; ++i)
            order[n++] = ys[i];
    };
    // Model 4 is the plane at x = -40 and model 5 the one at x = 40. Beyond 40, the far end 4
    // comes first and the near end 5 last.
    if (e.x > 40.0f) {
        order[n++] = 4;
        add_ys();
        order[n++] = 5;
    } else if (e.x <= -40.0f) {
        order[n++] = 5;
        add_ys();
        order[n++] = 4;
    } else {
        order[n++] = 4;
        order[n++] = 5;
        add_ys();
    }
    // With the eye between the end planes, both go in both lists and are drawn behind the ball and
    // again over it.
    bool inside_x = e.x > -40.0f && e.x <= 40.0f;
    u8 front[5], back[5];
    u32 nf = 0, nb = 0;
    for (u32 i = 0; i < n; ++i) {
        u8 m = order[i];
        if (m >= 4 && inside_x) {
            front[nf++] = m;
            back[nb++] = m;
            continue;
        }
        // With the eye at (50, 20) and the ball at (0, 3) in x and y, the order 4, 1, 2, 3, 5
        // splits into back 4, 1, 2 and front 3, 5.
        bool near = m >= 4 ? between(e.x, b.x, m == 4 ? -40.0f : 40.0f)
                           : between(e.y, b.y, (f32(m) - 2.0f) * 8.0f);
        if (near) {
            front[nf++] = m;
        } else {
            back[nb++] = m;
        }
    }
    ot_set_depth_bias(-1.0f);
    // The eye is the origin of view space, so scaling the ball's position slides the key along the
    // line of sight: 1.1 is farther than the ball, 0.818 nearer.
    layered_queue({1.1f * p.x, 1.1f * p.y, 1.1f * p.z}, back, nb);
    layered_queue({0.8181818f * p.x, 0.8181818f * p.y, 0.8181818f * p.z}, front, nf);
    ot_set_depth_bias(-100.0f);
    stage_start_marker_draw();
    // The bias stays in force until set again, so it is cleared for whatever is queued next.
    ot_set_depth_bias(0.0f);
}

void stage_special_28() {
    if (stage_id != 28) return;
    gcmf_model* m = stage_model(7);
    // The model appears once the ball is more than 4 above its centre: for a centre at y = 10,
    // from just over 14.
    if (!m || !(nowball->position.y > m->centre[1] + 4.0f)) return;
    mtx_a_from_mtx_b();
    stage_load_matrix();
    model_draw(m);
}

void stage_start_marker_draw() {
    if (sub_mode != SMD_GAME_READY_MAIN || (draw_pass_flags & PASS_NO_START_MARKER)) return;
    if (!stage_def->start || !stage_nl_draw_hook) return;
    const stage_start& st = *stage_def->start;
    // A turn takes 65536 / 512 = 128 ticks, and the cast wraps the angle cleanly.
    s16 f = s16(game_tick_counter * 512u);
    // For this camera the marker is laid flat, doubled in size and pulled toward the eye.
    if (draw_pass_flags & PASS_EXTRA_CAMERA) {
        scaled_view(0.8f);
        mtx_a_translate(st.pos[0], st.pos[1], st.pos[2]);
        mtx_a_rotate_y(st.rot[1]);
        mtx_a_rotate_x(0x4000);
        mtx_a_rotate_y(f);
        mtx_a_scale_uniform(2.0f);
    } else {
        mtx_a_from_mtx_b();
        mtx_a_translate(st.pos[0], st.pos[1], st.pos[2]);
        mtx_a_rotate_y(s16(-f));
    }
    s32 t = mode.timer;
    bool first = info.attempt == 1;
    s32 opaque = first ? 121 : 76, fade = first ? 61 : 46;
    if (t >= opaque) {
        stage_nl_draw_hook(s32(COMMON_START_MARKER), 1.0f, 0);
    } else if (t >= fade) {
        // On a first attempt, timer 120 gives alpha 1.0, 90 gives 0.5 and 61 gives 1/60; below
        // that nothing is drawn. Other attempts run from 75 down to 46. Partial alpha asks for a
        // sorted draw.
        f32 a = first ? f32(t - 60) / 60.0f : f32(t - 45) / 30.0f;
        stage_nl_draw_hook(s32(COMMON_START_MARKER), a, 1);
    }
}

void stage_blur_find() {
    blur_model = stage_id == 901 ? model_find_any_set(BLUR_MODEL) : nullptr;
    // A stage file without the streak plays on without it, said once (not
    // at every retry).
    if (stage_id == 901 && !blur_model && stage_gma && stage_gma != blur_warned) {
        const char* file = qeModelSetName(stage_gma);
        ee_warning("%s: no model <%s> for the sliding floors' streaks; drawn without them",
                   file ? file : "the stage's model file", BLUR_MODEL);
        blur_warned = stage_gma;
    }
}

void stage_blur_draw() {
    if (stage_id != 901 || !blur_model || !stage_def) return;
    for (u32 g = 1; g < stage_def->group_count; ++g) {
        const coli_header& h = stage_def->groups[g];
        if (!h.model_defs.count || !h.anim) continue;
        const coli_group_state& s = coli_group_states[g];
        f32 now = s.pos[0];
        // The streak runs from where the group was half a second ago to where it is now. Without x
        // keys the two coincide and its length is zero.
        f32 x = stage_curve_has_keys(h.anim->pos[0])
                    ? stage_curve_value(h.anim->pos[0], s.time - 0.5f)
                    : now;
        bool forward = now > x;
        mtx_a_from_mtx_b();
        // Moving from 4 to 10, the streak centres at 7 - 1 = 6 with scale 3; moving from 10 to 4,
        // it centres at 7 + 1 = 8 and is turned half round to trail the other way.
        mtx_a_translate((x + now) * 0.5f + (forward ? -1.0f : 1.0f), s.pos[1], s.pos[2]);
        if (!forward) mtx_a_rotate_y(s16(0x8000));
        mtx_a_scale(std::fabs(now - x) * 0.5f, 1.0f, 1.0f);
        stage_load_matrix();
        // The matrix stretches the model, so the cull test is given the same factor.
        model_disp_set_cull_scale(std::fabs(now - x) * 0.5f);
        model_draw_scaled(blur_model);
    }
}
