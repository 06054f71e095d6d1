// The stage objects' draw operations. Every draw runs under the drawing
// matrix the object pass leaves in matrix B (view x group matrix).
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/os/frame_clock.h"
#include "render/camera_select.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/nl_model.h"
#include "render/qeload_format.h"
#include "stage/goal_tape.h"
#include "stage/stage_draw_util.h"
#include "stage/stage_load.h"
#include "stage/stobj_frames.h"
#include "stage/stobj_types.h"
#include "world/camera_record.h"
#include "render/world_draw.h"

#include <algorithm>
#include <cmath>

using namespace stobj_frames;

gcmf_model* (*stobj_bg_model_hook)(s32 index);
f32 (*stobj_minimap_scale_hook)();

namespace {

// Where the drawing frame starts: the view (and group) matrix.
void from_view() {
    mtx_a_from_mtx_b();
}

f32 near_distance() {
    return view_near_plane > 0.0f ? view_near_plane : 0.1f;
}

// Cotangent of the half field of view times the viewport height.
f32 lens_factor() {
    // The fallback is the tangent of 30 degrees, a 60 degree field of view.
    f32 t = camera_effective_tan > 0.0f ? camera_effective_tan : 0.57735026f;
    f32 h = camera_current ? camera_current->viewport_h : 1.0f;
    return h / t;
}

// The view depth of a point in matrix A's frame.
f32 depth_of(const vec3& p) {
    // The view looks down negative z, so a point in front of the eye gives a negative depth; the
    // callers' sign tests depend on this.
    vec3 v;
    mtx_a_tf_point(&p, &v);
    return v.z;
}

void draw_faded(gcmf_model* m, f32 alpha) {
    if (!m || alpha <= 0.0f) return;
    stage_load_matrix();
    if (alpha < 1.0f) {
        model_disp_set_alpha(alpha);
        model_draw_sorted(m);
    } else {
        model_draw(m);
    }
}

s32 bumper_mesh_counter;
s32 stobj_bumper_material_hook(gcmf_mesh* mesh, gcmf_texture* tex) {
    // The count is taken before the increment: starting from 0, the first mesh returns early
    // without a material setup, while starting from 1 each mesh gets one.
    s32 n = bumper_mesh_counter++;
    if (n < 1) return 0;
    return qedisp_setup_material(mesh, tex);
}

gcmf_model* bg_model(s32 index) {
    return stobj_bg_model_hook ? stobj_bg_model_hook(index) : nullptr;
}

// The bumper itself; returns false when it is too far or behind the eye.
bool bumper_body(stobj* obj, f32* size_out) {
    // Without model 0 this returns before size_out is written, so a caller must check the result
    // before it reads the size.
    gcmf_model* first = stobj_bumper_models[0];
    if (!first) return false;
    from_view();
    mtx_a_translate_v(&obj->position);
    f32 z = depth_of(vec3{0, 0, 0});
    f32 r = first->radius;
    // Size on screen: radius times lens factor over distance. With radius 1 and the fallback lens
    // factor of 1.732, the bumper falls below the 0.01 limit beyond a distance of about 173.
    f32 s = z < 0.0f ? r * lens_factor() / -z : 0.0f;
    *size_out = s;
    if (z > 0.0f || s < 0.01f) return false;
    mtx_a_rotate_z(obj->rot[2]);
    mtx_a_rotate_y(obj->rot[1]);
    mtx_a_rotate_x(obj->rot[0]);
    // The spin comes last, so the bumper turns about its own y axis, however the object is tilted.
    mtx_a_rotate_y(obj->spin);
    mtx_a_push();
    f32 k = obj->draw_scale.x * obj->scale.x;
    mtx_a_scale(obj->draw_scale.x * obj->scale.x, obj->scale.y, obj->draw_scale.z * obj->scale.z);
    gcmf_model* m = stobj_bumper_model_count > 1 ? stobj_bumper_models[1] : first;
    if (m && stage_model_in_view(m, k)) {
        stage_load_matrix();
        if (stage_id == 576) {
            // On this stage a bumper smaller than 0.02 starts the count at 0 and so skips the
            // first mesh's setup. The hook is taken off right after the draw, so that other models
            // do not run through it.
            bumper_mesh_counter = s >= 0.02f ? 1 : 0;
            model_disp_set_mesh_hook(stobj_bumper_material_hook);
        }
        model_draw_alpha(m);
        if (stage_id == 576) model_disp_set_mesh_hook(nullptr);
    }
    mtx_a_pop();
    if (obj->draw_scale.x > 1.0f) {
        gcmf_model* halo = stage_common_model(36);
        if (halo) {
            // Brightness follows the swell: k = 1.25 gives 0.5, and from 1.5 on it is full. Since
            // the blend adds to the picture, a g near 0 makes the halo vanish smoothly.
            f32 g = std::min(2.0f * (k - 1.0f), 1.0f);
            from_view();
            mtx_a_translate(obj->position.x, obj->position.y + 0.05f, obj->position.z);
            mtx_a_rotate_z(obj->rot[2]);
            mtx_a_rotate_y(obj->rot[1]);
            mtx_a_rotate_x(s16(obj->rot[0] - 0x4000));
            mtx_a_scale_uniform(2.0f * k);
            model_disp_set_cull_scale(2.0f * k);
            model_disp_set_color(g, g, g, 1.0f);
            model_disp_set_blend_mode(GX_BLEND_ONE, GX_BLEND_ONE);
            stage_load_matrix();
            model_draw(halo);
            // Colour and blend mode outlast the draw, so both are put back for whatever is drawn
            // next.
            model_disp_set_color(1, 1, 1, 1);
            model_disp_reset_blend_mode();
        }
    }
    return true;
}

} // namespace

void stobj_bumper_draw(stobj* obj) {
    f32 s;
    bumper_body(obj, &s);
}

void stobj_bumper2_draw(stobj* obj) {
    f32 s;
    if (!bumper_body(obj, &s)) return;
    // Without the hook, -1 matches none of the kinds below and the bumper stays plain.
    s32 bg = stobj_bg_type_hook ? stobj_bg_type_hook() : -1;
    gcmf_model* first = stobj_bumper_models[0];
    f32 r = first ? first->radius : 1.0f;
    if (bg == 9) {
        // Steps through 32 models, 5 to 36, one each frame.
        gcmf_model* m = bg_model(5 + s32(frame_counter & 31));
        if (!m) return;
        from_view();
        mtx_a_translate_v(&obj->position);
        vec3 eye;
        // The eye's place is taken while the matrix holds no turn or scale of this object; the
        // turn about y below then swings the model toward the eye but keeps it upright.
        mtx_a_rigid_inv_origin(&eye);
        f32 z = depth_of(vec3{0, 0, 0});
        // q is the distance left before the extra disappears, at 8 lens factors from the eye. The
        // last 2 units fade: q = 1 gives half alpha.
        f32 q = z + 8.0f * lens_factor();
        if (q <= 0.0f) return;
        mtx_a_rotate_y(ang_atan2(eye.x, eye.z));
        mtx_a_scale(0.025f * obj->draw_scale.x, 0.035f, 1.0f);
        model_disp_set_cull_scale(0.035f);
        draw_faded(m, q / 2.0f < 1.0f ? q / 2.0f : 1.0f);
    } else if (bg == 2) {
        gcmf_model* m = bg_model(20);
        if (!m || obj->draw_scale.x <= 1.0f) return;
        // The model rises out of the bumper as it swells, eased by a quarter sine wave. At a draw
        // scale of 1.5, t is 0.55 and a about 0.76; from about 1.91 on, t stays at 1.
        f32 t = std::min(1.1f * (obj->draw_scale.x - 1.0f), 1.0f);
        f32 a = ang_sin(u16(s32(16384.0f * t)));
        from_view();
        mtx_a_translate_v(&obj->position);
        mtx_a_rotate_z(obj->rot[2]);
        mtx_a_rotate_y(obj->rot[1]);
        mtx_a_rotate_x(obj->rot[0]);
        // Each slot turns the model by a further 1/32 of a circle, so bumpers in neighbouring
        // slots do not look alike.
        mtx_a_rotate_y(s16(obj->slot * 2048));
        mtx_a_translate(0, r * (1.0f + a), 0);
        stage_load_matrix();
        model_draw(m);
    } else if (bg == 17) {
        gcmf_model* halo = stage_common_model(36);
        if (!halo || !first) return;
        // Dividing by the halo's own radius makes its drawn radius twice the bumper's, whatever
        // size the halo model has.
        f32 m = 2.0f * obj->draw_scale.x * obj->scale.x * (first->radius / halo->radius);
        if ((draw_pass_flags & DRAW_PASS_IN_MINIMAP) && stobj_minimap_scale_hook)
            m *= 1.0f + 0.8f * (stobj_minimap_scale_hook() - 1.0f);
        // Shrinks by 5 percent every other frame for a flicker; adding the slot puts odd and even
        // slots out of step.
        if ((frame_counter + obj->slot) & 1) m *= 0.95f;
        from_view();
        mtx_a_translate_v(&obj->position);
        mtx_a_rotate_z(obj->rot[2]);
        mtx_a_rotate_y(obj->rot[1]);
        mtx_a_rotate_x(obj->rot[0]);
        mtx_a_translate(1.5f * first->centre[0], 1.5f * first->centre[1], 1.5f * first->centre[2]);
        // Facing the view: keep the place, drop the turn.
        vec3 at;
        mtx_a_tf_point_xyz(&at, 0, 0, 0);
        // Pulled toward the eye by its own radius, position and size alike,
        // so it keeps its look on screen but is not cut by the bumper.
        f32 d = length(at);
        f32 hr = m * halo->radius;
        // The margin keeps f above 0, so the halo cannot end up at or behind the eye. With d = 10
        // and hr = 2, f is 0.8: the halo moves to 8 and shrinks by the same 0.8.
        if (d > 0.01f + hr) {
            f32 f = (d - hr) / d;
            at = vec3_scale(at, f);
            m *= f;
        }
        mtx_a_from_translate_v(&at);
        mtx_a_scale_uniform(m);
        // Leaving here is possible because colour and blend mode have not been changed yet.
        if (!stage_model_in_view(halo, m)) return;
        model_disp_set_color(1.0f, 0.95f, 0.8f, 1.0f);
        model_disp_set_blend_mode(GX_BLEND_ONE, GX_BLEND_ONE);
        stage_load_matrix();
        model_draw_sorted(halo);
        model_disp_set_color(1, 1, 1, 1);
        model_disp_reset_blend_mode();
    }
}

void stobj_jamabar_draw(stobj* obj) {
    if (!obj->model) return;
    from_view();
    mtx_a_translate_v(&obj->position);
    mtx_a_rotate_z(obj->rot[2]);
    mtx_a_rotate_y(obj->rot[1]);
    mtx_a_rotate_x(obj->rot[0]);
    mtx_a_scale_v(&obj->scale);
    // The scale can differ by axis, but culling takes a single factor; the bar's z scale serves
    // for both tests.
    model_disp_set_cull_scale(obj->scale.z);
    if (!stage_model_in_view(obj->model, obj->scale.z)) return;
    stage_load_matrix();
    model_draw_scaled(obj->model);
}

void stobj_switch_draw(stobj* obj) {
    if (!obj->model) return;
    // A pulse of 64 frames plus a part that grows as the switch sinks. At offset.y = 0 the sum
    // stays negative and clamps to black; at -0.12 the second part alone gives 0.75.
    f32 g = 0.1f * ang_sin(u16(frame_counter * 1024)) + 7.5000005f * (-0.02f - obj->offset.y);
    f32 amb[3] = {g, 0.8f * g, 0.8f * g};
    bool lit = amb[0] != 0.0f || amb[1] != 0.0f;
    for (f32& a : amb)
        a = std::clamp(a, 0.0f, 1.0f);
    if (lit) model_disp_set_ambient(amb[0], amb[1], amb[2], 1.0f);
    from_view();
    mtx_a_translate_v(&obj->position);
    mtx_a_rotate_z(obj->rot[2]);
    mtx_a_rotate_y(obj->rot[1]);
    mtx_a_rotate_x(obj->rot[0]);
    mtx_a_scale_v(&obj->draw_scale);
    if (stage_model_in_view(obj->model, obj->draw_scale.x)) {
        stage_load_matrix();
        model_draw_alpha(obj->model);
    }
    model_disp_set_ambient(0, 0, 0, 0);
}

void stobj_block_draw(stobj* obj) {
    if (!obj->model) return;
    const auto* c = static_cast<const stobj_block_colour*>(obj->source);
    // stobj_block_collide adds 1.0 to each channel of the chosen block, so the values can pass 1.0
    // and are capped here, for the glow size below too. A block without a source record is drawn
    // white.
    f32 r = c ? std::min(c->r, 1.0f) : 1.0f, g = c ? std::min(c->g, 1.0f) : 1.0f,
        b = c ? std::min(c->b, 1.0f) : 1.0f;
    model_disp_set_color(r, g, b, 1.0f);
    from_view();
    mtx_a_translate_v(&obj->position);
    mtx_a_rotate_y(obj->rot[1]);
    mtx_a_rotate_x(obj->rot[0]);
    stage_load_matrix();
    model_draw(obj->model);
    model_disp_set_color(1, 1, 1, 1);
    gcmf_model* glow = stage_common_model(38);
    vec3 at;
    // Matrix A still holds the block's frame here, so the glow's place must be taken before the
    // matrix is replaced below.
    mtx_a_tf_point_xyz(&at, obj->model->centre[0], obj->model->centre[1], obj->model->centre[2]);
    f32 d = length(at);
    // At 1.179 or nearer, f would be zero or negative and would put the glow at or behind the eye.
    if (!glow || at.z >= 0.0f || d <= 1.179f) return;
    f32 f = (d - 1.179f) / d;
    vec3 toward = vec3_scale(at, f); // pulled toward the eye
    mtx_a_from_translate_v(&toward);
    // The factor f keeps the size on screen unchanged by the pull. The rest grows with the colour,
    // from 0.5 for black to 1.0 for white.
    mtx_a_scale_uniform(f * (0.5f + (r + g + b) / 6.0f));
    stage_load_matrix();
    model_draw_sorted(glow);
}

namespace {

// The tape object of the common NL archive whose material the rope strips
// take; null while the archive is not loaded.
constexpr u32 GOAL_TAPE_NL_OBJECT = 0;
nl_object* tape_material() {
    nl_model* m = common_nl_slot.model;
    if (!m || nl_model_object_count(m) <= GOAL_TAPE_NL_OBJECT) return nullptr;
    return m->objects[GOAL_TAPE_NL_OBJECT].get();
}

void tape_frame(const stobj* obj) {
    from_view();
    mtx_a_translate_v(&obj->position);
    mtx_a_rotate_z(obj->rot[2]);
    mtx_a_rotate_y(obj->rot[1]);
    mtx_a_rotate_x(obj->rot[0]);
}

void tape_strips(const stobj* obj) {
    const goal_tape* tape = static_cast<const goal_tape*>(obj->source);
    if (!tape) return;
    goal_tape_vertex v[2 * GOAL_TAPE_POINTS];
    s32 runs[4], run_count = 0;
    // Each run is a count of tape points, and each point has two vertices. Runs lie one after
    // another in v: runs of 5 and 3 use vertices 0 to 9 and 10 to 15. There is room for four runs.
    goal_tape_strip_build(tape, v, runs, &run_count);
    tape_frame(obj);
    nl_object* material = tape_material();
    nl_set_color(0.8f, 0.8f, 0.8f);
    s32 at = 0;
    for (s32 r = 0; r < run_count; r++) {
        nl_vertex_lit strip[2 * GOAL_TAPE_POINTS];
        s32 n = 2 * runs[r];
        for (s32 i = 0; i < n; i++) {
            const goal_tape_vertex& g = v[at + i];
            strip[i] = {{g.pos.x, g.pos.y, g.pos.z}, {g.normal.x, g.normal.y, g.normal.z}, {g.u, g.v}};
        }
        nl_strip_draw(material, strip, u32(n));
        at += n;
    }
    light_group_apply_ambient();
    nl_set_color(1.0f, 1.0f, 1.0f);
}

} // namespace

void goal_tape_draw(stobj* obj) {
    if (goal_tape_hide) return;
    tape_strips(obj);
    s32 digits[5];
    goal_clock_digits(goal_clock_hundredths(), digits);
    struct place {
        s32 base;
        f32 x;
    } places[5] = {{88, 0.0f}, {88, -0.45f}, {59, 0.0f}, {59, -0.6666f}, {59, -1.3332f}};
    for (s32 i = 0; i < 5; i++) {
        // The digit is added to the base of its model set, so a 7 is model 95 in the first two
        // places and 66 in the other three.
        gcmf_model* m = stage_common_model(u32(places[i].base + digits[i]));
        if (!m) continue;
        // Rebuilt for each digit; otherwise the x shifts would add up from one digit to the next.
        tape_frame(obj);
        mtx_a_translate(places[i].x, 0, 0);
        stage_load_matrix();
        model_draw(m);
    }
}

void goal_bag_draw(stobj* obj) {
    const goal_bag* bag = static_cast<const goal_bag*>(obj->source);
    from_view();
    mtx_a_translate_v(&obj->position);
    mtx_a_rotate_y(obj->rot[1]);
    mtx_a_rotate_x(obj->rot[0]);
    mtx_a_rotate_z(obj->rot[2]);
    auto part = [](gcmf_model* m) {
        if (!m) return;
        // Distance from the near plane to the closest point of the part's bounding sphere. At
        // depth -2, with near 0.1 and radius 1, alpha is 0.9; it reaches 0 as the sphere touches
        // the plane. The depth is read through matrix A, so the part's frame must be set before
        // the call.
        f32 alpha = -(depth_of(v3(m->centre)) + near_distance() + m->radius);
        draw_faded(m, std::clamp(alpha, 0.0f, 1.0f));
    };
    if (!bag || bag->state == 0) {
        part(obj->model);
        return;
    }
    mtx_a_translate(0, -0.5f * bag->opening, 0);
    // An opening of 1.0 swings each half by about 50 degrees, in opposite directions.
    s16 a = s16(s32(9102.0f * bag->opening));
    // Saved so that the second half starts from the bag's frame and not from the first half's
    // turn.
    mtx_a_push();
    mtx_a_rotate_z(s16(-a));
    part(stage_common_model(72));
    mtx_a_pop();
    mtx_a_rotate_z(a);
    part(stage_common_model(73));
}
