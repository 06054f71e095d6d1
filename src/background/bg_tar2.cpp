// The target sea: an open sea below a launch ramp with scaffolding and jump
// platforms. The theme draws the sea itself, lines each ramp with two rows
// of lamps (and a large glow where a ramp's lamp comes near the camera),
// and hides the scaffolding in the views whose camera is under or inside
// it.
#include "background/bg_themes.h"
#include "background/bg_worlds.h"
#include "core/math/math_mtx.h"
#include "render/camera_select.h"
#include "render/common_sets.h"
#include "render/gx_state.h"
#include "render/model_color.h"
#include "render/model_disp.h"
#include "render/qeload_format.h"
#include "render/rend_efc.h"
#include "render/world_draw.h"
#include "stage/stage_probe.h"
#include "stage/stcoli_format.h"
#include "world/ball_record.h"
#include "world/camera_record.h"

#include <cctype>
#include <cmath>
#include <cstring>

// Draws the extras of background types 29 and 40 around the default background code. Init runs
// name tables through two callbacks that store models and objects in the work area, and ties the
// structure table to foreground objects. Each draw first settles which objects the default draw
// may show, taking out the sea and perhaps the structures, then adds the lamps and finally the sea
// by its own calls. Drawing follows pointers that init stored, so init comes first.
static_assert(sizeof(bg_tar2_work) <= 960);

bg_tar2_work* bg_tar2_work_of() {
    return (bg_type == 29 || bg_type == 40) && bg_state.work ? static_cast<bg_tar2_work*>(bg_state.work)
                                                             : nullptr;
}

// Flag bit 0 marks the row that stays visible in mode 1; just TAR_TEKKOTU01_B has it. The object
// pointers are rebound on each init.
bg_tar2_structure bg_tar2_structures[BG_TAR2_STRUCTURES] = {
    {"TAR_TEKKOTU01_L", 0, nullptr}, {"TAR_TEKKOTU01_R", 0, nullptr}, {"TAR_TEKKOTU01_B", 1, nullptr},
    {"TAR_TEKKOTU02_L", 0, nullptr}, {"TAR_TEKKOTU02_R", 0, nullptr}, {"TAR_TEKKOTU02_B", 0, nullptr},
    {"TAR_TEKKOTU03_L", 0, nullptr}, {"TAR_TEKKOTU03_R", 0, nullptr}, {"TAR_TEKKOTU03_F", 0, nullptr},
    {"TAR_JUMPDAI_A", 0, nullptr},   {"TAR_JUMPDAI_B", 0, nullptr},   {"TAR_JUMPDAI_C", 0, nullptr},
    {"TAR_JUMPDAI_D", 0, nullptr},   {"TAR_JUMPDAI_E", 0, nullptr},   {"TAR_JUMPDAI_F", 0, nullptr},
    {"TAR_JUMPDAI_G", 0, nullptr},   {"TAR_JUMPDAI_H", 0, nullptr},   {"TAR_JUMPDAI_I", 0, nullptr},
    {"TAR_JUMPDAI_J", 0, nullptr},   {"TAR_JUMPDAI_K", 0, nullptr},
};

// Looks for the digits backwards from the end, stopping at the prefix, so pen_ocean12 gives slot
// 11 while pen_ocean alone, pen_ocean0 and pen_ocean33 give -1. Other text between prefix and
// digits is accepted.
s32 bg_tar2_frame_slot(const char* name, const char* prefix) {
    if (!name || !prefix) return -1;
    const size_t n = std::strlen(name), p = std::strlen(prefix);
    if (n <= p || std::strncmp(name, prefix, p) != 0) return -1;
    size_t d = n;
    while (d > p && std::isdigit(static_cast<unsigned char>(name[d - 1])))
        --d;
    if (d == n) return -1;
    s32 frame = 0;
    for (size_t i = d; i < n; ++i) {
        frame = frame * 10 + (name[i] - '0');
        // Leaving inside the loop keeps a long run of digits from overflowing and the slot within
        // the 32 frames.
        if (frame > 32) return -1;
    }
    return frame >= 1 ? frame - 1 : -1;
}

// Inside the x band, the two z ranges do not overlap. An eye at z 300 and y 50 over a probed
// surface at y 48 gives 2, as 50 is below 51. At z 450 and y 150, a ball at y 10 over ground at
// 9.5 gives 1. A missed probe or a NaN x falls through to 0.
s32 bg_tar2_structure_mode(const vec3& eye, bool probe_hit, f32 probe_y, bool ball_hit, f32 ball_y,
                           f32 ball_probe_y) {
    if (!(eye.x >= -8.70075f && eye.x <= 8.70075f)) return 0;
    if (eye.z >= 280.0465f && eye.z <= 400.22656f && probe_hit && eye.y < probe_y + 3.0f) return 2;
    if (eye.z > 400.22656f && eye.y > 144.98485f && ball_hit && ball_y < ball_probe_y + 1.0f) return 1;
    return 0;
}

f32 bg_tar2_lamp_grey(s32 k, f32 b) {
    const f32 t = f32(k - 1) / 7.0f;
    return b * (0.8f - 0.6f * t);
}

namespace {

void tar2_store_frame(bg_tar2_frames& f, const gma_entry* e, const char* prefix) {
    const s32 slot = bg_tar2_frame_slot(e->name.get(), prefix);
    if (slot < 0) return;
    f.frames[slot] = bg_model_texture(e);
    if (slot > f.highest) f.highest = slot;
}

// The row is the index in tar2_models, so the cases must follow that table's order. TAR_SEA_MASK
// stands there twice because row 0 keeps its texture and row 2 its model. Models past the eighth
// of rows 4 to 6 are dropped.
u8 bg_tar2_model_cb(s32 row, gma_entry* e) {
    bg_tar2_work* w = bg_tar2_work_of();
    gcmf_model* m = e->model.get();
    if (!w) return 1;
    switch (row) {
    case 0: w->mask_tex = bg_model_texture(e); break;
    case 1: w->ind_tex = bg_model_texture(e); break;
    case 2: w->sea_mask = m; break;
    case 3: w->sea_ball = m; break;
    case 4:
    case 5:
    case 6:
        if (m && w->model_count < 8) w->models[w->model_count++] = m;
        break;
    case 7: tar2_store_frame(w->ocean, e, "pen_ocean"); break;
    // Our texture objects keep no image of their own, so these frames stay
    // as the loader made them (one level each).
    case 8: tar2_store_frame(w->ocean_b, e, "pen_B_ocean"); break;
    case 9:
        if (m) w->lamp = m;
        break;
    default: break;
    }
    return 1;
}

u8 bg_tar2_object_cb(s32 row, bg_object* o) {
    bg_tar2_work* w = bg_tar2_work_of();
    if (!w) return 1;
    if (row == 0) {
        w->sea = o;
        w->sea_model = o->model.get();
    } else if (row == 1 && w->ramp_count < 8) {
        w->ramps[w->ramp_count++] = o;
    }
    return 1;
}

constexpr bg_name_row tar2_models[] = {
    {1, "TAR_SEA_MASK"},  {1, "TAR_IND_MAP_A"}, {1, "TAR_SEA_MASK"}, {1, "TAR_VTX_SEA_BALL_A"},
    {1, "TAR_IND_MAP_B"}, {1, "TAR_IND_MAP_C"}, {0, "TAR_HAMON_"},   {0, "pen_ocean"},
    {0, "pen_B_ocean"},   {1, "LAMP_LIGHT"},    {0, nullptr},
};
constexpr bg_name_row tar2_objects[] = {{0, "TAR_SEA_"}, {1, "TAR_RAMP"}, {0, nullptr}};

void tar2_efc_nothing(rend_efc_slot*) {}
void tar2_efc_draw(s32, rend_efc_slot*) {}
constexpr rend_efc_kind tar2_efc = {tar2_efc_nothing, tar2_efc_nothing, tar2_efc_nothing, tar2_efc_draw};

void tar2_find_structures() {
    bg_object* fg = bg_world_fg_list();
    const s32 count = bg_world_fg_count();
    for (bg_tar2_structure& row : bg_tar2_structures) {
        // Clearing first drops a pointer from an earlier stage; a name not found stays null and
        // the update skips it.
        row.object = nullptr;
        for (s32 i = 0; fg && i < count; ++i) {
            const char* name = fg[i].name.get();
            if (name && std::strcmp(name, row.name) == 0) {
                row.object = &fg[i];
                break;
            }
        }
    }
}

void tar2_load_a() {
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&mtx_a, 0);
}

// Keeps matrix A's translation and gives it no rotation: the lamp faces
// the viewer.
void tar2_face_viewer() {
    mtx m;
    mtx_a_to_mtx(&m);
    for (s32 r = 0; r < 3; ++r)
        for (s32 c = 0; c < 3; ++c)
            m[r][c] = r == c ? 1.0f : 0.0f;
    mtx_a_from_mtx(&m);
}

// Expects matrix A at the ramp's centre. g grows from 0.25, with the ramp's z axis across the
// view, to 1.25 with it along the view, and drives both size and brightness.
void tar2_lamp_glow(gcmf_model* lamp, f32 radius) {
    vec3 d, p;
    mtx_a_tf_vec_xyz(&d, 0.0f, 0.0f, -1.0f);
    mtx_a_tf_point_xyz(&p, 0.0f, 0.0f, 0.0f);
    const f32 g = 0.25f + std::fabs(d.z);
    // Views look down negative z, and the lamp must lie far enough out that moving it 1.5 nearer
    // still leaves it beyond the near plane.
    if (!(p.z < -(0.2f + view_near_plane) - 1.5f)) return;
    const f32 tan_half = camera_current ? camera_current->tan_half_fov : 0.57735f;
    // Moves the glow 1.5 toward the eye and shrinks it by the same ratio, so it keeps its place
    // and size on screen: at z -10, f is 0.85 and the new z is -8.5.
    const f32 f = (p.z + 1.5f) / p.z;
    p = {p.x * f, p.y * f, p.z + 1.5f};
    mtx_a_push();
    mtx_a_from_translate(p.x, p.y, p.z);
    mtx_a_scale_uniform(f);
    const f32 q = 0.75f - 0.0625f * p.z * tan_half;
    mtx_a_scale_uniform(q);
    mtx_a_scale_uniform(1.0f / radius);
    const f32 turn = 16384.0f * (p.x + p.y) / p.z;
    // The range test guards the float to s32 conversion, which is undefined out of range; s16 then
    // wraps the angle to one turn.
    mtx_a_rotate_z(std::fabs(turn) < 2147483648.0f ? s16(s32(turn)) : 0);
    mtx_a_scale(1.0f + 1.5f * g, 1.0f + g, 1.0f + g);
    f32 i = g / (0.2f * q);
    if (!(i <= 1.0f)) i = 1.0f;
    model_disp_set_color(i, i, i, 1.0f);
    tar2_load_a();
    model_draw_sorted_scaled(lamp);
    mtx_a_pop();
}

// Draws eight lamps on one side of the ramp, starting from its edge. b runs from 0 with the row
// pointing away from the viewer to 1 with it pointing at the viewer. Lamp 8 comes first, 4 units
// out at size 3 and darkest; lamp 1 comes last, at the edge at size 1.5.
void tar2_lamp_row(gcmf_model* lamp, f32 radius, f32 ramp_radius, f32 side) {
    mtx_a_push();
    vec3 e;
    mtx_a_tf_vec_xyz(&e, 0.0f, 0.0f, side);
    const f32 b = 0.5f * (1.0f + e.z);
    mtx_a_translate(0.0f, 0.0f, side * ramp_radius);
    for (s32 k = 8; k >= 1; --k) {
        const f32 t = f32(k - 1) / 7.0f;
        const f32 grey = bg_tar2_lamp_grey(k, b);
        model_disp_set_color(grey, grey, grey, 1.0f);
        mtx_a_push();
        mtx_a_translate(0.0f, 0.0f, side * 4.0f * t);
        tar2_face_viewer();
        mtx_a_scale_uniform((1.5f + 1.5f * t) / radius);
        tar2_load_a();
        model_draw_sorted_scaled(lamp);
        mtx_a_pop();
    }
    mtx_a_pop();
}

} // namespace

// Has to run before the default draw. Rows are switched on again as well as off, so one view's
// choice does not stay for the next.
void bg_tar2_structure_update() {
    const camera* c = camera_current;
    if (!c) return;
    stage_probe_result probe = {};
    const bool hit = stage_coli_sphere(&c->eye, &probe, nullptr) & 1;
    const s32 index = s32(c - camera_pool);
    bool ball_hit = false;
    f32 ball_y = 0.0f, ball_ground = 0.0f;
    // A camera outside the pool has no ball of the same index, so ball_hit stays false and mode 1
    // cannot come up.
    if (index >= 0 && index < CAMERA_COUNT) {
        const ball& b = ball_pool[index];
        ball_hit = b.ground_probe.flags & 1;
        ball_y = b.position.y;
        ball_ground = b.ground_probe.point.y;
    }
    const s32 mode = bg_tar2_structure_mode(c->eye, hit, probe.point.y, ball_hit, ball_y, ball_ground);
    for (const bg_tar2_structure& row : bg_tar2_structures) {
        bg_object* o = row.object;
        if (!o) continue;
        const bool show = mode == 0 || (mode == 1 && (row.flag & 1));
        if (show)
            o->flags |= BG_OBJ_VISIBLE;
        else
            o->flags &= ~BG_OBJ_VISIBLE;
    }
}

void bg_tar2_lamps_draw(bg_tar2_work* w, u32 mask) {
    gcmf_model* lamp = w ? w->lamp.get() : nullptr;
    // A lamp of no size cannot be scaled to its place: no lamps.
    if (!lamp || !(lamp->radius > 0.0f)) return;
    const f32 radius = lamp->radius;
    for (s32 i = 0; i < w->ramp_count; ++i) {
        const bg_object* o = w->ramps[i].get();
        const gcmf_model* rm = o ? o->model.get() : nullptr;
        if (!rm || !(o->flags & mask)) continue;
        bg_world_object_matrix(&mtx_b, *o);
        mtx_a_rotate_y(-0x2000);
        mtx_a_translate(rm->centre[0], rm->centre[1], rm->centre[2]);
        // The lamps test depth without writing it, so overlapping glows do not cut each other out;
        // writing goes back on after the ramp.
        model_disp_set_zmode(1, GX_CMP_LEQUAL, 0);
        tar2_lamp_glow(lamp, radius);
        tar2_lamp_row(lamp, radius, rm->radius, 1.0f);
        tar2_lamp_row(lamp, radius, rm->radius, -1.0f);
        model_color_apply();
        model_disp_set_zmode(1, GX_CMP_LEQUAL, 1);
    }
}

void bg_tar2_sea_draw(bg_tar2_work* w) {
    const bg_object* sea = w ? w->sea.get() : nullptr;
    if (!sea || !w->sea_model) return;
    mtx_a_from_mtx(&mtx_b);
    mtx_a_translate(sea->pos[0], sea->pos[1], sea->pos[2]);
    tar2_load_a();
    model_disp_set_zmode(1, GX_CMP_LEQUAL, 0);
    model_draw_culled(w->sea_model.get());
    model_disp_set_zmode(1, GX_CMP_LEQUAL, 1);
}

void bg_tar2_init() {
    bg_default_init();
    bg_tar2_work* w = bg_tar2_work_of();
    if (w) {
        // Models are looked up once per work area, but object pointers are searched afresh on
        // every init.
        if (!w->models_found) {
            w->lamp = common_model(38);
            w->model_count = 0;
            bg_find_models_by_name(tar2_models, bg_tar2_model_cb);
            w->models_found = 1;
        }
        w->sea = nullptr;
        w->ramp_count = 0;
        bg_world_find_objects(tar2_objects, bg_tar2_object_cb);
    }
    bg_theme_park_slot0(&tar2_efc);
    tar2_find_structures();
}

void bg_tar2_main() {
    bg_default_main();
}

void bg_tar2_draw() {
    const u32 mask = bg_view_mask();
    bg_tar2_work* w = bg_tar2_work_of();
    // Hidden from the default draw because bg_tar2_sea_draw puts it out at the end without depth
    // writes.
    if (w && w->sea) w->sea->flags &= ~BG_OBJ_VISIBLE;
    bg_tar2_structure_update();
    bg_default_draw();
    if (!w) return;
    bg_tar2_lamps_draw(w, mask);
    // No reflection record is ever set here: the plain sea.
    if (w->sea && !(draw_pass_flags & 0x04)) bg_tar2_sea_draw(w);
}
