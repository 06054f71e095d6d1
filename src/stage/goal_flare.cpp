/*
 * Projects a far-off sun point through each camera and turns how directly the camera faces it into
 * a brightness, which then drives a halo and a row of small models. An update fills the strengths
 * and element positions that the draws only read, so it has to come before the draws that should
 * show them. Two sets of state share the helpers: flare_main loops over the camera pool and is
 * dimmed by balls, while flare_second is handed one view and its matrix at a time.
 */
#include "stage/goal_flare.h"

#include "core/math/math_float.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "render/common_sets.h"
#include "render/gx_state.h"
#include "render/model_disp.h"
#include "render/qeload_format.h"
#include "world/ball_record.h"
#include "world/camera_record.h"

#include <cmath>

const flare_element_row flare_element_table[FLARE_ELEMENTS] = {
    {0.99f, 0.010993124f, 56}, {0.663f, 0.004125f, 50},  {0.473f, 0.002475f, 55},
    {0.37f, 0.003135f, 55},    {0.304f, 0.001155f, 55},  {0.145f, 0.00132f, 53},
    {-0.141f, 0.000825f, 54},  {-0.288f, 0.001815f, 53}, {-0.353f, 0.00297f, 53},
    {-0.424f, 0.001155f, 53},  {-0.489f, 0.001155f, 52}, {-0.625f, 0.00363f, 51},
    {-0.729f, 0.006105f, 50},
};

flare_set flare_main{{0.0f, 10000.0f, 0.0f}, 1.0f, {}};
flare_set flare_second{{0.0f, 10000.0f, 0.0f}, 0.5f, {}};

namespace {

constexpr s32 HALO_MODEL = 32;

// Matrix A is pushed and popped around the transform, so callers may use this in the middle of
// their own matrix work.
vec3 through(const mtx* m, const vec3& p) {
    mtx_a_push();
    mtx_a_from_mtx(m);
    vec3 out;
    mtx_a_tf_point(&p, &out);
    mtx_a_pop();
    return out;
}

// The sun is projected onto the plane z = -0.11 and scaled by the row's position. With s = (10, 0,
// -100) and position 0.99, k is 0.001089 and x is 0.01089; a negative position lands on the other
// side of the screen centre.
void place_elements(flare_view_state& v, const vec3& s) {
    for (s32 i = 0; i < FLARE_ELEMENTS; ++i) {
        f32 k = math_div(-0.11f * flare_element_table[i].position, s.z);
        // Each element sits 0.00001 nearer the camera than the one before, so no two share a
        // depth.
        v.elements[i] = {s.x * k, s.y * k, -0.11f + 0.00001f * f32(i)};
    }
}

// Cosine between d and the view axis (0, 0, -1).
f32 axis_cosine(const vec3& d) {
    f32 len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return len > 0.0f ? -d.z / len : 0.0f;
}

bool view_open(s32 view) {
    if (view < 0 || view >= FLARE_VIEWS) return false;
    const camera& c = camera_pool[view];
    return c.viewport_w > 0.0f && c.viewport_h > 0.0f;
}

bool mode_shows_flare() {
    if (main_mode != MD_ADV) return true;
    return sub_mode == SMD_ADV_RANKING_INIT || sub_mode == SMD_ADV_RANKING_MAIN ||
           sub_mode == SMD_ADV_GAME_READY_INIT || sub_mode == SMD_ADV_GAME_READY_MAIN ||
           sub_mode == SMD_ADV_GAME_PLAY_INIT || sub_mode == SMD_ADV_GAME_PLAY_MAIN;
}

// The current matrix A becomes the model's position and normal matrix, so callers place it first.
// A model that is not available is skipped.
void put_model(s32 index, f32 alpha, bool sorted) {
    gcmf_model* m = common_model(index);
    if (!m) return;
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&mtx_a, 0);
    model_disp_set_alpha(alpha);
    if (sorted)
        model_draw_sorted(m);
    else
        model_draw(m);
}

void draw_halo(f32 strength) {
    mtx_a_push();
    mtx_a_from_translate(0.0f, 0.0f, -0.2f);
    put_model(HALO_MODEL, 0.75f * strength, true);
    mtx_a_pop();
}

} // namespace

// Clearing the set also zeroes the strengths, so nothing is drawn until the next update. The scale
// has to be put back because flare_draw divides by it.
void flare_reset() {
    flare_main = {};
    flare_main.sun = {0.0f, 10000.0f, 0.0f};
    flare_main.scale = 1.0f;
}

// The sun goes a million units out against the rotated z axis: yaw 0 and pitch 0 give (0, 0,
// -1000000).
void flare_set_sun(s16 yaw, s16 pitch) {
    mtx_a_push();
    mtx_a_from_rot_y(yaw);
    mtx_a_rotate_x(pitch);
    vec3 row;
    mtx_a_tf_vec_xyz(&row, 0.0f, 0.0f, 1.0f);
    mtx_a_pop();
    flare_main.sun = {-1000000.0f * row.x, -1000000.0f * row.y, -1000000.0f * row.z};
}

// The value is kept as a point in world space and is not normalised.
void flare_set_dir(const vec3* point) {
    flare_main.sun = *point;
}

void flare_set_scale(f32 divisor) {
    flare_main.scale = divisor;
}

void flare_update() {
    for (s32 i = 0; i < FLARE_VIEWS; ++i) {
        flare_view_state& v = flare_main.views[i];
        // A closed view keeps its old values; the main draws make the same test, so they are not
        // shown.
        if (!view_open(i)) continue;
        const camera& cam = camera_pool[i];
        vec3 s = through(&cam.view, flare_main.sun);
        place_elements(v, s);
        vec3 rel{flare_main.sun.x - cam.eye.x, flare_main.sun.y - cam.eye.y,
                 flare_main.sun.z - cam.eye.z};
        f32 c = axis_cosine(through(&cam.view, rel));
        f32 t = cam.tan_half_fov;
        if (cam.aspect > 1.0f) t *= cam.aspect;
        // Cosine of the half angle on the wider side of the screen. Strength runs from 0 at that
        // angle to 1 straight ahead: with t = 1, h is 0.7071 and c = 0.85 gives about 0.49.
        f32 h = 1.0f / std::sqrt(1.0f + t * t);
        if (c <= h) {
            v.strength = v.unscaled = 0.0f;
            continue;
        }
        v.unscaled = (c - h) / (1.0f - h);
        v.strength = 0.99f * v.unscaled;
        // Balls in front of the sun dim it.
        f32 tan = cam.tan_half_fov;
        if (s.z >= 0.0f || tan <= 0.0f) continue;
        // Sun and balls are both measured in half screen heights, so they can be compared
        // directly.
        f32 sx = s.x / (-s.z * tan), sy = s.y / (-s.z * tan);
        for (const ball& b : ball_pool) {
            if (v.strength <= 0.0f) break;
            if (b.status != BALL_ACTIVE || (b.flags & 0x10)) continue;
            vec3 p = through(&cam.view, b.position);
            if (p.z >= 0.0f) continue;
            f32 k = 1.0f / (-p.z * tan);
            f32 bx = p.x * k, by = p.y * k, r = b.radius * k;
            if (r <= 0.0f) continue;
            f32 d = std::sqrt((bx - sx) * (bx - sx) + (by - sy) * (by - sy)) / r;
            if (d < 1.0f) {
                // Zero when the sun is behind the ball's centre and rising to 1 at its rim: d =
                // 0.6 gives 0.2. Several balls multiply together.
                f32 f = 1.0f - std::sqrt(1.0f - d * d);
                v.strength *= f;
                v.unscaled *= f;
            }
        }
    }
}

void flare_draw_halo(s32 view) {
    if (!view_open(view) || !mode_shows_flare()) return;
    f32 strength = flare_main.views[view].strength;
    if (strength == 0.0f) return;
    draw_halo(strength);
}

void flare_draw(s32 view) {
    if (!view_open(view) || !mode_shows_flare()) return;
    const flare_view_state& v = flare_main.views[view];
    if (v.strength == 0.0f) return;
    f32 tan = camera_pool[view].tan_half_fov;
    for (s32 i = 0; i < FLARE_ELEMENTS; ++i) {
        const flare_element_row& row = flare_element_table[i];
        const vec3& e = v.elements[i];
        // e.z is negative, so k comes out positive. Including tan keeps the size on screen the
        // same when the field of view changes, and a stronger flare grows to almost twice the
        // size.
        f32 k = math_div(tan * (-0.00025f * (1.0f + v.strength) * e.z),
                         7.0f * row.size * flare_main.scale);
        mtx_a_push();
        mtx_a_from_translate(e.x, e.y, e.z);
        mtx_a_scale(k, k, 1.0f);
        put_model(row.model, 0.25f * v.strength, false);
        mtx_a_pop();
    }
}

void flare2_reset(const vec3* point) {
    flare_second = {};
    flare_second.sun = point ? *point : vec3{0.0f, 10000.0f, 0.0f};
    flare_second.scale = 0.5f;
}

void flare2_update(s32 view, const mtx* view_matrix) {
    if (view < 0 || view >= FLARE_VIEWS) return;
    flare_view_state& v = flare_second.views[view];
    vec3 s = through(view_matrix, flare_second.sun);
    place_elements(v, s);
    f32 c = axis_cosine(s);
    constexpr f32 edge = 0.70710677f;
    // The edge is fixed at 45 degrees instead of following the camera's field of view; 3.4142134
    // is 1 / (1 - edge), so facing the sun gives 1.
    v.unscaled = c > edge ? 3.4142134f * (c - edge) : 0.0f;
    v.strength = 0.99f * v.unscaled;
}

void flare2_draw_halo(s32 view) {
    if (view < 0 || view >= FLARE_VIEWS) return;
    f32 strength = flare_second.views[view].strength;
    if (!(strength > 0.0f && strength < 1.0f)) return;
    draw_halo(strength);
}

void flare2_draw(s32 view) {
    if (view < 0 || view >= FLARE_VIEWS) return;
    const flare_view_state& v = flare_second.views[view];
    if (!(v.strength > 0.0f && v.strength < 1.0f)) return;
    for (s32 i = 0; i < FLARE_ELEMENTS; ++i) {
        const flare_element_row& row = flare_element_table[i];
        f32 k = row.size * flare_second.scale;
        mtx_a_push();
        mtx_a_from_translate(v.elements[i].x, v.elements[i].y, v.elements[i].z);
        mtx_a_scale(k, k, 1.0f);
        put_model(row.model, v.strength, false);
        mtx_a_pop();
    }
}
