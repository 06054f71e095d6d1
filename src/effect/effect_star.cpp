// Stars (kind 5): knocked out of the ball by a hard impact or a goal tape.
// They tumble, bounce fully off the surface below, leave a streak between
// where they were a tick ago and where they are, and light the surface
// under them with a soft glow.
#include "effect/effect_kinds.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "core/math/math_proj.h"
#include "core/os/game_rand.h"
#include "render/gx_state.h"
#include "render/model_disp.h"
#include "render/qeload_format.h"

#include <algorithm>
#include <cmath>

namespace {

// A star stays this many sizes above its surface.
constexpr f32 STAR_REST = 8.090365f;

f32& size_now(effect_entry* e) {
    return e->scale[0];
}
// On entry to init scale[1] is the creator's size factor, with 0 meaning 1. Init replaces it with
// the full size, so it must run only once per star.
f32& full_size(effect_entry* e) {
    return e->scale[1];
}

} // namespace

void effect5_init(effect_entry* e) {
    effect_work& w = effect_work_of(e);
    e->flags |= 2;
    e->state = 0;
    e->life = s32(15.0f + 45.0f * effect_rand01());
    e->timer = 0;
    e->view_mask = u16(1u << (e->player & 15));
    e->model = effect_set_model(EFCMDL_STAR);
    w.last = 0.0f;
    e->rot[0] = 0;
    // Gives the first streak a defined starting point, with no travel yet.
    e->prev_pos = e->pos;
    size_now(e) = 0.0f;
    full_size(e) = e->scale[1] != 0.0f ? 0.015f * e->scale[1] : 0.015f;
    e->rot[1] = s16(game_rand() & 0x7fff);
    e->rot[2] = s16(game_rand() & 0x7fff);
    e->spin[0] = 0;
    e->spin[2] = 0;
    e->spin[1] = s16(4096 + (game_rand() & 0xfff));
}

void effect5_main(effect_entry* e) {
    effect_work& w = effect_work_of(e);
    vec3 g = effect_gravity(e->player);
    e->vel = {(e->vel.x + 0.004f * g.x) * 0.985f, (e->vel.y + 0.004f * g.y) * 0.985f,
              (e->vel.z + 0.004f * g.z) * 0.985f};
    e->pos = {e->pos.x + e->vel.x, e->pos.y + e->vel.y, e->pos.z + e->vel.z};
    // The spins about x, y and z lose a quarter, a thirty-second and an eighth per tick, so the
    // tumble from a bounce dies away and the turn about y lasts longest.
    e->spin[0] = s16(e->spin[0] - (e->spin[0] >> 2));
    e->spin[1] = s16(e->spin[1] - (e->spin[1] >> 5));
    e->spin[2] = s16(e->spin[2] - (e->spin[2] >> 3));
    for (s32 i = 0; i < 3; ++i)
        e->rot[i] = s16(e->rot[i] + e->spin[i]);
    // Probes only when life is a multiple of 8. In between, the last surface found is treated as a
    // flat plane.
    if ((e->life & 7) == 0) effect_probe_surface(e, 0.6f, false);
    if (e->life >= 0 && e->life < 24)
        size_now(e) *= f32(e->life) / f32(e->life + 1);
    else
        size_now(e) += 0.3312f * (full_size(e) - size_now(e));
    if (e->state == 0) {
        // With no surface below, the glow's height runs down to 0, which the trail draw takes as
        // no glow.
        w.last = std::max(0.0f, w.last - 0.0625f);
        return;
    }
    const vec3 n = e->surf_normal;
    vec3 off = {e->pos.x - e->surf_pos.x, e->pos.y - e->surf_pos.y, e->pos.z - e->surf_pos.z};
    // The signed height above the surface plane. The glow follows a smoothed copy of it, while the
    // bounce uses the exact value.
    f32 d = vec3_dot(n, off);
    w.last += 0.25f * (d - w.last);
    // The foot of the star on the plane, raised by 0.02 so the glow does not lie in the surface
    // itself.
    w.a = {e->pos.x - (d - 0.02f) * n.x, e->pos.y - (d - 0.02f) * n.y, e->pos.z - (d - 0.02f) * n.z};
    mtx_to_angles(&n, &w.angle[0], &w.angle[1]);
    w.angle[0] = s16(w.angle[0] + 32768);
    f32 rest = STAR_REST * size_now(e);
    if (d >= rest) return;
    // Lifts the star out to its resting height even when it is already moving away; only an
    // approaching star goes on to bounce.
    e->pos = {e->pos.x + (rest - d) * n.x, e->pos.y + (rest - d) * n.y, e->pos.z + (rest - d) * n.z};
    f32 v = vec3_dot(e->vel, n);
    if (v >= 0.0f) return;
    // Takes out the speed into the surface, so that the friction below acts mainly on the sliding
    // part. The last line subtracts v again for the full rebound: v of -0.1 becomes 0 here and 0.1
    // there.
    e->vel = {e->vel.x - v * n.x, e->vel.y - v * n.y, e->vel.z - v * n.z};
    e->vel = {e->vel.x + 0.03f * (e->surf_vel.x - e->vel.x), e->vel.y + 0.03f * (e->surf_vel.y - e->vel.y),
              e->vel.z + 0.03f * (e->surf_vel.z - e->vel.z)};
    static const f32 kick[3] = {131072.0f, 524288.0f, 131072.0f};
    // The kick grows with the impact speed: at 0.1 it is up to about 6554 either way about x and
    // z, and four times that about y. The sum can leave the 16-bit range, hence the wrap.
    for (s32 i = 0; i < 3; ++i)
        e->spin[i] = effect_angle_wrap(f32(e->spin[i]) + (effect_rand01() - 0.5f) * -v * kick[i]);
    e->vel = {e->vel.x - v * n.x, e->vel.y - v * n.y, e->vel.z - v * n.z};
}

void effect5_draw(effect_entry* e) {
    gcmf_model* m = effect_model_of(e);
    if (m) {
        effect_place(e->pos, e->rot);
        mtx_a_scale_uniform(size_now(e));
        effect_load_matrix();
        model_disp_set_cull_scale(size_now(e));
        model_draw_scaled(m);
    }
    // Queued even without a star model, since the streak and glow use models of their own.
    effect_queue_sorted(e, effect5_trail_draw);
}

void effect5_trail_draw(effect_entry* e) {
    effect_work& w = effect_work_of(e);
    f32 full = full_size(e);
    if (full <= 0.0f) return;
    f32 grow = size_now(e) / full;
    vec3 p = effect_to_view(e->pos);
    vec3 q = effect_through(effect_previous_view(), e->prev_pos);
    gcmf_model* streak = effect_set_model(EFCMDL_STREAK);
    // Both ends must lie more than 0.1 in front of the eye, or the pull below would bring them to
    // the eye or past it.
    if (streak && p.z < -0.1f && q.z < -0.1f && size_now(e) > 0.1f * full) {
        // Moves the point 0.1 nearer to the eye along its line of sight: a depth of 2 gives 0.95
        // and becomes 1.9.
        f32 rp = (0.1f + p.z) / p.z;
        f32 rq = (0.1f + q.z) / q.z;
        p = {p.x * rp, p.y * rp, p.z * rp};
        q = {q.x * rq, q.y * rq, q.z * rq};
        f32 hw = 0.4f * size_now(e) * rp * streak->radius;
        f32 dx = p.x - q.x, dy = p.y - q.y;
        f32 dl = std::sqrt(dx * dx + dy * dy);
        s16 a = 0;
        vec3 sc = {hw, hw, hw};
        if (dl > 0.0f && hw > 0.0f) {
            // Lengthens the streak by its half width at both ends, so it still covers the star
            // when the star barely moves.
            dx *= hw / dl;
            dy *= hw / dl;
            p.x += dx, p.y += dy;
            q.x -= dx, q.y -= dy;
            a = ang_atan2(dy, dx);
            vec3 pq = {p.x - q.x, p.y - q.y, p.z - q.z};
            f32 l = 0.5f * std::sqrt(vec3_dot(pq, pq)) / hw;
            // Stretches along the motion and thins across it by the same factor, keeping the area.
            // A half width of 0.1 and half length of 0.2 give 0.2 by 0.05.
            if (l > 0.0f) sc = {hw * l, hw / l, hw};
        }
        vec3 mid = {0.5f * (p.x + q.x), 0.5f * (p.y + q.y), 0.5f * (p.z + q.z)};
        mtx_a_from_translate_v(&mid);
        mtx_a_rotate_z(a);
        mtx_a_scale_v(&sc);
        // Acts on the model before the stretch, so the picture turns inside the streak as the star
        // crosses the screen, without tilting the streak.
        mtx_a_rotate_z(effect_angle_wrap(24576.0f * (p.x + p.y) / p.z - f32(a)));
        f32 grey = std::min(1.0f, 0.6f * (0.5f + 0.5f * grow));
        effect_colour_scope tint(grey, grey, grey);
        effect_depth_scope depth(GX_CMP_LEQUAL);
        effect_load_matrix();
        model_draw_culled(streak);
    }
    gcmf_model* glow = effect_set_model(EFCMDL_GLOW);
    f32 h = w.last;
    // The upper limit matches the size below, which reaches 0 at height 0.6, so the glow grows in
    // from nothing as the star nears the surface.
    if (!glow || !(h > 0.0f && h < 0.6f)) return;
    mtx_a_from_mtx_b_translate_v(&w.a);
    mtx_a_rotate_y(w.angle[1]);
    mtx_a_rotate_x(w.angle[0]);
    f32 s = (0.6f - h) * grow;
    mtx_a_scale_uniform(s);
    f32 k = std::min(1.0f, (1.0f - h / 12.0f) * grow);
    effect_colour_scope tint(0.72f * k, 0.63f * k, 0.54f * k);
    effect_depth_scope depth(GX_CMP_LEQUAL);
    effect_load_matrix();
    model_disp_set_cull_scale(s);
    model_draw_culled(glow);
}
