// Confetti: kind 0 out of an opened goal bag, kind 18 its twin on the
// character line-up (its own floor and frame). Flat pieces fall face-down
// slowly and edge-on fast, tumble with their motion, and settle, slide and
// ride on the surface the last probe found.
#include "effect/effect_kinds.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "render/camera_select.h"
#include "render/model_disp.h"
#include "core/math/math_angle.h"
#include "world/camera_record.h"

#include <algorithm>
#include <cmath>

namespace {

struct confetti_rules {
    bool lineup;
    // Height above the surface at which a piece lying flat comes to rest.
    f32 contact_base;
};
constexpr confetti_rules bag_rules = {false, 0.05f};
constexpr confetti_rules lineup_rules = {true, 0.01f};

f32 size_of(const effect_entry* e) {
    return e->scale[0];
}

// The direction the piece's face points: local +Y turned by Y, then X, then Z, the order
// confetti_draw uses on the line-up. The push and pop preserve the caller's matrix A.
vec3 up_of(const s16 rot[3]) {
    vec3 u;
    mtx_a_push();
    mtx_a_from_rot_y(rot[1]);
    mtx_a_rotate_x(rot[0]);
    mtx_a_rotate_z(rot[2]);
    mtx_a_tf_vec_xyz(&u, 0, 1, 0);
    mtx_a_pop();
    return u;
}

void lie_down(effect_entry* e, vec3 u, vec3 n, f32 c) {
    // Flipping the normal lets a piece settle on whichever face is already nearer the surface.
    if (c < 0.0f) n = {-n.x, -n.y, -n.z};
    u = {0.95f * u.x + 0.05f * n.x, 0.95f * u.y + 0.05f * n.y, 0.95f * u.z + 0.05f * n.z};
    f32 len = std::sqrt(vec3_dot(u, u));
    if (len <= 0.0f) return;
    u = {u.x / len, u.y / len, u.z / len};
    vec3 y;
    mtx_a_push();
    // Undoing the yaw leaves a vector that the X and Z angles alone explain, so both can be read
    // back with arctangents while rot[1] stays as it is.
    mtx_a_from_rot_y(s16(-e->rot[1]));
    mtx_a_tf_vec(&u, &y);
    mtx_a_pop();
    s16 rx = ang_atan2(y.z, y.y);
    s16 rz = s16(-ang_atan2(y.x, std::sqrt(y.z * y.z + y.y * y.y)));
    // Must precede the writes to rot, as it needs the old angles. The s16 cast takes the short way
    // round: from -32760 to 32760 is a step of -16, which adds -4.
    e->spin[0] = s16(e->spin[0] / 4 + s16(rx - e->rot[0]) / 4);
    e->spin[2] = s16(e->spin[2] / 4 + s16(rz - e->rot[2]) / 4);
    e->spin[1] = s16(e->spin[1] - (e->spin[1] >> 4));
    e->rot[0] = rx;
    e->rot[2] = rz;
}

void confetti_main(effect_entry* e, const confetti_rules& r) {
    if (r.lineup) {
        e->vel.y -= 0.004f;
    } else {
        vec3 g = effect_gravity(0);
        e->vel = {e->vel.x + 0.004f * g.x, e->vel.y + 0.004f * g.y, e->vel.z + 0.004f * g.z};
    }
    vec3 u = up_of(e->rot);
    // Air resistance acts mostly along the face normal. Falling face-down at 0.1 loses 0.07 of it;
    // falling edge-on the dot product is 0 and nothing is lost. The 5% drag below then applies in
    // all directions.
    f32 un = 0.7f * vec3_dot(u, e->vel);
    e->vel = {e->vel.x - un * u.x, e->vel.y - un * u.y, e->vel.z - un * u.z};
    e->vel = {e->vel.x * 0.95f, e->vel.y * 0.95f, e->vel.z * 0.95f};
    e->pos = {e->pos.x + e->vel.x, e->pos.y + e->vel.y, e->pos.z + e->vel.z};

    f32 size = size_of(e);
    if (size != 0.0f) {
        // Smaller pieces tumble faster: size 0.5 gives k = 5120, so a velocity sum of 0.01 adds
        // about 51 angle units.
        f32 k = 2560.0f / size;
        const vec3& v = e->vel;
        e->spin[0] = effect_angle_wrap(f32(e->spin[0]) + k * (v.x + v.y));
        e->spin[1] = effect_angle_wrap(f32(e->spin[1]) + k * (v.y + v.z));
        e->spin[2] = effect_angle_wrap(f32(e->spin[2]) + k * (v.z + v.x));
    }
    for (s32 i = 0; i < 3; ++i) {
        e->spin[i] = s16(e->spin[i] - (e->spin[i] >> 5));
        e->rot[i] = s16(e->rot[i] + e->spin[i]);
    }

    // Probes on one tick in 16; in between, the contact test uses the plane stored by the last
    // probe.
    if ((e->life & 15) == 0) effect_probe_surface(e, 1.0f, r.lineup);
    if (e->state != 1) return;
    const vec3 n = e->surf_normal;
    u = up_of(e->rot);
    f32 c = vec3_dot(u, n);
    vec3 off = {e->pos.x - e->surf_pos.x, e->pos.y - e->surf_pos.y, e->pos.z - e->surf_pos.z};
    f32 d = vec3_dot(n, off);
    // A flat bag piece (c of 1 or -1) rests at 0.05, an edge-on one at 0.15. The slot term, at
    // most about 0.00006, keeps flat pieces from sharing exactly the same height.
    f32 t = r.contact_base + 0.1f * (1.0f - std::fabs(c)) + f32(e->slot) * 1.1920929e-07f;
    if (d >= t) return;
    e->pos = {e->pos.x + (t - d) * n.x, e->pos.y + (t - d) * n.y, e->pos.z + (t - d) * n.z};
    f32 v = vec3_dot(e->vel, n);
    // Only motion into the surface is changed. It is removed, the rest is drawn up to an eighth
    // towards the surface's own velocity, and half the impact comes back as a bounce: v = -0.2
    // leaves with 0.1 along n.
    if (v < 0.0f) {
        e->vel = {e->vel.x - v * n.x, e->vel.y - v * n.y, e->vel.z - v * n.z};
        f32 f = 0.125f * std::fabs(c);
        e->vel = {e->vel.x + f * (e->surf_vel.x - e->vel.x), e->vel.y + f * (e->surf_vel.y - e->vel.y),
                  e->vel.z + f * (e->surf_vel.z - e->vel.z)};
        e->vel = {e->vel.x - 0.5f * v * n.x, e->vel.y - 0.5f * v * n.y, e->vel.z - 0.5f * v * n.z};
    }
    lie_down(e, u, n, c);
}

void confetti_draw(effect_entry* e, bool lineup) {
    gcmf_model* m = effect_model_of(e);
    if (!m) return;
    f32 size = size_of(e);
    if (lineup) {
        mtx line;
        effect_lineup_matrix(&line);
        // Puts the line-up's frame between the view and the piece, since pos is relative to that
        // frame.
        mtx_a_from_mtx_b();
        mtx_a_mul_right(&line);
        mtx_a_translate_v(&e->pos);
        mtx_a_rotate_y(e->rot[1]);
        mtx_a_rotate_x(e->rot[0]);
        mtx_a_rotate_z(e->rot[2]);
    } else {
        effect_place(e->pos, e->rot);
    }
    f32 depth = mtx_a[3][2];
    const camera* c = camera_current;
    f32 cot = c ? c->cot_half_fov : 1.7320508f;
    f32 vh = c ? c->viewport_h : 1.0f;
    // Distance fade that scales with size. With no camera and size 0.5 the limit is about 11.43:
    // depth -11 gives an alpha near 0.86, and beyond -11.43 nothing is drawn.
    f32 s = 2.0f * (depth + cot * 120.0f * vh * 0.11f * size);
    if (s <= 0.0f) return;
    f32 alpha = std::min(s, 1.0f);
    mtx_a_scale_uniform(size);
    // Fades over the last 12 ticks, so life 6 halves the alpha; a negative, endless life is left
    // alone.
    if (e->life >= 0 && e->life < 12) alpha *= f32(e->life) / 12.0f;
    effect_load_matrix();
    model_disp_set_cull_scale(size);
    if (alpha < 1.0f) {
        model_disp_set_alpha(alpha);
        model_draw_sorted_scaled(m);
    } else {
        model_draw_scaled(m);
    }
}

// A piece given no life, model or size gets 210-270 ticks, one of five
// colours (from the mode's set in the race game's line-up) and a size.
void confetti_init(effect_entry* e, f32 size_base, f32 size_span, bool mode_models) {
    // Has to be set here, because effect_create turns a life still 0 after init into an endless
    // one.
    if (e->life == 0) e->life = s32(210.0f + 60.0f * effect_rand01());
    if (!e->model) {
        static const s32 mode_model_ids[5] = {14, 10, 11, 12, 13};
        s32 pick = (game_rand() & 0x7fff) % 5;
        e->model = mode_models ? effect_mode_model(mode_model_ids[pick])
                               : effect_set_model(EFCMDL_CONFETTI + pick);
    }
    // Contact is skipped until the state becomes 1, so a new piece falls freely at first.
    e->state = 0;
    if (e->scale[0] == 0.0f) e->scale[0] = size_base + size_span * effect_rand01();
}

} // namespace

void effect0_init(effect_entry* e) {
    confetti_init(e, 0.5f, 0.5f, false);
}

void effect0_main(effect_entry* e) {
    confetti_main(e, bag_rules);
}

void effect0_draw(effect_entry* e) {
    confetti_draw(e, false);
}

void effect18_init(effect_entry* e) {
    // Sizes run from 0.2 to 0.5 here, against 0.5 to 1.0 for the goal bag.
    confetti_init(e, 0.2f, 0.3f, mode.game_kind == GAME_KIND_RACE);
}

void effect18_main(effect_entry* e) {
    confetti_main(e, lineup_rules);
}

void effect18_draw(effect_entry* e) {
    confetti_draw(e, true);
}
