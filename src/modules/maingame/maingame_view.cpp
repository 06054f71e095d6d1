// The pause menu's View stage: the game stands still and the player who
// opened the menu looks the floor over from a camera of the view's own,
// circling the stage from above its edge: the second stick turns it faster
// one way or the other (left, right) and brings it nearer or takes it
// farther (up, down). The floor is drawn from that camera over the whole
// screen, with none of the play screen's sprites over it.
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
#include "world/ball_record.h"
#include "world/camera_record.h"

#include <algorithm>
#include <array>

maingame_view_record maingame_view;

namespace {

// The stage orbit's set-up: it turns on its own from the start.
constexpr u8 CAMERA_MODE_ORBIT_INIT = 12;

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
    v.pad =
        pause_state.owner_pad >= 0 && pause_state.owner_pad < PAD_COUNT ? pause_state.owner_pad : 0;
    v.camera = view_camera();
    // A record of the view's own, with the player's camera's lens: none of
    // the pool's, so setting it up touches no play camera.
    v.orbit = camera_pool[v.camera];
    v.orbit.id = u32(CAMERA_COUNT);
    v.orbit.mode = CAMERA_MODE_ORBIT_INIT;
    camera_mode_table[CAMERA_MODE_ORBIT_INIT](&v.orbit, &ball_pool[v.camera]);
    // The held game's still picture gives way to the view's own.
    mode_capture_inhibit = 1;
}

// The game stands (the cameras with it); the view's camera turns on.
void view_main() {
    camera_orbit_turn(&maingame_view.orbit);
}

void view_dest(s32) {
    mode_capture_inhibit = 0;
}

// The camera record as the view sees the floor: the orbit's eye and aim,
// over the whole screen.
void aim_view_camera(camera& c) {
    const camera& o = maingame_view.orbit;
    c.eye = o.eye;
    c.look = o.look;
    c.pitch = o.pitch;
    c.yaw = o.yaw;
    c.roll = o.roll;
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
