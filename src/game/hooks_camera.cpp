// The replay cameras read the replay player (play position, each player's
// replay length and head) and the line-up camera the commend line-up. The
// attract demo's camera and the selection module's preview bytes are wired
// as those parts arrive; until then the cameras read them as empty.
#include "game/hooks_camera.h"

#include "ball/camera_modes.h"
#include "ball/commend.h"
#include "render/light.h"
#include "render/view_lens.h"
#include "save/recplay.h"
#include "save/replay_info.h"

#include <cstring>

namespace {

// A player's replay slot as the replay player keeps it (players 4-7 have none).
s32 replay_slot_of(s32 player) {
    return replay_playback.slot[player & 3];
}

} // namespace

void hooks_camera_install() {
    camera_replay_hooks.position = [] { return replay_playback.position; };
    camera_replay_hooks.frame_count = [](s32 player) {
        return player >= 0 && player < 4 ? replay_frame_count(replay_slot_of(player)) : 0.0f;
    };
    camera_replay_hooks.head = [](s32 player, camera_replay_head* out) {
        replay_info info;
        replay_get_info(player >= 0 && player < 4 ? replay_slot_of(player) : -1, &info);
        static_assert(sizeof info == sizeof *out);
        std::memcpy(out, &info, sizeof info);
    };
    camera_lineup_hooks.count = commend_count;
    camera_lineup_hooks.slot_pos = [](s32 slot, vec3* out) { *out = commend_slot_pos(slot); };
    camera_lineup_hooks.bounds = commend_bounds;
    camera_lineup_hooks.is_idle = commend_is_idle;
    camera_lineup_hooks.frame = commend_copy_matrix_out;
    // The renderer's helpers see the lens of the camera drawing now (the
    // start-up lens while no camera has set one up).
    view_lens_hook = [](view_lens* out) {
        if (!camera_current || !(camera_current->tan_half_fov > 0.0f)) return;
        *out = {camera_current->tan_half_fov, camera_current->cot_half_fov, camera_current->aspect,
                camera_current->lens_shift_x, camera_current->lens_shift_y};
    };
    // While the line-up shows, the light comes from behind the camera.
    light_hooks_installed.commend_yaw = [](s16* yaw) {
        if (!commend_active() || !camera_current) return false;
        *yaw = camera_current->yaw;
        return true;
    };
}
