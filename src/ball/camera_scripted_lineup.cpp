// The line-up camera after a course: each character in turn rises into view
// for 272 ticks, then one shot of the whole group; a button press skips to
// the group shot. Everything is filmed in the line-up's own frame.
#include "ball/camera_modes.h"
#include "ball/camera_shot_math.h"
#include "core/math/math_proj.h"
#include "core/memory/pool.h"
#include "core/pad/pad.h"

camera_lineup_source camera_lineup_hooks;

namespace {

constexpr s32 LINEUP_SHOT_TICKS = 272;
constexpr s32 LINEUP_RISE_TICKS = 204;
constexpr s32 LINEUP_SKIP_FROM = 9;
constexpr s16 LINEUP_LAST_TICK = 2176;

s32 lineup_count() {
    return camera_lineup_hooks.count ? camera_lineup_hooks.count() : 0;
}

vec3 slot_pos(s32 slot) {
    vec3 p = {0.0f, 0.0f, 0.0f};
    if (camera_lineup_hooks.slot_pos) camera_lineup_hooks.slot_pos(slot, &p);
    return p;
}

vec3 group_bounds() {
    vec3 p = {0.0f, 0.0f, 0.0f};
    if (camera_lineup_hooks.bounds) camera_lineup_hooks.bounds(&p);
    return p;
}

// Any player in the game pressed the skip button.
bool skip_pressed() {
    const pool_info& players = pool_table[POOL_PLAYER];
    if (!players.status) return false;
    for (s32 i = 0; i < players.high_water && i < PAD_COUNT; ++i) {
        if (players.status[i] != 2 && players.status[i] != 4) continue;
        const s32 pad = player_pad_map[i];
        if (pad < 0 || pad >= PAD_COUNT) continue;
        if (pad_records[pad].pressed.button & PAD_BTN_A) return true;
    }
    return false;
}

} // namespace

void camera_mode_lineup_init(camera* c, ball* b) {
    camera_reset(c);
    c->lens_kind = 0;
    c->lens_shift_x = c->lens_shift_y = 0.0f;
    c->fov = CAMERA_DEFAULT_FOV;
    // A line-up already under way goes straight to the group shot.
    const bool idle = camera_lineup_hooks.is_idle ? camera_lineup_hooks.is_idle() : true;
    if (!idle) c->timer = s16(LINEUP_SHOT_TICKS * lineup_count());
    camera_mode_lineup(c, b);
    c->mode = 71;
}

void camera_mode_lineup(camera* c, ball*) {
    if (camera_frozen() && c->mode == 71) return;
    const s32 n = lineup_count();
    if (n < 1) return;
    const s32 group_at = LINEUP_SHOT_TICKS * n;
    const s32 t = c->timer;
    vec3 eye;
    if (t < group_at) {
        const s32 shot = t / LINEUP_SHOT_TICKS;
        s32 slot = shot;
        // The middle of three or more stands first.
        if (n >= 3 && shot < 2) slot = 1 - shot;
        const vec3 p = slot_pos(slot);
        const s32 k = t - LINEUP_SHOT_TICKS * shot;
        if (k < LINEUP_RISE_TICKS) {
            const f32 s = camshot::smoothstep(f32(k) / f32(LINEUP_RISE_TICKS));
            eye = {p.x, p.y - 0.75f * p.y * (1.0f - s) + 0.3f * s, p.z - 1.2f};
        } else {
            eye = {p.x, p.y + 0.3f, p.z - 1.2f};
        }
    } else {
        const vec3 bounds = group_bounds();
        const f32 look_z = bounds.z;
        const f32 x = f32(t - group_at) / 8.0f;
        const f32 a = 1.0f - (x < 1.0f ? x : 1.0f);
        const f32 w = 1.0f - a * a;
        eye = {bounds.x, bounds.y + 0.7f, look_z - (1.0f - w) - 3.0f * w};
    }
    mtx frame;
    if (camera_lineup_hooks.frame) {
        camera_lineup_hooks.frame(&frame);
    } else {
        mtx_identity(&frame);
    }
    mtx_a_from_mtx(&frame);
    mtx_a_translate_v(&eye);
    mtx_a_rotate_y(s16(0x8000));
    s16 angles[3];
    mtx_a_to_angles_yxz(angles);
    mtx_a_tf_point_xyz(&c->eye, 0.0f, 0.0f, 0.0f);
    mtx_a_tf_point_xyz(&c->look, 0.0f, 0.0f, -1.0f);
    c->pitch = angles[0];
    c->yaw = angles[1];
    c->roll = angles[2];

    s32 next = t + 1;
    if (skip_pressed() && next >= LINEUP_SKIP_FROM && next < group_at) next = group_at;
    c->timer = s16(next < LINEUP_LAST_TICK ? next : LINEUP_LAST_TICK);
}
