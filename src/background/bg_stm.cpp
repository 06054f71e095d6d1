// The storm world: 64 drops repeating in a lattice of cells round the
// viewer, each drawn as a thin streak from where it was seen last frame to
// where it is now, and a splash on the stage under every camera each tick.
#include "background/bg_weather.h"
#include "background/bg_worlds.h"
#include "effect/effect.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_proj.h"
#include "core/math/math_vec.h"
#include "core/os/game_rand.h"
#include "render/camera_select.h"
#include "render/gx_state.h"
#include "render/model_disp.h"
#include "render/qeload_format.h"
#include "render/world_draw.h"
#include "stage/stage_probe.h"
#include "world/camera_record.h"

#include <cmath>

// Moves one shared lattice offset each tick and derives the place of every drop from it at draw
// time, so single drops hold no motion of their own. bg_stm_init picks the drift and the fixed
// place of each drop in its cell; bg_stm_main advances and wraps the offset and creates splash
// effects. bg_stm_draw finds the cell round the eye, tests each drop in that cell and six
// neighbours, and passes those in reach to stm_draw_streak. The streak helpers work in view space.
static_assert(sizeof(bg_stm_work) <= 1064);

bg_stm_work* bg_stm_work_of() {
    return bg_type == 9 && bg_state.work ? static_cast<bg_stm_work*>(bg_state.work) : nullptr;
}

namespace {

// The row number is also the index into the work's models: 0 is the streak and 2 the splash. Model
// 1 is kept but not drawn here.
constexpr bg_name_row stm_models[] = {{1, "STM_RAIN00"}, {1, "STM_RAIN01"}, {1, "STM_RAIN02"}, {0, nullptr}};

// The cell displacements tried round each drop, the drop's own cell first.
constexpr f32 stm_neighbours[7][3] = {{0, 0, 0}, {6, 0, 0}, {-6, 0, 0}, {0, 9, 0},
                                      {0, -9, 0}, {0, 0, 6}, {0, 0, -6}};

// Matches the fade in bg_stm_alpha, which reaches zero at exactly this distance, so drops do not
// pop in or out at the limit.
constexpr f32 STM_REACH = 6.0f;

f32 stm_centred(f32 size) {
    return size * (bg_world_rand() - 0.5f);
}

// Transforms a point by a matrix stored with its translation in m[3], so the first index picks the
// column. mtx_a is left untouched.
vec3 stm_through(const mtx& m, const vec3& p) {
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
            p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

// A splash description facing along the normal n at p; the random roll is
// drawn here.
void stm_splash(effect_entry& d, gcmf_model* model, const vec3& p, const vec3& n) {
    d.pos = p;
    d.surf_normal = n;
    mtx_to_angles(&n, &d.rot[0], &d.rot[1]);
    d.rot[2] = s16(game_rand() & 0x7fff);
    d.model = model;
    effect_create(&d);
}

// A horizontal offset of length 3.6 (0.1 + r) in a random direction.
vec3 stm_scatter() {
    vec3 v;
    v.x = bg_world_rand() - 0.5f;
    v.y = 0.0f;
    v.z = bg_world_rand() - 0.5f;
    vec_set_len(&v, &v, 3.6f * (0.1f + bg_world_rand()));
    return v;
}

void stm_splashes(bg_stm_work& w) {
    gcmf_model* splash = w.models[2].get();
    // Without a splash model there is nothing to show.
    if (!splash) return;
    effect_entry d = {};
    d.kind = EFFECT_RAIN_SPLASH;
    // In this state there are no cameras to follow: one splash is placed near the origin, facing
    // straight up, without touching the stage.
    if (draw_state_flags & 0x1) {
        const vec3 up = {0.0f, 1.0f, 0.0f};
        stm_splash(d, splash, stm_scatter(), up);
        return;
    }
    for (s32 i = 0; i < CAMERA_COUNT; ++i) {
        const camera& c = camera_pool[i];
        // Skips cameras with an empty viewport. Written as a negated test, it also skips a size
        // that is not a number.
        if (!(c.viewport_w > 0.0f) || !(c.viewport_h > 0.0f)) continue;
        const vec3 s = stm_scatter();
        // The probe starts 10 units above a random point near where the camera looks. If it meets
        // no surface, that camera gets no splash this tick.
        const vec3 probe = {c.look.x + s.x, c.look.y + s.y + 10.0f, c.look.z + s.z};
        stage_probe_result hit = {};
        // The description is shared by all cameras, so the surface velocity is cleared to keep one
        // camera's result out of the next.
        d.surf_vel = {0.0f, 0.0f, 0.0f};
        if (!stage_coli_sphere(&probe, &hit, &d.surf_vel)) continue;
        stm_splash(d, splash, hit.point, hit.normal);
    }
}

// Takes the ends by value, so lengthening them here does not affect the caller. Both are already
// in view space, which is why the matrix starts from identity and not from the view.
void stm_draw_streak(gcmf_model* streak, vec3 head, vec3 tail, f32 width, f32 alpha) {
    bg_stm_streak_ends(&head, &tail, width);
    const vec3 mid = {0.5f * (head.x + tail.x), 0.5f * (head.y + tail.y), 0.5f * (head.z + tail.z)};
    s16 ang[3];
    dir_to_angles_xyz(&head, &tail, ang);
    mtx_a_identity();
    mtx_a_translate(mid.x, mid.y, mid.z);
    mtx_a_rotate_y(ang[1]);
    // The quarter turn lays the model's y axis along the streak, the axis that is stretched below.
    mtx_a_rotate_x(s16(ang[0] - 16384));
    vec3 e;
    // Finds the eye in the streak's own space. The inverse is for rigid matrices, so this has to
    // happen before the scale is applied.
    mtx_a_rigid_inv_origin(&e);
    // Turns the thin model about its length until its z axis faces the eye. An eye already on the
    // z axis needs no turn; one on the x axis gives a quarter turn.
    mtx_a_rotate_y(s16(16384 - ang_atan2(e.z, e.x)));
    const vec3 d = {head.x - tail.x, head.y - tail.y, head.z - tail.z};
    mtx_a_scale(width, std::sqrt(vec3_dot(d, d)), width);
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&mtx_a, 0);
    model_disp_set_alpha(alpha);
    model_draw_scaled(streak);
}

} // namespace

u8 bg_stm_model_cb(s32 row, gma_entry* entry) {
    bg_stm_work* w = bg_stm_work_of();
    if (w && row >= 0 && row < 3) w->models[row] = entry->model.get();
    return 1;
}

// Brings v into -half to +half, both ends included, by whole cells: with size 6, 3.5 becomes -2.5.
// The size must be above zero or the loops would not end.
f32 bg_stm_wrap(f32 v, f32 size) {
    const f32 half = 0.5f * size;
    while (v < -half)
        v += size;
    while (v > half)
        v -= size;
    return v;
}

// Returns the centre of the lattice cell that holds e. With offset 0 and size 6, 7 gives 9 and -1
// gives -3. The extra step below zero is needed because trunc rounds towards zero; without it, -1
// would land in the cell centred on 3. A negative value exactly on a boundary counts to the lower
// cell.
f32 bg_stm_cell_centre(f32 e, f32 offset, f32 size) {
    const f32 u = (e - offset) / size;
    f32 k = std::trunc(u);
    if (u < 0.0f) k -= 1.0f;
    return offset + size * (k + 0.5f);
}

f32 bg_stm_alpha(f32 dist) {
    if (dist < 1.0f) return dist;
    return 1.0f - 0.2f * (dist - 1.0f);
}

// Lengthens the tail by half the streak and then pushes both ends out by the width in the view
// plane. A head at y 0 and a tail at y 2 with width 0.01 end up at -0.01 and 3.01.
void bg_stm_streak_ends(vec3* head, vec3* tail, f32 width) {
    vec3& h = *head;
    vec3& t = *tail;
    vec3 m = {h.x - t.x, h.y - t.y, 0.0f};
    t = {t.x - 0.5f * (h.x - t.x), t.y - 0.5f * (h.y - t.y), t.z - 0.5f * (h.z - t.z)};
    // A streak pointing straight along the view has no direction in the plane, so an upright one
    // is used. It still gets some length and is not scaled to nothing.
    if (m.x == 0.0f && m.y == 0.0f)
        m = {0.0f, width, 0.0f};
    else
        vec_set_len(&m, &m, width);
    t.x -= m.x;
    t.y -= m.y;
    h.x += m.x;
    h.y += m.y;
}

void bg_stm_init() {
    bg_default_init();
    bg_stm_work* w = bg_stm_work_of();
    if (!w) return;
    for (auto& m : w->models)
        m = nullptr;
    bg_find_models_by_name(stm_models, bg_stm_model_cb);
    for (s32 a = 0; a < 3; ++a)
        w->offset[a] = stm_centred(BG_STM_CELL[a]);
    w->drift[0] = 0.1f * (bg_world_rand() - 0.5f);
    // Every drop falls a quarter unit per tick, while the sideways drift chosen once here is at
    // most 0.05 on each axis.
    w->drift[1] = -0.25f;
    w->drift[2] = 0.1f * (bg_world_rand() - 0.5f);
    for (bg_stm_drop& d : w->drops) {
        for (s32 a = 0; a < 3; ++a)
            d.pos[a] = stm_centred(BG_STM_CELL[a]);
        d.width = 0.01f * (1.0f + 0.5f * bg_world_rand());
    }
}

void bg_stm_main() {
    // Tested before the default update, so unlike the sand and space worlds a pause stops that as
    // well.
    if (bg_is_paused()) return;
    bg_default_main();
    bg_stm_work* w = bg_stm_work_of();
    if (!w) return;
    for (s32 a = 0; a < 3; ++a)
        w->offset[a] = bg_stm_wrap(w->offset[a] + w->drift[a], BG_STM_CELL[a]);
    stm_splashes(*w);
}

void bg_stm_draw() {
    bg_default_draw();
    if (draw_state_flags & 0x4) return;
    bg_stm_work* w = bg_stm_work_of();
    gcmf_model* streak = w ? w->models[0].get() : nullptr;
    // Without a streak model there is no rain to draw.
    if (!streak) return;
    const mtx view = camera_draw_work()[DRAW_WORK_VIEW];
    const mtx previous = camera_draw_work()[DRAW_WORK_PREVIOUS_VIEW];
    mtx_a_push();
    mtx_a_from_mtx(&view);
    vec3 eye;
    // The view's inverse origin is the eye in world space, which the cell search and distance
    // tests need.
    mtx_a_rigid_inv_origin(&eye);
    const f32 centre[3] = {bg_stm_cell_centre(eye.x, w->offset[0], BG_STM_CELL[0]),
                           bg_stm_cell_centre(eye.y, w->offset[1], BG_STM_CELL[1]),
                           bg_stm_cell_centre(eye.z, w->offset[2], BG_STM_CELL[2])};
    for (const bg_stm_drop& drop : w->drops) {
        const vec3 p = {centre[0] + drop.pos[0], centre[1] + drop.pos[1], centre[2] + drop.pos[2]};
        // Every neighbour cell is tried: one whose displacement points behind
        // the viewer can still hold drops ahead of it (the viewer stands
        // anywhere in its own cell), so only the drop itself is judged.
        for (const auto& k : stm_neighbours) {
            const vec3 q = {p.x + k[0], p.y + k[1], p.z + k[2]};
            const vec3 to_eye = {q.x - eye.x, q.y - eye.y, q.z - eye.z};
            const f32 dist = std::sqrt(vec3_dot(to_eye, to_eye));
            if (dist > STM_REACH) continue;
            const vec3 head = stm_through(view, q);
            // The last position comes from the drift, not from a saved offset, so a wrap in
            // bg_stm_main cannot produce a streak one cell long.
            const vec3 was = {q.x - w->drift[0], q.y - w->drift[1], q.z - w->drift[2]};
            // Using last frame's view here makes the streaks slant with the camera's movement as
            // well as with the rain's.
            const vec3 tail = stm_through(previous, was);
            // The view looks along negative z, so a streak is dropped only when both ends are
            // behind the eye.
            if (head.z > 0.0f && tail.z > 0.0f) continue;
            stm_draw_streak(streak, head, tail, drop.width, bg_stm_alpha(dist));
        }
    }
    mtx_a_pop();
    // The streaks leave the alpha at the last drop's value, so it is reset for later drawing.
    model_disp_set_alpha(1.0f);
}
