// The pause menu's View stage: the game stands still and the player who
// opened the menu looks the floor over from a camera of their own. The stick
// turns the camera around the floor's middle and tilts it up and down; the
// other stick or the shoulders bring it nearer or take it farther, never
// beyond the floor's bounds. The floor is drawn from that camera over the
// whole screen, with none of the play screen's sprites over it.
#include "ball/camera.h"
#include "ball/camera_modes.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "modules/maingame/maingame.h"
#include "render/camera_select.h"
#include "render/world_draw.h"
#include "screens/pause.h"
#include "world/camera_record.h"

#include <algorithm>
#include <array>
#include <cmath>

maingame_view_record maingame_view;

namespace {

// The stick's full reach after the pad's gate (-60..60) and the analog
// shoulders' (0..140); what lies inside the dead zone moves nothing.
constexpr f32 VIEW_STICK_FULL = 60.0f;
constexpr f32 VIEW_STICK_DEAD = 8.0f;
constexpr f32 VIEW_SHOULDER_FULL = 140.0f;
constexpr f32 VIEW_SHOULDER_DEAD = 16.0f;
// Per tick at full stick: a whole turn in about three seconds, the tilt
// from level to overhead in about one, the distance by 2.5 %.
constexpr f32 VIEW_TURN_PER_TICK = 384.0f;
constexpr f32 VIEW_TILT_PER_TICK = 320.0f;
constexpr f32 VIEW_ZOOM_PER_TICK = 0.025f;
// The camera's height over the floor's middle: never below the floor's
// level, never straight overhead (the turn would be lost there).
constexpr s32 VIEW_TILT_LOWEST = 0x0400;
constexpr s32 VIEW_TILT_HIGHEST = 0x3800;
constexpr s32 VIEW_TILT_START = 0x1800;
// Distance from the middle in floor radii: near enough to see a ball, far
// enough to see the whole floor, starting with the whole floor in view.
constexpr f32 VIEW_NEAREST = 0.3f;
constexpr f32 VIEW_FARTHEST = 2.5f;
constexpr f32 VIEW_START = 1.0f;

f32 view_axis(s32 v, f32 dead, f32 full) {
    const f32 a = f32(v < 0 ? -v : v);
    if (a <= dead) return 0.0f;
    const f32 k = std::min(1.0f, (a - dead) / (full - dead));
    return v < 0 ? -k : k;
}

f32 view_shoulder(u8 pressure, bool pressed) {
    if (pressed && pressure <= VIEW_SHOULDER_DEAD) return 1.0f;
    return view_axis(pressure, VIEW_SHOULDER_DEAD, VIEW_SHOULDER_FULL);
}

// The view's camera: the camera of the player who opened the menu (in the
// competition the player whose pad it is; otherwise the player in play).
s32 view_camera() {
    if (!maingame_in_competition()) return mode.current_player & 3;
    for (s32 p = 0; p < mode.player_count && p < PAD_COUNT; ++p)
        if (player_pad_map[p] == pause_state.owner_pad) return p;
    return 0;
}

void view_init() {
    maingame_view_record& v = maingame_view;
    f32 sphere[4];
    stage_view_sphere(sphere);
    v.middle = {sphere[0], sphere[1], sphere[2]};
    v.radius = sphere[3] > 1.0f ? sphere[3] : 1.0f;
    v.pad =
        pause_state.owner_pad >= 0 && pause_state.owner_pad < PAD_COUNT ? pause_state.owner_pad : 0;
    v.camera = view_camera();
    // The view starts facing the way the player's camera faced.
    v.turn = camera_pool[v.camera].yaw;
    v.tilt = VIEW_TILT_START;
    v.distance = VIEW_START * v.radius;
    // The held game's still picture gives way to the view's own.
    mode_capture_inhibit = 1;
}

void view_main() {
    maingame_view_record& v = maingame_view;
    const pad_status& pad = pad_records[v.pad].current;
    const f32 turn = view_axis(pad.stick_x, VIEW_STICK_DEAD, VIEW_STICK_FULL);
    const f32 tilt = view_axis(pad.stick_y, VIEW_STICK_DEAD, VIEW_STICK_FULL);
    // Sub-stick up or the right shoulder nearer, down or the left farther.
    const f32 zoom = view_axis(pad.substick_y, VIEW_STICK_DEAD, VIEW_STICK_FULL) +
                     view_shoulder(pad.trigger_r, pad.button & PAD_BTN_R) -
                     view_shoulder(pad.trigger_l, pad.button & PAD_BTN_L);
    v.turn = s16(s32(v.turn) + s32(turn * VIEW_TURN_PER_TICK));
    v.tilt =
        std::clamp(v.tilt + s32(tilt * VIEW_TILT_PER_TICK), VIEW_TILT_LOWEST, VIEW_TILT_HIGHEST);
    v.distance =
        std::clamp(v.distance * (1.0f - std::clamp(zoom, -1.0f, 1.0f) * VIEW_ZOOM_PER_TICK),
                   VIEW_NEAREST * v.radius, VIEW_FARTHEST * v.radius);
}

void view_dest(s32) {
    mode_capture_inhibit = 0;
}

// The camera record as the view sees the floor: on the orbit, aimed at the
// middle, level, over the whole screen.
void aim_view_camera(camera& c) {
    const maingame_view_record& v = maingame_view;
    f32 ts, tc, es, ec;
    ang_sin_cos(v.turn, &ts, &tc);
    ang_sin_cos(s16(v.tilt), &es, &ec);
    c.look = v.middle;
    c.eye = {v.middle.x + v.distance * ts * ec, v.middle.y + v.distance * es,
             v.middle.z + v.distance * tc * ec};
    camera_aim(&c);
    mtx_a_from_rot_z(s16(-c.roll));
    mtx_a_rotate_x(s16(-c.pitch));
    mtx_a_rotate_y(s16(-c.yaw));
    mtx_a_translate_neg_v(&c.eye);
    mtx_a_to_mtx(&c.view);
    mtx_a_to_mtx(&c.flat_view);
    mtx_a_to_mtx(&c.previous_view);
    mtx_a_to_mtx(&c.previous_flat_view);
    c.viewport_x = c.viewport_y = 0.0f;
    c.viewport_w = c.viewport_h = 1.0f;
    c.aspect = camera_screen_aspect();
    // The play lens: a replay's shot may have narrowed the camera's.
    c.fov = c.base_fov;
    c.tan_half_fov = ang_tan(u16(c.fov >> 1));
    c.cot_half_fov = 1.0f / c.tan_half_fov;
    c.lens_shift_x = c.lens_shift_y = 0.0f;
    c.shake_on = 0;
}

} // namespace

void maingame_view_draw() {
    const maingame_view_record& v = maingame_view;
    // The play cameras are lent to the draw and given back untouched.
    std::array<camera, CAMERA_COUNT> kept;
    std::copy(std::begin(camera_pool), std::end(camera_pool), kept.begin());
    for (s32 i = 0; i < CAMERA_COUNT; ++i) {
        if (i == v.camera) continue;
        camera_pool[i].viewport_w = camera_pool[i].viewport_h = 0.0f;
    }
    aim_view_camera(camera_pool[v.camera]);
    camera_pool[v.camera].flags |= CAMERA_FLAG_FORCE;
    camera_pool[v.camera].flags &= u16(~CAMERA_FLAG_EXTRA_PASS);
    camera_current_id = camera_viewport_id = -1;
    draw_game();
    std::copy(kept.begin(), kept.end(), std::begin(camera_pool));
    camera_current_id = camera_viewport_id = -1;
    camera_apply_2d();
}

void maingame_view_install() {
    event_view_set(view_init, view_main, view_dest);
    world_draw_parts.view_event_draw = maingame_view_draw;
}

void maingame_view_uninstall() {
    event_view_set(nullptr, nullptr, nullptr);
    world_draw_parts.view_event_draw = nullptr;
}
