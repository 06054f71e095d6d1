// The sky sphere (BGSkySphere): in crowded games one model around the world stands in for
// a type's animated scenery, with the type's sky colour and a small hook
// that moves its texture. A type without a sky model, or a set that lacks
// it, keeps its own scenery.
#include "background/background.h"

#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "render/gx_state.h"
#include "render/model_disp.h"
#include "render/qeload_format.h"
#include "stage/stage_fog.h"
#include "stage/stage_load.h"
#include "stage/stcoli.h"
#include "world/view_frustum.h"

#include <cmath>
#include <cstring>

// Replaces a stage's scenery with a single sky model when the game is crowded enough.
// bg_sky_sphere_init chooses the table row for the stage's type, finds its model and sets the
// clear colour; bg_sky_sphere_draw then runs the row's hook before the model, so that a texture
// matrix set by the hook applies to it. The hooks share matrix A with the draw function, and some
// keep offsets that advance on each call. Both functions return 0 when no sky is in use.
u8 bg_sky_active;

namespace {

struct sky_row {
    s32 type;
    const char* model; // null: none
    u8 colour[4];
    bg_handler hook;
};

gcmf_model* sky_model;
bg_handler sky_hook;
gcmf_model* sky_outer;
mtx sky_outer_matrix;
u32 sky_outer_wait;
u16 sky_outer_turned;
f32 sun_u, sun_v, lav2_v, jun2_u, jun2_v;

f32 wrap2(f32 v) {
    return (v < -2.0f || v > 2.0f) ? v - std::trunc(v) : v;
}

// Leaves the texture matrix enabled; bg_sky_sphere_draw turns it off after the model.
void tex_translate(f32 u, f32 v) {
    mtx t;
    mtx_identity(&t);
    t[3][0] = u;
    t[3][1] = v;
    model_disp_set_tex_mtx(0, &t);
    model_disp_enable_tex_mtx(1);
}

// One whole repeat takes 2160 units of the clock; a clock of 5400 gives 2.5, wrapped to 0.5.
void bg_sky_hook_wat() {
    tex_translate(wrap2(bg_state.clock / 2160.0f), wrap2(bg_state.clock / 2160.0f));
}
// The pod and gear skies turn alike.
void bg_sky_hook_pod2() {
    tex_translate(wrap2(bg_state.clock / 2160.0f), 0.0f);
}
void bg_sky_hook_gea2() {
    tex_translate(wrap2(bg_state.clock / 2160.0f), 0.0f);
}
// Steps per call and not by the clock: u needs 6000 calls for one repeat, v only 300.
void bg_sky_hook_jun2() {
    jun2_u = wrap2(jun2_u + 1.0f / 6000.0f);
    jun2_v = wrap2(jun2_v + 1.0f / 300.0f);
    tex_translate(jun2_u, jun2_v);
}
void bg_sky_hook_lav2() {
    lav2_v = wrap2(lav2_v - 1.0f / 240.0f);
    tex_translate(0.0f, lav2_v);
}
void bg_sky_hook_sun() {
    // The step turns with the view (loaded before the hook runs).
    vec3 step;
    // Matrix A holds the view here, so a step along world y becomes one in view space, and its
    // depth part is dropped.
    mtx_a_tf_vec_xyz(&step, 0.0f, 1.0f / 330.0f, 0.0f);
    sun_u = wrap2(sun_u + step.x);
    sun_v = wrap2(sun_v + step.y);
    tex_translate(sun_u, sun_v);
}
void bg_sky_hook_wat2() {
    mtx_a_push();
    mtx_a_identity();
    mtx_a_rotate_x(16384);
    mtx_a_rotate_y(s16(bg_state.frame_count & 0xffff));
    mtx_a_translate(bg_state.clock / 2160.0f, bg_state.clock / 2160.0f, 0.0f);
    // The divisor swings between 194 and 234, and the angle comes full circle every 1024 frames.
    mtx_a_scale_uniform(1.0f / (214.0f + 20.0f * ang_sin(u16(64u * u32(bg_state.frame_count)))));
    mtx t;
    mtx_a_to_mtx(&t);
    mtx_a_pop();
    // Wrapped only now, because the rotations above have already mixed the two offsets.
    t[3][0] = wrap2(t[3][0]);
    t[3][1] = wrap2(t[3][1]);
    model_disp_set_tex_mtx(0, &t);
    model_disp_enable_tex_mtx(1);
    fog_enable(1);
    fog_setup();
}

void draw_placed(const bg_object& o) {
    gcmf_model* m = o.model.get();
    if (!m) return;
    mtx_a_from_mtx_b();
    mtx_a_translate(o.pos[0], o.pos[1], o.pos[2]);
    mtx_a_rotate_z(o.rot[2]);
    mtx_a_rotate_y(o.rot[1]);
    mtx_a_rotate_x(o.rot[0]);
    mtx_a_scale(o.scale[0], o.scale[1], o.scale[2]);
    // The largest axis scale keeps the bounding sphere big enough: scales of 1, 3 and 2 test three
    // times the radius.
    const f32 s = std::max(o.scale[0], std::max(o.scale[1], o.scale[2]));
    const vec3 centre = {m->centre[0], m->centre[1], m->centre[2]};
    if (!view_point_visible(&centre, m->radius, s)) return;
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&mtx_a, 0);
    model_disp_set_cull_scale(s);
    model_draw_alpha(m);
}

void bg_sky_hook_snd() {
    if (stage_id != 638 || !stage_def) return;
    for (u32 i = 0; i < stage_def->fg_objects.count; ++i) {
        const bg_object& o = stage_def->fg_objects.items[i];
        if (o.name && std::strcmp(o.name.get(), "SND_RACEGATE_A") == 0) draw_placed(o);
    }
}
// Rests, then makes half a turn. Calls 300 to 315 each add 2048, a thirty-second of a turn, and
// the sixteenth step reaches 32768 and restarts the wait. The matrix keeps its angle between
// cycles.
void bg_sky_hook_bns2() {
    if (sky_outer_wait == 0) sky_outer_turned = 0;
    ++sky_outer_wait;
    if (sky_outer_wait >= 300) {
        mtx_a_push();
        mtx_a_from_mtx(&sky_outer_matrix);
        mtx_a_rotate_z(2048);
        mtx_a_to_mtx(&sky_outer_matrix);
        mtx_a_pop();
        sky_outer_turned = u16(sky_outer_turned + 2048);
        if (sky_outer_turned >= 32768) sky_outer_wait = 0;
    }
    if (!sky_outer) return;
    mtx_a_push();
    mtx_a_from_mtx_b();
    mtx_a_mul_right(&sky_outer_matrix);
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&mtx_a, 0);
    model_draw(sky_outer);
    mtx_a_pop();
}

const sky_row sky_rows[] = {
    {2, "JUN1_SKYBALL", {255, 255, 255, 255}, bg_empty},
    {3, "WAT1_SKYBALL", {0, 15, 35, 255}, bg_sky_hook_wat},
    {4, "NIG1_SKYBALL", {0, 0, 0, 255}, bg_empty},
    {5, "SUN1_SKYBALL", {255, 183, 127, 255}, bg_sky_hook_sun},
    {6, "SPA1_SKYBALL", {0, 0, 0, 255}, bg_empty},
    {7, "SND1_SKYBALL", {216, 188, 119, 255}, bg_sky_hook_snd},
    {8, "ICE1_SKYBALL", {70, 139, 255, 255}, bg_empty},
    {9, "STM1_SKYBALL", {0, 0, 0, 255}, bg_empty},
    {10, "BNS1_SKYBALL", {255, 255, 255, 255}, bg_empty},
    {15, "MST1_SKYBALL", {255, 255, 206, 255}, bg_empty},
    {17, "LAV2_SKYBALL", {95, 31, 0, 255}, bg_sky_hook_lav2},
    {18, "WAT2_SKYBALL", {0, 0, 0, 255}, bg_sky_hook_wat2},
    {19, "JUN2_SKYBALL", {255, 255, 255, 255}, bg_sky_hook_jun2},
    {20, "PAR2_SKYBALL", {255, 255, 255, 255}, bg_empty},
    {21, "POD2_SKYBALL", {255, 255, 255, 255}, bg_sky_hook_pod2},
    {22, "SPA2_SKYBALL", {33, 35, 58, 255}, bg_empty},
    {23, "ELE2_SKYBALL", {0, 0, 0, 255}, bg_empty},
    {24, "GEA2_SKYBALL", {109, 102, 130, 255}, bg_sky_hook_gea2},
    {25, "BUB2_SKYBALL", {255, 255, 255, 255}, bg_empty},
    {26, "BNS2_SKYBALL", {255, 255, 255, 255}, bg_sky_hook_bns2},
    {32, "WHA2_SKYBALL", {0, 0, 0, 255}, bg_empty},
    {34, nullptr, {255, 255, 255, 255}, bg_sky_hook_pod2},
    {38, "GEA2_SKYBALL", {109, 102, 130, 255}, bg_sky_hook_gea2},
};

const sky_row* sky_row_of(s32 type) {
    for (const sky_row& r : sky_rows)
        if (r.type == type) return &r;
    return nullptr;
}

} // namespace

const char* bg_sky_model_name(s32 type) {
    const sky_row* r = sky_row_of(type);
    return r ? r->model : nullptr;
}

s32 bg_sky_sphere_init() {
    bg_sky_active = 0;
    sky_model = nullptr;
    sky_hook = nullptr;
    const s32 level = bg_sky_sphere_level(stage_id);
    // The level is the smallest player count that gets the sky, and 0 rules it out. A level of 3
    // refuses two players and accepts four; game kind 0 accepts only level 1.
    if (mode.game_kind == -1 || (mode.game_kind == 0 && level != 1) || level == 0 ||
        mode.player_count < level)
        return 0;
    // A stage id outside the table becomes type 0, which has no row, so the scenery stays.
    const s32 type = stage_id >= 0 && stage_id < BG_STAGE_COUNT ? bg_stage_type_table[stage_id] : 0;
    const sky_row* row = sky_row_of(type);
    if (!row || !row->model) return 0;
    sky_model = model_find_by_name(bg_gma, row->model);
    if (!sky_model) return 0;
    // Changed only once the model is found, so a failed start leaves the clear colour alone.
    std::memcpy(bg_state.clear_color, row->colour, 4);
    sky_hook = row->hook;
    if (type == 26) {
        sky_outer = model_find_by_name(bg_gma, "BNS2_SKYBALL_OUT");
        mtx_identity(&sky_outer_matrix);
        sky_outer_wait = 0;
    }
    bg_sky_active = 1;
    return 1;
}

s32 bg_sky_sphere_draw() {
    if (!bg_sky_active) return 0;
    if (!sky_model) return 1;
    mtx_a_from_mtx_b();
    if (sky_hook) sky_hook();
    // A hook may have left an object's transform in matrix A, so the view is loaded again.
    mtx_a_from_mtx_b();
    if (stage_id == 154) {
        mtx_a_translate(0.0f, 580.7f, 0.0f);
        mtx_a_scale_uniform(1.5f);
    }
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&mtx_a, 0);
    model_draw(sky_model);
    // Must come before the boards below, or they would be drawn with the sky's texture movement.
    model_disp_enable_tex_mtx(0);
    if (stage_id == 134 || stage_id == 136) stage_kanban_draw();
    return 1;
}

void stage_kanban_draw() {
    if (!stage_def) return;
    for (u32 i = 0; i < stage_def->bg_objects.count; ++i) {
        const bg_object& o = stage_def->bg_objects.items[i];
        if (!o.name) continue;
        if (std::strcmp(o.name.get(), "KANBAN_A") == 0 || std::strcmp(o.name.get(), "KANBAN_B") == 0)
            draw_placed(o);
    }
}
