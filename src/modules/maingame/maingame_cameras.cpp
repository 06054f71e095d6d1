// The floor's opening shots: on a floor's first try each player's camera
// flies from a view of the whole stage down to its place behind the ball
// while the stage title stands, and waits there, where the ball drops in,
// until play hands it the play camera.
// Three players sharing the screen in four quarters get the fourth quarter
// filled with their balls seen from above.
#include "ball/camera.h"
#include "core/mode/mode.h"
#include "frontend/sel_mode.h"
#include "modules/maingame/maingame.h"
#include "render/camera_select.h"
#include "world/camera_record.h"

namespace {

constexpr u8 CAMERA_MODE_FLY_IN = 10;
constexpr u8 CAMERA_MODE_FLYING = 11;
constexpr u8 CAMERA_MODE_OVERVIEW = 68;
// The three-player layout that leaves a quarter free, and the camera and
// place the overview takes there.
constexpr u8 LAYOUT_FOUR_VIEWS = 3;
constexpr s32 OVERVIEW_CAMERA = 3;

// The cameras that film a player in play: the player in play alone, or in
// the competition every player's.
template <class F> void each_player_camera(F f) {
    if (!maingame_in_competition()) {
        f(camera_pool[mode.current_player & 3]);
        return;
    }
    for (s32 p = 0; p < mode.player_count && p < 4; ++p)
        f(camera_pool[p]);
}

} // namespace

void maingame_fly_in_start() {
    // The developer start is there to look a stage over as play sees it:
    // its camera stands behind the ball from the first tick.
    if (sel_developer_stage >= 0) return;
    each_player_camera([](camera& c) { c.mode = CAMERA_MODE_FLY_IN; });
}

void maingame_fly_in_land() {
    each_player_camera([](camera& c) {
        if (c.mode == CAMERA_MODE_FLY_IN || c.mode == CAMERA_MODE_FLYING)
            c.mode = CAMERA_MODE_STAGE_START;
    });
}

void maingame_overview_view() {
    if (mode.player_count != 3 || mode.split_layout != LAYOUT_FOUR_VIEWS) return;
    camera_set_viewport(OVERVIEW_CAMERA, 0.5f, 0.5f, 0.5f, 0.5f);
    camera_enable(OVERVIEW_CAMERA);
    camera_pool[OVERVIEW_CAMERA].mode = CAMERA_MODE_OVERVIEW;
}
