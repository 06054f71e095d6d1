// The close of a competition: the players' apes on the pedestals of the
// commend line-up, ranked by the points their places earned over all the
// floors, the banner naming the winner (or the draw), and then the menu.
#include "ball/camera.h"
#include "ball/commend.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/pad/pad.h"
#include "frontend/sel_mode.h"
#include "modules/maingame/maingame.h"
#include "render/camera_select.h"
#include "render/screen_fade.h"
#include "stage/stage_load.h"
#include "world/ball_services.h"

namespace {

// The line-up stands on the title's stage, seen through one full-screen view.
constexpr s32 LINEUP_STAGE = 3;
constexpr u8 CAMERA_MODE_LINEUP = 70;
constexpr s32 LINEUP_EVENTS[] = {EVENT_STAGE,  EVENT_BACKGROUND, EVENT_CAMERA, EVENT_SPRITE,
                                 EVENT_EFFECT, EVENT_SOUND,      EVENT_COMMEND};
// The banner's row for a competition nobody won outright.
constexpr s32 COMMEND_ROW_DRAW = 9;
// Once the camera has passed the row and shows the banner, the line-up stays
// this long (ticks at 60 a second) for its cues to play, unless A ends it.
constexpr s32 LINEUP_HOLD = 300;
constexpr s32 LINEUP_FADE_FRAMES = 30;
constexpr u32 LINEUP_FADE_BLACK = 0x000000;

s32 lineup_players() {
    return mode.player_count < 1 ? 1 : mode.player_count > 4 ? 4 : mode.player_count;
}

} // namespace

void maingame_lineup_ranks(s8 ranks[4]) {
    const s32 n = lineup_players();
    for (s32 p = 0; p < 4; ++p) {
        s32 ahead = 0;
        for (s32 q = 0; q < n; ++q)
            if (maingame.players[q].points > maingame.players[p].points) ++ahead;
        ranks[p] = p < n ? s8(ahead) : s8(-1);
    }
}

void maingame_lineup_init() {
    s8 characters[COMMEND_SLOTS], ranks[COMMEND_SLOTS];
    for (s32 i = 0; i < COMMEND_SLOTS; ++i)
        characters[i] = ranks[i] = -1;
    maingame_lineup_ranks(ranks);
    s32 winners = 0;
    for (s32 p = 0; p < lineup_players(); ++p) {
        characters[p] = s8(player_ape_kind[p] & 0x3F);
        if (ranks[p] == 0) ++winners;
    }

    maingame_floor_stop();
    // The split views end with the floors: the line-up fills the screen.
    camera_reset_viewports();
    load_stage(LINEUP_STAGE, 0);
    for (s32 e : LINEUP_EVENTS)
        event_init(e);
    camera_enable_for_players();
    camera_set_mode_all(CAMERA_MODE_LINEUP);
    commend_start(characters, ranks);
    if (winners >= 2) commend_set_message(COMMEND_ROW_DRAW);
    fade_screen(FADE_IN, LINEUP_FADE_BLACK, LINEUP_FADE_FRAMES);
    mode.timer = LINEUP_HOLD * tick_rate / 60;
    sub_mode_request = SMD_GAME_OVER_MAIN;
}

void maingame_lineup_main() {
    if (!commend_passed()) return;
    if (mode.timer > 0) --mode.timer;
    if (mode.timer > 0 && !(pad_merged.pressed & PAD_BTN_A)) return;
    commend_end();
    maingame.started = 0;
    sel_exit(-1);
}

void maingame_lineup_draw() {
    commend_draw();
}
