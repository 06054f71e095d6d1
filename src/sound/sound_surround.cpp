/*
 * Gives each of eight player slots a pan, a depth and an attenuation. sound_surround_update resets
 * the slots, then sets human players to a fixed pan by split-screen layout and places other balls
 * in play by position. That placing goes through sound_surround_mix, which weighs several cameras,
 * or straight to sound_surround_listener, which hears from one. The results stay in the global
 * arrays until the next update.
 */
#include "sound/sound_surround.h"

#include "core/math/math_angle.h"
#include "core/mode/mode.h"
#include "world/ball_record.h"
#include "world/camera_record.h"

#include <algorithm>
#include <cmath>

s8 surround_pan[8] = {SURROUND_NONE, SURROUND_NONE, SURROUND_NONE, SURROUND_NONE,
                      SURROUND_NONE, SURROUND_NONE, SURROUND_NONE, SURROUND_NONE};
s8 surround_depth[8] = {SURROUND_NONE, SURROUND_NONE, SURROUND_NONE, SURROUND_NONE,
                        SURROUND_NONE, SURROUND_NONE, SURROUND_NONE, SURROUND_NONE};
f32 surround_attenuation[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
u8 surround_single;

namespace {

constexpr f32 HEARING_RANGE = 100.0f;
// Scales a quarter turn to nearly the full side: 0x4000 * 0.0039 is 63.9, cut to 63.
constexpr f32 ANGLE_TO_PAN = 0.0039f;
// Three players side by side: the slot without a view of its own gets none.
constexpr s8 THREE_PLAYER_PANS[3][3] = {
    {SURROUND_NONE, -64, 63}, {-64, SURROUND_NONE, 63}, {-64, 63, SURROUND_NONE}};

f32 eye_distance(s32 camera, const f32 p[3]) {
    const vec3& eye = camera_pool[camera].eye;
    const f32 dx = p[0] - eye.x, dy = p[1] - eye.y, dz = p[2] - eye.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Falls off in a straight line to silence at HEARING_RANGE: a distance of 25 gives 0.75, and 100
// or more gives 0.
f32 weight(f32 distance) {
    return std::clamp(1.0f - distance / HEARING_RANGE, 0.0f, 1.0f);
}

s8 to_side(f32 v) {
    return s8(std::clamp(s32(std::trunc(v)), -64, 63));
}

bool slot_in_play(s32 slot) {
    return slot == 0 || ball_pool[slot].status != 0;
}

bool split_counts_four(s32 kind) {
    return kind == GAME_KIND_COMPETITION || kind == GAME_KIND_RACE || kind == GAME_KIND_TARGET ||
           kind == GAME_KIND_BOAT || kind == GAME_KIND_DOGFIGHT;
}

} // namespace

void sound_surround_single_set(u8 on) {
    surround_single = on;
}

// Pan and depth come from the direction on the ground alone; height counts only in the loudness
// returned.
s8 sound_surround_listener(s32 c, const f32 p[3], s8* pan, s8* depth) {
    const camera& cam = camera_pool[c];
    const f32 dx = p[0] - cam.eye.x, dz = p[2] - cam.eye.z;
    const s16 yaw = s16(ang_atan2(dx, dz) - 0x8000);
    const s32 rel = s16(yaw - cam.yaw);
    const s32 size = std::abs(rel);
    f32 side;
    // Past a quarter turn the pan swings back towards the centre while the depth goes negative.
    // With rel 0x6000 the side is -0x2000, so pan and depth both come to -31.
    if (size < 0x4000)
        side = f32(-rel);
    else if (rel > 0)
        side = f32(-(0x8000 - rel));
    else
        side = f32(-(-0x8000 - rel));
    *pan = to_side(side * ANGLE_TO_PAN);
    *depth = to_side(f32(0x4000 - size) * ANGLE_TO_PAN);
    return s8(127.0f * weight(eye_distance(c, p)));
}

s8 sound_surround_mix(s32 n, const f32 p[3], s8* pan, s8* depth) {
    if (split_counts_four(mode.game_kind) && n == 3 && mode.split_layout == 3) n = 4;
    s32 start = 0;
    if (surround_single && mode.game_kind == GAME_KIND_RACE) {
        start = 1;
        n = 2;
    }
    n = std::min(n, CAMERA_COUNT);
    f32 nearest = INFINITY, loudest = 0.0f;
    f32 w[CAMERA_COUNT] = {};
    for (s32 c = start; c < n; ++c) {
        const f32 d = eye_distance(c, p);
        w[c] = weight(d);
        if (d <= nearest) {
            nearest = d;
            loudest = w[c];
        }
    }
    if (n == 3 || n == 4) {
        s32 sum_pan = 0, sum_depth = 0;
        for (s32 c = 0; c < n; ++c) {
            s8 cp, cd;
            sound_surround_listener(c, p, &cp, &cd);
            // The sums are later divided by n, not by the total weight, so cameras out of range
            // pull the result to the centre: of four cameras, one at weight 0.5 and pan 60 with
            // the rest at weight 0 gives 30 / 4 = 7.
            sum_pan = s32(std::trunc(f32(sum_pan) + f32(cp) * w[c]));
            sum_depth = s32(std::trunc(f32(sum_depth) + f32(cd) * w[c]));
        }
        *pan = s8(sum_pan / n);
        *depth = s8(sum_depth / n);
    } else {
        sound_surround_listener(0, p, pan, depth);
    }
    return s8(127.0f * loudest);
}

void sound_surround_update() {
    // Slots passed over by the early returns or by slot_in_play keep these values, which mean no
    // placing.
    for (s32 s = 0; s < 8; ++s) {
        surround_pan[s] = SURROUND_NONE;
        surround_depth[s] = SURROUND_NONE;
        surround_attenuation[s] = -1.0f;
    }
    s32 n = mode.players_in_play;
    if (n <= 0) return;
    const s32 kind = mode.game_kind;
    s32 humans = 0, first = 0, last = 3;
    if (kind == GAME_KIND_RACE || kind == GAME_KIND_TARGET || kind == GAME_KIND_BOAT ||
        kind == GAME_KIND_DOGFIGHT) {
        humans = std::min(n, 8);
        first = humans;
        last = kind == GAME_KIND_RACE ? 7 : 3;
    } else if (kind != GAME_KIND_FIGHT && !surround_single) {
        return;
    }
    // first keeps the player count set above, so in those game kinds the human slots get neither a
    // pan nor a placing.
    if (surround_single) {
        n = 1;
        humans = 0;
    }
    const s32 m = n == 3 && mode.split_layout == 3 ? 4 : n;
    // Human slots get a pan only; their depth stays SURROUND_NONE and their attenuation -1.
    for (s32 s = 0; s < humans; ++s) {
        if (!slot_in_play(s)) continue;
        if (m == 4)
            surround_pan[s] = s % 2 ? 63 : -64;
        else if (m == 3 && s < 3 && mode.split_layout < 3)
            surround_pan[s] = THREE_PLAYER_PANS[mode.split_layout][s];
        else
            surround_pan[s] = 0;
    }
    for (s32 s = first; s <= last; ++s) {
        if (!slot_in_play(s)) continue;
        const vec3& at = ball_pool[s].position;
        const f32 p[3] = {at.x, at.y, at.z};
        const s8 volume = kind == GAME_KIND_FIGHT
                              ? sound_surround_listener(0, p, &surround_pan[s], &surround_depth[s])
                              : sound_surround_mix(n, p, &surround_pan[s], &surround_depth[s]);
        surround_attenuation[s] = f32(volume) / 127.0f;
    }
}
