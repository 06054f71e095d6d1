// The selection menu's stage preview: slow random shots of the stage picked
// under each stage's row, each swaying a little, cut after ten to twenty
// seconds or as soon as the sway tips the view out of the row's pitch range.
#include "ball/camera_modes.h"
#include "ball/camera_shot_math.h"
#include "core/math/math_angle.h"
#include "core/math/math_float.h"
#include "core/os/frame_clock.h"
#include "render/screen_fade.h"
#include "stage/stage_load.h"

#include <array>
#include <cstdlib>

// Two optional hooks steer the preview: one chooses between a fixed opening view and a random
// first shot, the other stops the shot's countdown. Init places the camera and runs the per-tick
// step once. That step calls new_shot when the timer is 1 or -1, then adds the sway and counts
// down. The timer is thus both clock and signal: -1 asks for the opening, 1 for a random cut. The
// sway's amplitudes, frequencies and phase stay in the camera's work area between ticks.
camera_byte_fn camera_preview_byte_hook;
camera_byte_fn camera_preview_hold_hook;

s32 camera_preview_byte() {
    return camera_preview_byte_hook ? camera_preview_byte_hook() : 0;
}

s32 camera_preview_hold() {
    return camera_preview_hold_hook ? camera_preview_hold_hook() : 0;
}

namespace {

struct own_row {
    s32 index;
    stage_preview_row row;
};

constexpr own_row own_rows[] = {
#include "ball/data/stage_preview.inc"
};

constexpr std::array<stage_preview_row, STAGE_PREVIEW_ROWS> build_table() {
    std::array<stage_preview_row, STAGE_PREVIEW_ROWS> t{};
    // Rows 0, 4 and 6 are written after this loop, so they replace whatever the include gives
    // there. A row set by neither stays all zero, and its pitch range then admits no view.
    for (const own_row& r : own_rows)
        t[r.index] = r.row;
    t[0] = {{0, 0, -100}, {0, 0, -100}, {0, 0, 0}, {0, 0, 0}, 50, 30, 0.016f, 3072, -16128};
    t[4] = {{0, 100, 350}, {0, 100, 350}, {100, 0, 100}, {25, 0, 25}, 50, 50, 0.1f, 3072, -4096};
    t[6] = {{0, 10, -50}, {0, 0, -150}, {0, 0, 0}, {0, 0, 0}, 10, 120, 0.016f, 16383, -16128};
    return t;
}

constexpr std::array<stage_preview_row, STAGE_PREVIEW_ROWS> table = build_table();

constexpr f32 OPENING_SWAY_TICKS = 60.0f;
constexpr s32 MIN_TURN_BETWEEN_SHOTS = 8192;

// The result is a step per tick, not a reach: camera_mode_preview adds it, scaled by a sine, to
// the point itself. A sway of 0.016 gives steps between -0.008 and 0.008.
f32 sway_amplitude(const stage_preview_row& row) {
    return row.sway * (camshot::rnd() - 0.5f);
}

// Gives 16 to 47 angle units a tick; at 65536 units to a turn, one full swing takes from 4096
// ticks down to about 1394.
s32 sway_frequency() {
    return 16 + ((game_rand() & 0x7FFF) >> 10);
}

f32 random_sign() {
    return (game_rand() & 1) ? 1.0f : -1.0f;
}

vec3 draw_point(const f32 base[3], const f32 offset[3], f32 spread) {
    f32 p[3];
    for (s32 i = 0; i < 3; ++i) {
        const f32 r = camshot::rnd();
        p[i] = base[i] + (r - 0.5f) * spread + random_sign() * offset[i];
    }
    return {p[0], p[1], p[2]};
}

bool pitch_inside(const stage_preview_row& row, s16 pitch) {
    return pitch > row.pitch_lower && pitch < row.pitch_upper;
}

// The cast to s16 wraps the difference and so gives the short way round: 32000 against -32000 is
// 64000, which wraps to -1536 and returns 1536.
s32 turn_between(s16 a, s16 b) {
    const s16 d = s16(a - b);
    return d < 0 ? -s32(d) : s32(d);
}

// Work area: eye sway amplitudes in point A, look sway amplitudes in point
// B, their frequencies in the i32 triples, the sway phase in work_f_a[0].
void new_shot(camera* c, const stage_preview_row& row, bool opening) {
    s32* f[6] = {&c->work_i_a[0], &c->work_i_a[1], &c->work_i_a[2],
                 &c->work_i_b[0], &c->work_i_b[1], &c->work_i_b[2]};
    for (s32* v : f)
        *v = sway_frequency();
    c->work_point_a = {sway_amplitude(row), sway_amplitude(row), sway_amplitude(row)};
    c->work_point_b = {sway_amplitude(row), sway_amplitude(row), sway_amplitude(row)};
    c->work_f_a[0] = 0.0f;
    if (opening) {
        // The opening keeps the eye and look that init set. Its eye does not sway in height, and
        // its look point sways in height alone.
        c->work_point_a.y = 0.0f;
        c->work_point_b = {0.0f, -0.005f * camshot::rnd() - 0.01f, 0.0f};
    } else {
        // Draw until the view is inside the pitch range, turned far enough
        // from the last shot and not too close to its subject. A row that
        // never allows one keeps the shot it has.
        const vec3 kept_eye = c->eye, kept_look = c->look;
        const s16 kept_pitch = c->pitch, kept_yaw = c->yaw, kept_roll = c->roll;
        bool found = false;
        for (s32 i = 0; i < PREVIEW_SHOT_TRIES && !found; ++i) {
            c->eye = draw_point(row.eye_base, row.eye_offset, row.eye_spread);
            c->look = draw_point(row.look_base, row.look_offset, row.look_spread);
            camera_aim(c);
            // One of the angles must differ by 45 degrees from where the sway had left the last
            // view. The distance needed grows with the sway: 0.016 asks for 8 units, 0.1 for 50.
            found = pitch_inside(row, c->pitch) &&
                    (turn_between(c->pitch, kept_pitch) >= MIN_TURN_BETWEEN_SHOTS ||
                     turn_between(c->yaw, kept_yaw) >= MIN_TURN_BETWEEN_SHOTS) &&
                    camshot::dist(c->eye, c->look) >= 500.0f * row.sway;
        }
        if (!found) {
            c->eye = kept_eye;
            c->look = kept_look;
            c->pitch = kept_pitch;
            c->yaw = kept_yaw;
            c->roll = kept_roll;
        }
    }
    c->timer = s16(math_trunc_s32(600.0f + 600.0f * camshot::rnd()));
}

} // namespace

const stage_preview_row stage_preview_table[STAGE_PREVIEW_ROWS] = {
    table[0], table[1], table[2], table[3],  table[4],  table[5],  table[6],
    table[7], table[8], table[9], table[10], table[11], table[12], table[13],
};

const s32 stage_preview_stages[STAGE_PREVIEW_ROWS] = {3,   201, 131, 143, 155, 160, 159,
                                                      164, 138, 121, 152, 102, 351, 353};

const stage_preview_row* stage_preview_rows = stage_preview_table;

s32 stage_preview_row_of(s32 stage) {
    for (s32 i = 0; i < STAGE_PREVIEW_ROWS; ++i)
        if (stage_preview_stages[i] == stage) return i;
    return 0;
}

void camera_mode_preview_init(camera* c, ball* b) {
    camera_reset(c);
    c->eye = {-75.424f, 24.188f, 94.232f};
    c->look = {-66.724f, 28.305f, 81.366f};
    camera_aim(c);
    if (camera_preview_byte() <= 0) {
        // The opening shot, its sway fading in.
        c->timer = -1;
        c->duration = s16(OPENING_SWAY_TICKS);
    } else {
        // The pose set above still counts here: the first random shot must turn away from it, and
        // it stays if no draw fits.
        c->timer = 1;
        c->duration = 0;
    }
    camera_mode_preview(c, b);
    c->mode = 81;
}

void camera_mode_preview(camera* c, ball*) {
    if (camera_frozen()) return;
    const bool cut = c->timer == 1 || c->timer == -1;
    if (fade_get_type() == FADE_HOLD && !cut) return;
    const stage_preview_row& row = stage_preview_rows[stage_preview_row_of(stage_id)];
    if (cut) new_shot(c, row, c->timer == -1);

    if (!camera_preview_hold() && c->timer > 0) --c->timer;
    if (c->duration > 0) --c->duration;
    c->work_f_a[0] += 1.0f;
    const f32 fade_in = (OPENING_SWAY_TICKS - f32(c->duration)) / OPENING_SWAY_TICKS;
    f32* eye[3] = {&c->eye.x, &c->eye.y, &c->eye.z};
    f32* look[3] = {&c->look.x, &c->look.y, &c->look.z};
    const f32 eye_amp[3] = {c->work_point_a.x, c->work_point_a.y, c->work_point_a.z};
    const f32 look_amp[3] = {c->work_point_b.x, c->work_point_b.y, c->work_point_b.z};
    const s32 eye_freq[3] = {c->work_i_a[0], c->work_i_a[1], c->work_i_a[2]};
    const s32 look_freq[3] = {c->work_i_b[0], c->work_i_b[1], c->work_i_b[2]};
    // The eye follows the global tick counter, so its swing can start anywhere in the sine; the
    // look point follows the shot's own phase and starts near zero.
    for (s32 i = 0; i < 3; ++i) {
        *eye[i] += fade_in * eye_amp[i] * ang_sin(u16(game_tick_counter * u32(eye_freq[i])));
        *look[i] += fade_in * look_amp[i] *
                    ang_sin(u16(math_trunc_s32(c->work_f_a[0] * f32(look_freq[i]))));
    }
    camera_aim(c);
    // This cuts on the next tick even while the hold hook has the countdown stopped.
    if (!pitch_inside(row, c->pitch)) c->timer = 1;
}
