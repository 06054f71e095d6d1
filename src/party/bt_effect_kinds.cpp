// The operations of the party effect kinds 39-52.
#include "effect/effect_kinds.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "party/bt_effect.h"
#include "render/gx_state.h"
#include "render/line3d.h"
#include "render/model_color.h"
#include "render/model_disp.h"
#include "render/prim.h"
#include "render/qeload_format.h"
#include "world/view_frustum.h"

#include <algorithm>
#include <cmath>

namespace {

// Kind 39 adds rnd15() % 5, so five models in a row starting at this number must exist in the
// common set.
constexpr s32 BT_PIECE_MODELS = 82; // 82-86
constexpr s32 BT_DUST_MODEL = 43;
constexpr s32 BT_STREAK_MODEL = 42;
constexpr s32 BT_MARK_MODEL = 38;
constexpr u32 BT_STRIP_ATTRS = 0xa00; // position, colour 0
// Kind 42 subtracts life / 8 from its row's entry, so a smaller life gives a later frame. In row
// 0, life 31 gives frame 27 and life 7 gives frame 30, the last of the row.
const s32 bt_splash_first_frame[3] = {30, 18, 14};

f32 rnd() {
    return effect_rand01();
}
// The mask keeps the result in 0..32767, so a % on it cannot go negative.
s32 rnd15() {
    return game_rand() & 0x7fff;
}
// Scales a step meant for 60 ticks a second to the current rate: 1 at 60, 1.2 at 50. The gravity
// terms use its square root instead.
f32 kf() {
    return 60.0f / tick_rate_f;
}
f32 dot(const vec3& a, const vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
vec3 add(const vec3& a, const vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
vec3 sub(const vec3& a, const vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
vec3 mul(const vec3& a, f32 s) {
    return {a.x * s, a.y * s, a.z * s};
}
// Adds a quarter turn of the 65536-unit circle. The u16 cast lets angles near the top wrap, so
// 0xC000 becomes 0.
f32 ang_cos(u16 angle) {
    return ang_sin(u16(angle + 0x4000));
}
// The clamp comes before the cast, so a negative alpha or a colour above 255 ends at the limit and
// does not wrap. The fraction is dropped.
u8 byte_of(f32 v) {
    return u8(std::clamp(v, 0.0f, 255.0f));
}

// This looks models up by another route than bt_effect_model, so model numbers for the one must
// not be passed to the other.
gcmf_model* common(s32 n) {
    return effect_set_model(n);
}

// Only builds matrix A. A caller adds its own turn and scale afterwards and must then call load()
// before it draws.
void at_position(const effect_entry* e) {
    mtx_a_from_mtx_b_translate_v(&e->pos);
}

void load() {
    effect_load_matrix();
}

// A null model draws nothing. The last blend argument goes back to 1 afterwards, so later draws do
// not inherit this one's setting.
void draw_additive(gcmf_model* m) {
    if (!m) return;
    model_disp_set_blend(1, 3, 0);
    model_draw_scaled(m);
    model_disp_set_blend(1, 3, 1);
}

// Landing on the ground plane y = 0 once the next step goes below it.
void land_on_floor(effect_entry* e) {
    // The main functions call this after moving, so the test looks one tick ahead. Only state and
    // surf_pos are written: ground_contact also reads surf_normal and surf_vel, which have to be
    // in the record already.
    if (e->pos.y + e->vel.y < 0) {
        e->state = 1;
        e->surf_pos = e->pos;
    }
}

// The ground mark's place and the push out of the ground; bounce_keep the
// share of the normal speed given back.
void ground_contact(effect_entry* e, f32 thickness, f32 bounce_keep, bool spin_kick) {
    bt_effect_data& w = bt_effect_data_of(e);
    const vec3 n = e->surf_normal;
    // d is the distance from the ground point along the normal. The mark's height follows it by a
    // quarter of the gap a tick, while the mark itself lies on the plane, raised 0.02 along the
    // normal.
    const f32 d = dot(n, sub(e->pos, e->surf_pos));
    w.shadow_height += 0.25f * (d - w.shadow_height);
    w.shadow_pos = sub(e->pos, mul(n, d - 0.02f));
    // For a level floor with normal (0, 1, 0) the x turn is 16384 - 32768 = -16384, a quarter
    // turn.
    w.shadow_angle[0] = s16(ang_atan2(n.y, std::sqrt(n.x * n.x + n.z * n.z)) - 32768);
    w.shadow_angle[1] = ang_atan2(-n.x, -n.z);
    if (d >= thickness) return;
    e->pos = add(e->pos, mul(n, thickness - d));
    const f32 vn = dot(e->vel, n);
    // A piece already moving away from the ground is pushed out but gets no bounce, so its speed
    // is not added to twice.
    if (vn >= 0) return;
    // First the speed into the ground is removed, then 3% of the gap to the surface's velocity is
    // closed, and last the bounce is added. With vn = -0.1, a bounce_keep of 0.9 and a resting
    // surface, it leaves at 0.09 along the normal.
    e->vel = add(e->vel, mul(n, -vn));
    e->vel = add(e->vel, mul(sub(e->surf_vel, e->vel), 0.03f));
    e->vel = add(e->vel, mul(n, -bounce_keep * vn));
    // The kick grows with the impact speed and can go either way. At vn = -0.1 the x and z spins
    // change by up to about 6553 and the y spin by four times that.
    if (spin_kick) {
        e->spin[0] = s16(e->spin[0] + s32(131072.0f * -vn * (rnd() - 0.5f)));
        e->spin[1] = s16(e->spin[1] + s32(524288.0f * -vn * (rnd() - 0.5f)));
        e->spin[2] = s16(e->spin[2] + s32(131072.0f * -vn * (rnd() - 0.5f)));
    }
}

// Off the ground the mark's height falls by step a tick, not below 0.
void mark_sink(effect_entry* e, f32 step) {
    bt_effect_data& w = bt_effect_data_of(e);
    w.shadow_height = std::max(0.0f, w.shadow_height - step);
}

// The turn about y comes before the tilt about x, matching how ground_contact worked out the two
// angles. Callers test shadow_height themselves, so this draws whatever size it is given.
void draw_mark(const effect_entry* e, f32 size, f32 r, f32 g, f32 b) {
    gcmf_model* m = common(BT_MARK_MODEL);
    if (!m) return;
    const bt_effect_data& w = bt_effect_data_of(e);
    mtx_a_from_mtx_b_translate_v(&w.shadow_pos);
    mtx_a_rotate_y(w.shadow_angle[1]);
    mtx_a_rotate_x(w.shadow_angle[0]);
    mtx_a_scale_uniform(size);
    load();
    model_disp_set_blend(1, 3, 0);
    model_disp_set_color(r, g, b, 1.0f);
    model_draw_alpha(m);
    model_disp_set_blend(1, 3, 1);
    model_color_apply();
}

// The alpha stays in force for later draws, so a draw function that lowers it must set 1.0 again
// before it ends.
void set_alpha(f32 a) {
    model_disp_set_alpha(a);
}

} // namespace

// 39: tumbling pieces.
void bt_effect39_init(effect_entry* e) {
    e->model = common(BT_PIECE_MODELS + rnd15() % 5);
    e->life = s32(60.0f * (3.5f + rnd()));
    e->rot[0] = s16(rnd15());
    e->rot[1] = s16(rnd15());
    e->rot[2] = s16(rnd15());
    e->state = 0;
}

void bt_effect39_main(effect_entry* e) {
    // Gravity is applied before the drag below, which needs to see the new downward speed.
    e->vel.y -= 0.001f * std::sqrt(kf());
    mtx_a_from_rot_y(e->rot[1]);
    mtx_a_rotate_x(e->rot[0]);
    mtx_a_rotate_z(e->rot[2]);
    vec3 up;
    // up is the piece's own y axis in the world, built in the order y, x, z. The settling code
    // further down relies on that same order.
    mtx_a_tf_vec_xyz(&up, 0, 1, 0);
    // While falling, 70% of the speed along the piece's own axis is taken away, so a flat piece
    // drifts down and a tilted one slides sideways. Lying level at -0.1, it keeps -0.03, then
    // -0.0285 after the general drag.
    if (e->vel.y < 0) e->vel = sub(e->vel, mul(up, 0.7f * dot(e->vel, up)));
    e->vel = mul(e->vel, 0.95f);
    e->pos = add(e->pos, e->vel);
    // Smaller pieces spin up faster. A scale of 0 counts as 1 to avoid dividing by zero.
    const f32 f = 2560.0f / (e->scale[0] != 0 ? e->scale[0] : 1.0f);
    e->spin[0] = s16(e->spin[0] + s32(f * (e->vel.x + e->vel.y)));
    e->spin[1] = s16(e->spin[1] + s32(f * (e->vel.y + e->vel.z)));
    e->spin[2] = s16(e->spin[2] + s32(f * (e->vel.z + e->vel.x)));
    // Spin loses about a 32nd a tick. The shift rounds down, so a positive spin below 32 loses
    // nothing while a negative one still creeps to 0.
    for (s16& s : e->spin)
        s = s16(s - (s >> 5));
    for (s32 i = 0; i < 3; ++i)
        e->rot[i] = s16(e->rot[i] + e->spin[i]);
    // Contact starts a little early, once the next step would bring the piece under 0.1, but the
    // ground point is put on y = 0. State is not cleared here, so later ticks keep testing the
    // distance.
    if (e->pos.y + e->vel.y < 0.1f) {
        e->state = 1;
        e->surf_pos = {e->pos.x, 0, e->pos.z};
        e->surf_normal = {0, 1, 0};
    }
    if (e->state != 1) return;
    vec3 n = e->surf_normal;
    const f32 c = dot(up, n);
    // c is 1 or -1 for a piece lying flat and 0 for one on edge, so the resting height runs from
    // 0.005 to 0.015. The slot adds a tiny amount, about 0.000012 for slot 100, so that flat
    // pieces from different slots do not share one height.
    const f32 thickness = 0.005f + 0.01f * (1 - std::fabs(c)) + f32(e->slot) / 8388608.0f;
    const f32 d = dot(n, sub(e->pos, e->surf_pos));
    if (d < thickness) {
        e->pos = add(e->pos, mul(n, thickness - d));
        const f32 vn = dot(e->vel, n);
        if (vn < 0) {
            e->vel = add(e->vel, mul(n, -vn));
            // Grip depends on how flat the piece lies: an eighth of the gap to the surface's
            // velocity when flat, none on edge. Half the impact speed is then given back.
            e->vel = add(e->vel, mul(sub(e->surf_vel, e->vel), 0.125f * std::fabs(c)));
            e->vel = add(e->vel, mul(n, -0.5f * vn));
        }
        // Turns the normal to the side the piece is nearer to, so it can settle on either face.
        // This has to follow the push and the bounce, which need the true ground normal.
        if (c < 0) n = mul(n, -1);
        // The wanted axis is a small step, 5%, from the present one towards the normal. Undoing
        // the y turn then leaves a vector from which the x and z angles can be read directly.
        vec3 u = add(mul(up, 0.95f), mul(n, 0.05f));
        const f32 len = std::sqrt(dot(u, u));
        if (len > 0) u = mul(u, 1 / len);
        mtx_a_from_rot_y(s16(-e->rot[1]));
        vec3 t;
        mtx_a_tf_vec(&u, &t);
        const s16 ax = ang_atan2(t.z, t.y);
        const s16 az = s16(-ang_atan2(t.x, std::sqrt(t.z * t.z + t.y * t.y)));
        // A quarter of the old spin is kept and a quarter of the remaining angle added. The s16
        // cast makes the difference take the short way round: from -32000 to 32000 it is -1536,
        // not 64000.
        e->spin[0] = s16(e->spin[0] / 4 + s16(ax - e->rot[0]) / 4);
        e->spin[2] = s16(e->spin[2] / 4 + s16(az - e->rot[2]) / 4);
        e->spin[1] = s16(e->spin[1] - e->spin[1] / 16);
    }
}

void bt_effect39_draw(effect_entry* e) {
    gcmf_model* m = effect_model_of(e);
    if (!m) return;
    effect_place(e->pos, e->rot);
    mtx_a_scale_uniform(e->scale[0]);
    load();
    model_disp_set_cull_scale(e->scale[0]);
    // Over the last 12 ticks the piece turns translucent, with alpha 0.5 at life 6, and goes
    // through the sorted draw instead of the direct one.
    if (e->life < 12) {
        set_alpha(f32(e->life) / 12.0f);
        model_draw_sorted_scaled(m);
        set_alpha(1.0f);
    } else {
        model_draw_scaled(m);
    }
}

// 40: dust with a motion glow.
void bt_effect40_init(effect_entry* e) {
    e->model = common(BT_DUST_MODEL);
    e->life = bt_ticks(s32(60.0f * (0.25f + 0.75f * rnd())));
    e->flags = 2;
    e->rot[0] = 0;
    e->rot[1] = s16(rnd15());
    e->rot[2] = s16(rnd15());
    e->spin[1] = s16(4096 + (game_rand() & 0xfff));
    e->spin[0] = e->spin[2] = 0;
    // With both positions equal, the glow starts without a streak.
    e->prev_pos = e->pos;
    e->scale[0] = 0;
    e->scale[1] = 0.012f;
}

void bt_effect40_main(effect_entry* e) {
    e->vel.y -= 0.0004f * std::sqrt(kf());
    e->vel = mul(e->vel, 0.985f);
    e->pos = add(e->pos, e->vel);
    // The x spin loses a quarter a tick, z an eighth and y a 32nd, so tumbling after a bounce dies
    // out quickly and the turn about y lasts.
    e->spin[0] = s16(e->spin[0] - (e->spin[0] >> 2));
    e->spin[1] = s16(e->spin[1] - (e->spin[1] >> 5));
    e->spin[2] = s16(e->spin[2] - (e->spin[2] >> 3));
    for (s32 i = 0; i < 3; ++i)
        e->rot[i] = s16(e->rot[i] + e->spin[i]);
    land_on_floor(e);
    // The size closes about a third of the gap to its target each tick until life drops under 24.
    // From there the factors 23/24, 22/23 and so on multiply out to a straight line: at life 12
    // half the size is left.
    if (e->life >= 24)
        e->scale[0] += 0.3312f * (e->scale[1] - e->scale[0]);
    else
        e->scale[0] *= f32(e->life) / f32(1 + e->life);
    if (e->state == 1)
        ground_contact(e, 8.090365f * e->scale[0], 1.0f, true);
    else
        mark_sink(e, 0.0625f);
}

void bt_effect40_draw(effect_entry* e) {
    gcmf_model* m = effect_model_of(e);
    // Current size against target size. It drives the glow's brightness and the mark's size, and a
    // target of 0 gives 0 instead of a division by zero.
    const f32 ratio = e->scale[1] != 0 ? e->scale[0] / e->scale[1] : 0;
    if (m) {
        effect_place(e->pos, e->rot);
        mtx_a_scale_uniform(e->scale[0]);
        load();
        model_draw_scaled(m);
    }
    gcmf_model* glow = common(BT_STREAK_MODEL);
    vec3 p = effect_to_view(e->pos), q = effect_to_view(e->prev_pos);
    // Both ends must lie more than 0.1 in front of the camera, where view z is negative, because
    // the steps below divide by it. Pieces at a tenth of their size or less get no glow.
    if (glow && p.z < -0.1f && q.z < -0.1f && e->scale[0] > 0.1f * e->scale[1]) {
        // Moves both points 0.1 nearer the camera along their lines of sight, so the glow keeps
        // its place on screen. A point at z = -2 is scaled by 0.95 and ends at -1.9.
        const f32 kp = (p.z + 0.1f) / p.z, kq = (q.z + 0.1f) / q.z;
        p = {p.x * kp, p.y * kp, p.z + 0.1f};
        q = {q.x * kq, q.y * kq, q.z + 0.1f};
        const f32 w = 0.4f * e->scale[0] * (p.z + 0.1f) / p.z;
        const f32 r = w * glow->radius;
        const f32 dx = p.x / p.z - q.x / q.z, dy = p.y / p.z - q.y / q.z;
        mtx_a_from_translate((p.x + q.x) / 2, (p.y + q.y) / 2, p.z);
        // The on-screen gap is turned back into a length at the head's depth, and a radius is
        // added at either end.
        const f32 l = std::sqrt(dx * dx + dy * dy) * -p.z + 2 * r;
        // Without movement there is no direction to turn to, so the glow stays round.
        if (dx == 0 && dy == 0) {
            mtx_a_scale_uniform(w);
        } else {
            const s16 turn = ang_atan2(dy, dx);
            mtx_a_rotate_z(turn);
            // What is gained in length is taken from the width, so the area stays the same. When l
            // is four times r, x doubles and y halves.
            mtx_a_scale(w * l / (2 * r), 2 * r * w / l, w);
        }
        load();
        // Brightness runs from 0.3 for a tiny piece to 0.6 at full size.
        const f32 grey = std::min(1.0f, 0.6f * (0.5f + 0.5f * ratio));
        effect_colour_scope tint(grey, grey, grey);
        draw_additive(glow);
    }
    const f32 h = bt_effect_data_of(e).shadow_height;
    // The mark shrinks as the piece rises and reaches size 0 at a height of 0.6. A height of 0
    // means no mark.
    if (h > 0 && h < 0.6f) {
        const f32 k = std::min(1.0f, ratio * (1 - h / 12));
        draw_mark(e, 0.1f * (0.6f - h) * ratio, 0.72f * k, 0.63f * k, 0.54f * k);
    }
}

// 41: sparks with a line trail and a ground mark.
void bt_effect41_init(effect_entry* e) {
    e->life = bt_ticks(s32(60.0f * (0.25f + 0.75f * rnd())));
    e->flags = 2;
    e->extra = 0;
    e->color[0] = 0.9f;
    e->color[1] = 0.8f;
    e->color[2] = 0.4f;
    e->scale[0] = 1.0f;
    e->state = 0;
}

void bt_effect41_main(effect_entry* e) {
    e->vel.y -= 0.0012f * std::sqrt(kf());
    e->vel = mul(e->vel, 0.992f);
    e->pos = add(e->pos, e->vel);
    land_on_floor(e);
    // Green and blue fall faster than red, so a dying spark reddens: after 23 such ticks red keeps
    // about 39% and green 4%. scale[0] falls in a straight line and shrinks the ground mark.
    if (e->life < 24) {
        e->color[0] *= 0.96f;
        e->color[1] *= 0.87f;
        e->color[2] *= 0.86f;
        e->scale[0] = f32(e->life) / 24.0f;
    }
    if (e->state == 1)
        ground_contact(e, 0.025f, 0.9f, false);
    else
        mark_sink(e, 0.125f);
}

void bt_effect41_draw(effect_entry* e) {
    // The first call only sets the flag, so a new spark shows neither line nor mark until it is
    // drawn again.
    if (e->extra == 0) {
        e->extra = 1;
        return;
    }
    const vec3 head = effect_to_view(e->pos);
    const vec3 prev = effect_to_view(e->prev_pos);
    // The tail reaches half a step beyond the previous position. With the head at 0 and the
    // previous point at -2 it lies at -3.
    const vec3 tail = sub(mul(prev, 1.5f), mul(head, 0.5f));
    const vec3 mid = mul(add(head, tail), 0.5f);
    const vec3 d = sub(head, tail);
    // Tests a sphere around the line's middle with half its length as the radius, so a line is
    // kept when only part of it is in view.
    if (view_point_visible_b(&mid, 0.5f * std::sqrt(dot(d, d)))) {
        const f32* c = e->color;
        const line3d_point a = {head.x, head.y, head.z, byte_of(255 * c[0]), byte_of(255 * c[1]),
                                byte_of(255 * c[2]), 255};
        const line3d_point b = {tail.x, tail.y, tail.z, byte_of(96 * c[0]), byte_of(88 * c[1]),
                                byte_of(8 * c[2]), 255};
        // The line widens near the camera: 1.5 beyond a depth of 3, 3.5 at z = -1 and 4.5 from z =
        // 0 on. The mode value therefore stays between 13 and 40.
        const f32 w = head.z < -3 ? 1.5f : head.z <= 0 ? 1.5f + (3 + head.z) : 4.5f;
        line3d_mode_set(u8(s32(9 * w)));
        line3d_color_set(1, 1, 1, 0);
        mtx_a_identity();
        line3d_req(&a, &b);
    }
    const f32 h = bt_effect_data_of(e).shadow_height;
    if (h > 0 && h < 0.5f) {
        const f32 k = 0.5f / (1 + 2 * h);
        draw_mark(e, 0.1f * (0.25f - 0.5f * h) * e->scale[0], e->color[0] * k, e->color[1] * k, e->color[2] * k);
    }
}

// 42: splashes in animated frames.
void bt_effect42_init(effect_entry* e) {
    e->life = bt_ticks(17 + rnd15() % 16);
    e->scale[0] = 0.05f;
    // The target size comes from the fall speed, so it must be taken before vel is overwritten
    // below. A vel.y of -0.1 gives between 0.75 and 1.25.
    e->scale[1] = -e->vel.y * (7.5f + 5 * rnd());
    // The copy lets the three new components use the incoming velocity. One shared factor f keeps
    // 20 to 60% of the sideways motion in its direction, the a terms scatter it, and the fall is
    // turned into a weaker rise.
    const vec3 v = e->vel;
    const f32 a = 0.3f * dot(v, v);
    const f32 f = 0.2f + 0.4f * rnd();
    const f32 k = kf();
    e->vel.x = (a * rnd() - a / 2 + f * v.x) * k;
    e->vel.z = (a * rnd() - a / 2 + f * v.z) * k;
    e->vel.y = v.y * (-0.4f + 0.2f * rnd()) * k;
}

void bt_effect42_main(effect_entry* e) {
    // Rows outside the table have no frames.
    e->model = e->state >= 0 && e->state <= 2 ? bt_effect_model(bt_splash_first_frame[e->state] - e->life / 8)
                                              : nullptr;
    e->pos = add(e->pos, e->vel);
    e->vel.y -= 0.0028f * std::sqrt(kf());
    e->vel = mul(e->vel, 0.95f);
    e->scale[0] += (e->scale[1] - e->scale[0]) / 16;
}

void bt_effect42_draw(effect_entry* e) {
    gcmf_model* m = effect_model_of(e);
    if (!m) return;
    at_position(e);
    mtx_a_scale_uniform(e->scale[0]);
    load();
    // The square of 32 sixtieths of a second in ticks, so alpha is the square of the life share:
    // at 60 ticks a second, life 16 gives 0.25.
    const f32 t32 = 32.0f * 32.0f * tick_rate_f * tick_rate_f / 3600.0f;
    set_alpha(f32(e->life) * f32(e->life) / t32);
    draw_additive(m);
    set_alpha(1.0f);
}

// 43: rising smoke.
void bt_effect43_init(effect_entry* e) {
    // The life may start above the 64 at which main and draw begin, so some puffs stay hidden and
    // still for up to 7 ticks and a group does not start all at once.
    e->life = bt_ticks(56 + rnd15() % 16);
    e->scale[0] = 0.25f + 0.06f * rnd();
    e->vel.y = (0.02f + 0.006f * rnd()) * kf();
    e->rot[1] = s16(game_rand() & 0x3fff);
}

void bt_effect43_main(effect_entry* e) {
    if (e->life >= bt_ticks(64)) return;
    // The sideways steps are scaled here because they are drawn anew each tick. The rise got its
    // factor once in init and must not get it again.
    const f32 k = kf();
    e->pos.y += e->vel.y;
    e->pos.x += k * ang_sin(u16(e->rot[1])) * (0.01f + 0.01f * rnd());
    e->pos.z += k * ang_cos(u16(e->rot[1])) * (0.01f + 0.01f * rnd());
    e->rot[1] = s16(e->rot[1] + (game_rand() & 0x7ff));
    e->scale[0] *= 1.017f + 0.02f * rnd();
}

void bt_effect43_draw(effect_entry* e) {
    gcmf_model* m = bt_effect_model(26);
    if (!m || e->life >= bt_ticks(64)) return;
    at_position(e);
    mtx_a_scale_uniform(e->scale[0]);
    load();
    set_alpha(f32(e->life) / f32(bt_ticks(64)));
    draw_additive(m);
    set_alpha(1.0f);
}

// 44: the swing trail ribbon between the last ends and the new ones.
void bt_effect44_init(effect_entry* e) {
    // The spawned duration becomes the life. The ribbon does not move, so its draw works out the
    // whole fade from life and timer.
    e->life = e->timer;
}

void bt_effect44_main(effect_entry*) {}

void bt_effect44_draw(effect_entry* e) {
    const s32 duration = e->timer > 0 ? e->timer : 1;
    const bt_effect_data& w = bt_effect_data_of(e);
    const u8 a1 = byte_of(f32(e->life * e->rot[1] / duration));
    // The older edge is faded as if one tick further on. With a duration of 8 and an end alpha of
    // 160, life 8 gives 160 on the new edge and 140 on the old. At life 0 the negative value is
    // clamped to 0.
    const u8 a0 = byte_of(f32((e->life - 1) * e->rot[1] / duration));
    const u8 m1 = byte_of(f32(e->life * e->rot[0] / duration));
    const u8 m0 = byte_of(f32((e->life - 1) * e->rot[0] / duration));
    const vec3 mid1 = mul(add(e->pos, e->vel), 0.5f);
    const vec3 mid0 = mul(add(w.prev_end_a, w.prev_end_b), 0.5f);
    // Points alternate between the new and the old edge, going from end A over the middle to end
    // B. The strip thus makes four triangles, and the middle can have its own alpha.
    const struct {
        const vec3* p;
        u8 a;
    } strip[6] = {{&e->pos, a1}, {&w.prev_end_a, a0}, {&mid1, m1},
                  {&mid0, m0},   {&e->vel, a1},       {&w.prev_end_b, a0}};
    // The loop below must send position and then colour for exactly six vertices, as this mask and
    // the GsPrimBegin count announce.
    gx->vtx_attr_mask = BT_STRIP_ATTRS;
    // Culling is off so that the ribbon shows from both sides, and goes back to mode 2 after the
    // strip.
    GXSetCullMode(0);
    GXDisableFog();
    GXSetBlendMode(1, 4, 1);
    GXSetTevOrder(0, 255, 255);
    // The ends are drawn through matrix B directly, with no translation of the effect's own.
    GXLoadPosMtxImm(&mtx_b, 0);
    GsPrimBegin(GX_TRIANGLESTRIP, 0, 6);
    for (const auto& v : strip) {
        prim_position3f(v.p->x, v.p->y, v.p->z);
        prim_color4u8(byte_of(e->color[0]), byte_of(e->color[1]), byte_of(e->color[2]), v.a);
    }
    GsPrimEnd();
    GXSetCullMode(2);
}

// 45: flashes.
void bt_effect45_init(effect_entry*) {}

void bt_effect45_main(effect_entry* e) {
    e->state = s16(e->state - 4);
}

void bt_effect45_draw(effect_entry* e) {
    gcmf_model* m = effect_model_of(e);
    if (!m) return;
    at_position(e);
    if (e->scale[2] > 0) {
        load();
        set_alpha(f32(e->life) / e->scale[2]);
    } else {
        // The quad form: a small flash facing the camera, fading by step.
        mtx_a_identity_rot();
        mtx_a_scale_uniform(0.15f);
        load();
        // The factor is 255 / 16, so alpha is state / 16: full at 16, half at 8. Main takes 4 off
        // state a tick, and the clamp holds it at 0 once state is negative.
        set_alpha(std::clamp(15.9375f * f32(e->state) / 255.0f, 0.0f, 1.0f));
    }
    draw_additive(m);
    set_alpha(1.0f);
}

// 46: crossed flashes from a model pair.
void bt_effect46_init(effect_entry*) {}

void bt_effect46_main(effect_entry* e) {
    // The low four bits choose the pair and bit 0 the model within it, which flips each tick for a
    // flicker. State 19 gives pair 1, model 1, and becomes 18. Pairs above 2 have no models.
    const s32 pair = (e->state & 15) / 2;
    e->model = pair <= 2 ? bt_effect_model(bt_effect_pairs[pair][e->state & 1]) : nullptr;
    e->state = s16(e->state ^ 1);
}

void bt_effect46_draw(effect_entry* e) {
    gcmf_model* m = effect_model_of(e);
    const s32 t = bt_ticks(16);
    if (!m || e->life > t || t == 0) return;
    GXSetBlendMode(1, 4, 1);
    at_position(e);
    // The size grows from 0 at life t to one half at life 0. With t = 16, life 8 gives 192 / 512 =
    // 0.375.
    mtx_a_scale_uniform(f32(t * t - e->life * e->life) / f32(2 * t * t));
    // Bit 4 survives main's flip, so the form is fixed for the effect's life. This form draws
    // twice, and since the second turn adds to the first, the two copies stand at right angles.
    if (e->state >= 16) {
        mtx_a_rotate_x(8192);
        load();
        draw_additive(m);
        mtx_a_rotate_x(16384);
    } else {
        mtx_a_rotate_z(16384);
    }
    load();
    draw_additive(m);
}

// 47: puffs.
void bt_effect47_init(effect_entry* e) {
    e->model = bt_effect_model(9);
}

void bt_effect47_main(effect_entry* e) {
    // A puff with a longer life stays in place until it falls under this limit, which is the one
    // the draw uses to start showing it.
    if (e->life >= bt_ticks(32)) return;
    e->pos = add(e->pos, e->vel);
    e->pos.y -= 0.001f;
    e->vel = mul(e->vel, 0.965f);
}

void bt_effect47_draw(effect_entry* e) {
    gcmf_model* m = effect_model_of(e);
    const s32 t = bt_ticks(32);
    if (!m || e->life >= t) return;
    at_position(e);
    // Grows from nothing to twice scale[0] while alpha falls from 1 to 0. Halfway through it has
    // its own size and alpha 0.5.
    mtx_a_scale_uniform(e->scale[0] * f32(t - e->life) / (f32(t) / 2));
    load();
    set_alpha(f32(e->life) / f32(t));
    draw_additive(m);
    set_alpha(1.0f);
}

// 48: streaks.
void bt_effect48_init(effect_entry* e) {
    e->prev_pos = e->pos;
    e->flags = 2;
    e->extra = 0;
}

void bt_effect48_main(effect_entry* e) {
    e->pos = add(e->pos, e->vel);
    e->pos.y -= e->scale[0];
    e->vel = mul(e->vel, 0.962f);
}

void bt_effect48_draw(effect_entry* e) {
    const vec3 head = effect_to_view(add(e->pos, mul(sub(e->pos, e->prev_pos), 8)));
    const vec3 tail = effect_to_view(e->prev_pos);
    // The line is opaque until the last 16 ticks and then fades. Its tail has half the head's
    // alpha.
    const f32 a = e->life < 16 ? f32(e->life) * 255.0f / 16.0f : 255.0f;
    const f32* c = e->color;
    const line3d_point p0 = {head.x, head.y, head.z, byte_of(255 * c[0]), byte_of(255 * c[1]),
                             byte_of(255 * c[2]), byte_of(a)};
    const line3d_point p1 = {tail.x, tail.y, tail.z, byte_of(96 * c[0]), byte_of(88 * c[1]),
                             byte_of(8 * c[2]), byte_of(a / 2)};
    line3d_mode_set(28);
    line3d_color_set(1, 4, 1, 0);
    mtx_a_identity();
    line3d_req(&p0, &p1);
}

// 49: rings.
void bt_effect49_init(effect_entry* e) {
    e->model = bt_effect_model(7);
}

void bt_effect49_main(effect_entry*) {}

void bt_effect49_draw(effect_entry* e) {
    gcmf_model* m = effect_model_of(e);
    const s32 t = bt_ticks(20);
    if (!m || e->life >= t) return;
    at_position(e);
    mtx_a_rotate_y(16384);
    mtx_a_rotate_z(s16(-e->life * 3072));
    // The size follows the square of the life, so the ring closes in as it turns: half the life
    // leaves a quarter of scale[0].
    mtx_a_scale_uniform(e->scale[0] * f32(e->life * e->life) / f32(t * t));
    load();
    // Fades in over the first four visible ticks. With t = 20, life 18 gives 2 / 4 = 0.5.
    set_alpha(e->life > t - 4 ? f32(t - e->life) / 4.0f : 1.0f);
    draw_additive(m);
    set_alpha(1.0f);
}

// 50: a shower of light flying out from its start.
void bt_effect50_init(effect_entry* e) {
    // Adding two random numbers makes angles near 0 more frequent than the extremes near a quarter
    // turn up or down.
    const s16 a = s16((game_rand() & 0x3fff) + (game_rand() & 0x3fff) - 16384);
    const u16 b = u16(game_rand() & 0x7fff);
    const f32 ca = ang_cos(u16(a));
    // vel holds an offset 0.7 long rather than a speed. The draw scales it, and main does not move
    // the effect.
    e->vel = {0.7f * ca * ang_sin(b), 0.7f * ang_sin(u16(a)), 0.7f * ca * ang_cos(b)};
    // b covers half a circle, where the sine is not negative, so a random sign on x is needed to
    // reach the other half.
    if (game_rand() & 1) e->vel.x = -e->vel.x;
    e->model = bt_effect_model(9);
    e->life = 2880 / tick_rate;
}

void bt_effect50_main(effect_entry*) {}

void bt_effect50_draw(effect_entry* e) {
    gcmf_model* m = effect_model_of(e);
    const f32 full = 2880.0f / tick_rate_f;
    if (!m) return;
    // Place and size both come from the squared share of life. At full life the light is 0.7 from
    // pos at scale 3.5; at half life it is 0.175 away at scale 0.875.
    const f32 t = f32(e->life) * f32(e->life) / (full * full);
    const vec3 p = add(e->pos, mul(e->vel, t));
    mtx_a_from_mtx_b_translate_v(&p);
    mtx_a_scale_uniform(3.5f * t);
    load();
    draw_additive(m);
}

// 51: bursts with a halo.
void bt_effect51_init(effect_entry* e) {
    e->rot[0] = s16(rnd15());
    e->rot[1] = s16(rnd15());
    e->rot[2] = s16(rnd15());
    e->model = bt_effect_model(6);
}

void bt_effect51_main(effect_entry*) {}

void bt_effect51_draw(effect_entry* e) {
    const s32 t = bt_ticks(20);
    if (e->life >= t || t == 0) return;
    // Growth is fast at first and then slows: with t = 20, life 10 already gives three quarters of
    // scale[0].
    const f32 s = e->scale[0] * f32(t * t - e->life * e->life) / f32(t * t);
    if (gcmf_model* halo = bt_effect_model(5)) {
        at_position(e);
        mtx_a_scale_uniform(s);
        mtx_a_rotate_z(16384);
        load();
        set_alpha(0.1f);
        draw_additive(halo);
    }
    if (gcmf_model* m = effect_model_of(e)) {
        effect_place(e->pos, e->rot);
        mtx_a_scale_uniform(s);
        load();
        // The core stays opaque for the first half and then fades out, while the halo above keeps
        // its faint 0.1.
        set_alpha(e->life < t / 2 ? f32(e->life) / (f32(t) / 2) : 1.0f);
        draw_additive(m);
    }
    set_alpha(1.0f);
}

// 52: a glow thrown off along the normal.
void bt_effect52_init(effect_entry* e) {
    e->life = bt_ticks(16);
}

void bt_effect52_main(effect_entry* e) {
    e->pos = add(e->pos, e->vel);
    // The slowing means the glow can never travel further than ten times its first step.
    e->vel = mul(e->vel, 0.9f);
}

void bt_effect52_draw(effect_entry* e) {
    const f32 t = f32(bt_ticks(16));
    if (t <= 0) return;
    const f32 life = f32(e->life);
    at_position(e);
    // Both models share this one matrix, which grows from scale[0] to one and a half times that.
    mtx_a_scale_uniform(e->scale[0] * (1 + (t - life) / (2 * t)));
    mtx_a_rotate_z(16384);
    load();
    if (gcmf_model* m = bt_effect_model(4)) {
        // This model swells and fades, peaking at alpha 0.25 at half life, while the one below
        // starts at full alpha and falls with the square of the life.
        set_alpha(life * (t - life) / (t * t));
        draw_additive(m);
    }
    if (gcmf_model* m = bt_effect_model(10)) {
        set_alpha(life * life / (t * t));
        draw_additive(m);
    }
    set_alpha(1.0f);
}
