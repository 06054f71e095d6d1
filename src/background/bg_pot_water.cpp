// The pots' motion: water that warms toward its tint as the clock runs
// down, a bubble layer that scrolls and stretches, vapour puffs rising from
// each pot with the camp wind, and for each camera a steam fog that thickens
// over a pot and clears away from the pots.
#include "background/bg_fire.h"
#include "background/bg_skin.h"
#include "background/bg_worlds.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "core/os/game_rand.h"
#include "render/qeload_format.h"
#include "stage/info.h"
#include "stage/stage_probe.h"
#include "stage/stcoli_format.h"
#include "world/camera_record.h"

#include <algorithm>
#include <cmath>

namespace {

// A reading that wandered out of [-lim, lim] keeps only its fraction.
f32 pot_wrap(f32 v, f32 lim) {
    return v < -lim || v > lim ? v - std::trunc(v) : v;
}

// The pot's water centre in the world and its radius there (0 when the
// water model is missing or the pot has no size).
bool pot_water_place(const bg_pot_work& w, const bg_object& o, vec3* centre, f32* radius) {
    const gcmf_model* water = w.water_model.get();
    if (!water) return false;
    bg_skin_object_matrix(nullptr, o);
    mtx_a_tf_point_xyz(centre, water->centre[0], water->centre[1], water->centre[2]);
    *radius = water->radius * o.scale[0];
    return *radius != 0.0f;
}

} // namespace

void bg_pot_water_clock(s32 time_left, s32 limit, f32* progress, f32* rate) {
    *progress = 0.0f;
    *rate = 0.0f;
    if (limit == 0) return;
    *progress = 1.0f - f32(time_left) / f32(limit);
    if (time_left < limit) *rate = 1.0f / f32(limit);
}

f32 bg_pot_steam_closeness(f32 q) {
    if (q < 0.0f) return 0.0f;
    if (q < 1.0f) return 1.0f;
    if (q < 1.5f) return 1.0f - 2.0f * (q - 1.0f);
    return 0.0f;
}

f32 bg_pot_vapour_fade(f32 q) {
    if (q < 1.0f) return 0.0f;
    if (q < 1.25f) return 4.0f * (q - 1.0f);
    return 1.0f;
}

u8 bg_pot_steam_alpha(f32 level) {
    return u8((u32(s32(level)) & 255u) >> 1);
}

void bg_pot_puff_init(bg_pot_pot& pot) {
    const bg_object* o = pot.object.get();
    if (!o) return;
    const gcmf_model* m = o->model.get();
    bg_skin_object_matrix(nullptr, *o);
    if (m) mtx_a_translate(m->centre[0], m->centre[1], m->centre[2]);
    for (s32 i = POT_PUFFS; i >= 1; --i) {
        bg_pot_puff& p = pot.puffs[POT_PUFFS - i];
        const f32 t = f32(i) / f32(POT_PUFFS);
        p.life = s32(90.0f + 180.0f * (1.0f - t));
        p.size = POT_PUFF_START_SIZE;
        p.target_size = POT_PUFF_START_SIZE * (0.2f + 0.8f * bg_world_rand());
        mtx_a_tf_point_xyz(&p.pos, 0.0f, POT_PUFF_STACK * t, 0.0f);
        p.vel.x = bg_world_rand() - 0.5f;
        p.vel.y = bg_world_rand() - 0.5f;
        p.vel.z = bg_world_rand() - 0.5f;
        p.angle = bg_world_rand_angle();
        p.spin = s16(s32(128.0f * (bg_world_rand() - 0.5f)));
        p.alpha = 1.0f;
    }
}

void bg_pot_pots_init(bg_pot_work& w) {
    for (s32 i = 0; i < w.pot_count; ++i) {
        bg_pot_pot& p = w.pots[i];
        p.offset_v = bg_world_rand();
        p.scroll_speed = (0.5f + 0.5f * bg_world_rand()) / 60.0f;
        p.stretch = 1.0f;
        p.colour[0] = p.colour[1] = p.colour[2] = 1.0f;
        p.ambient = 0.0f;
        f32* t = p.target_colour;
        t[2] = 0.1f + 0.5f * bg_world_rand();
        t[1] = t[2] + 0.5f * (1.0f - t[2]) * (0.5f + 0.5f * bg_world_rand());
        t[0] = t[1] + 0.5f * (1.0f - t[1]) * (0.5f + 0.5f * bg_world_rand());
        p.target_ambient = 0.2f * (3.0f - (t[0] + t[1] + t[2])) * (0.25f + 0.75f * bg_world_rand());
        bg_pot_puff_init(p);
    }
}

void bg_pot_puff_update(bg_pot_work& w, bg_pot_pot& pot) {
    const bg_object* o = pot.object.get();
    const gcmf_model* water = w.water_model.get();
    // Without the water there is nowhere for the vapour to rise from.
    if (!o || !water) return;
    const f32 radius = water->radius;
    bg_skin_object_matrix(nullptr, *o, false);
    vec3 wind;
    mtx_a_tf_vec(&w.wind.wind, &wind);
    mtx_a_scale(o->scale[0], o->scale[1], o->scale[2]);
    mtx_a_translate(water->centre[0], water->centre[1], water->centre[2]);
    vec3 rise;
    mtx_a_tf_vec_xyz(&rise, 0.0f, 1.0f, 0.0f);
    const f32 len = std::sqrt(vec3_dot(rise, rise));
    // A pot squashed flat has no up: the vapour rises straight.
    rise = len > 0.0f ? vec3_scale(rise, 0.016f / len) : vec3{0.0f, 0.016f, 0.0f};
    mtx pot_mtx;
    mtx_a_to_mtx(&pot_mtx);
    const f32 wv[3] = {wind.x, wind.y, wind.z};
    const f32 rv[3] = {rise.x, rise.y, rise.z};
    for (bg_pot_puff& p : pot.puffs) {
        if (p.life == 0) {
            p.life = s32(180.0f * (1.0f + bg_world_rand()));
            p.size = 1.4f * radius;
            p.target_size = p.size * (0.2f + 0.8f * bg_world_rand());
            mtx_a_from_mtx(&pot_mtx);
            mtx_a_rotate_y(bg_world_rand_angle());
            mtx_a_tf_point_xyz(&p.pos, radius * 0.5f * (bg_world_rand() - 0.5f), 0.0f, 0.0f);
            p.vel.x = bg_world_rand() - 0.5f;
            p.vel.y = bg_world_rand() - 0.5f;
            p.vel.z = bg_world_rand() - 0.5f;
            f32* v = &p.vel.x;
            for (s32 a = 0; a < 3; ++a)
                v[a] += rv[a] * (5.0f + 5.0f * bg_world_rand());
            p.angle = bg_world_rand_angle();
            p.spin = s16(s32(512.0f * (bg_world_rand() - 0.5f)));
            p.alpha = 0.0f;
        }
        f32* v = &p.vel.x;
        f32* at = &p.pos.x;
        for (s32 a = 0; a < 3; ++a) {
            v[a] += rv[a];
            v[a] += 0.005f * (wv[a] - v[a]);
            at[a] += v[a];
        }
        p.spin = s16(s32(0.998f * f32(p.spin)));
        p.angle = s16(p.angle + p.spin);
        if (p.life > 24)
            p.size += 0.01f * (p.target_size - p.size);
        else
            p.size = std::sqrt(std::max(1.03f * p.size * p.size, 0.0f));
        if (p.life <= 30)
            p.alpha *= 1.0f - 1.0f / f32(p.life + 1);
        else
            p.alpha += 0.05f * (1.0f - p.alpha);
        p.life -= 1;
    }
}

void bg_pot_pots_update(bg_pot_work& w) {
    f32 progress, rate;
    bg_pot_water_clock(info.timer, info.time_limit, &progress, &rate);
    const f32 stretch = 1.0f - 0.7f * progress;
    for (s32 i = 0; i < w.pot_count; ++i) {
        bg_pot_pot& p = w.pots[i];
        p.offset_v = pot_wrap(p.offset_v - p.scroll_speed, 4.0f);
        p.stretch += 0.2f * (stretch - p.stretch);
        for (s32 k = 0; k < 3; ++k)
            p.colour[k] += rate * (p.target_colour[k] - p.colour[k]);
        p.ambient += rate * (p.target_ambient - p.ambient);
        bg_pot_puff_update(w, p);
    }
}

void bg_pot_steam_init(bg_pot_work& w) {
    const f32 level = bg_story_scene() ? 0.0f : 255.0f;
    for (bg_pot_steam& s : w.steam) {
        s.u = bg_world_rand();
        s.v = bg_world_rand();
        s.w = bg_world_rand();
        s.rise = {0.0f, POT_STEAM_RISE, 0.0f};
        for (f32& l : s.level)
            l = level;
    }
}

void bg_pot_steam_update(bg_pot_work& w) {
    for (s32 i = 0; i < POT_STEAM_VIEWS; ++i) {
        if (camera_status(i) == CAMERA_OFF) continue;
        const camera& cam = camera_pool[i];
        bg_pot_steam& s = w.steam[i];
        vec3 eye, wind;
        mtx_a_from_mtx(&cam.view);
        mtx_a_rigid_inv_origin(&eye);
        mtx_a_tf_vec(&w.wind.wind, &wind);
        wind = vec3_scale(wind, 1.0f / 480.0f);
        stage_probe_result hit = {};
        const bool ground = (stage_coli_sphere(&eye, &hit, nullptr) & 1) != 0;
        f32 q = -1.0f;
        for (s32 k = 0; k < w.pot_count; ++k) {
            const bg_object* o = w.pots[k].object.get();
            vec3 c;
            f32 radius;
            // A pot without water or size counts as far.
            if (!o || !pot_water_place(w, *o, &c, &radius)) continue;
            const f32 dx = eye.x - c.x, dz = eye.z - c.z;
            const f32 d = std::sqrt(dx * dx + dz * dz) / std::fabs(radius);
            if (q < 0.0f || d < q) q = d;
        }
        const f32 c = bg_pot_steam_closeness(q);
        f32 h = 1.0f;
        f32& d = s.rise.y;
        if (!ground) {
            d += 0.08f * (POT_STEAM_RISE - d);
        } else {
            h = std::min(0.05f * (eye.y - hit.point.y), 1.0f);
            d += 0.08f * ((0.0025f * (1.0f - h) + POT_STEAM_RISE * h) - d);
        }
        // The fog drifts across the screen with the rising steam, the wind
        // and the camera's turn since the last view.
        vec3 sv, turn, ahead;
        mtx_a_from_mtx(&cam.previous_view);
        mtx_a_rigid_inv_tf_vec_xyz(&ahead, 0.0f, 0.0f, -1.0f);
        mtx_a_from_mtx(&cam.view);
        mtx_a_tf_vec(&s.rise, &sv);
        mtx_a_tf_vec(&ahead, &turn);
        const f32 sl = std::sqrt(vec3_dot(sv, sv));
        const f32 screen = std::sqrt(sv.x * sv.x + sv.y * sv.y);
        f32 dx = 0.0f, dy = sl;
        if (screen > 0.0f) {
            dx = sv.x * sl / screen;
            dy = sv.y * sl / screen;
        }
        s.u = pot_wrap(s.u + dx + wind.x + turn.x, 8.0f);
        s.v = pot_wrap(s.v + dy + wind.y + turn.y, 8.0f);
        if (c > 0.0f) {
            const f32 top = (160.0f + 95.0f * h) * c;
            const f32 low = 96.0f * h * c;
            s.level[0] += 0.05f * (top - s.level[0]);
            s.level[1] += 0.04f * (top - s.level[1]);
            s.level[2] += 0.02f * (low - s.level[2]);
            s.level[3] += 0.03f * (low - s.level[3]);
        } else {
            s.level[0] -= 0.05f * s.level[0];
            s.level[1] -= 0.04f * s.level[1];
            s.level[2] -= 0.02f * s.level[2];
            s.level[3] -= 0.03f * s.level[3];
        }
    }
}
