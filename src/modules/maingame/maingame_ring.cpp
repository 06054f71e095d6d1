// The ring floor: with the name-entry switch on, a finished run's name is
// typed by rolling onto the lettered buttons of a floor of our own instead
// of in the name-entry scene. The floor is made ready for a short while
// (the camera swings in), then played until the NAME_ENTRY event has shown
// the board and gone idle; the title follows.
#include "ball/ball.h"
#include "ball/camera.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "frontend/name_entry_event.h"
#include "frontend/score_rank.h"
#include "modules/maingame/maingame.h"
#include "render/bitmap.h"
#include "render/screen_fade.h"
#include "screens/banner.h"
#include "sound/bgm_stage.h"
#include "sound/sound.h"
#include "stage/info.h"
#include "stage/stage_load.h"
#include "stage/world.h"
#include "world/ball_record.h"
#include "world/ball_services.h"
#include "world/camera_record.h"

namespace {

// The events of the ring floor: a floor's without the course script (the
// floor leads nowhere) and the minimap, and with the name entry last, once
// the stage objects can take its buttons.
constexpr s32 ring_events[] = {
    EVENT_INFO,      EVENT_STAGE,      EVENT_WORLD,  EVENT_BALL,        EVENT_APE,
    EVENT_STOBJ,     EVENT_ITEM,       EVENT_OBJ_COLLISION, EVENT_CAMERA, EVENT_SPRITE,
    EVENT_SOUND,     EVENT_EFFECT,     EVENT_REND_EFC, EVENT_BACKGROUND, EVENT_NAME_ENTRY,
};

constexpr s32 RING_BALL_PLACE = 2;
constexpr u8 RING_BALL_READY = 3;
constexpr s32 CAMERA_MODE_INTRO_INIT = 33;
// Ticks at 60 a second the ring is shown before play: the intro camera
// swings round the ball while the timer is above 30.
constexpr s32 RING_READY_TIME = 120;
constexpr s32 FADE_FRAMES = 30;
constexpr s8 RING_MUSIC_VOLUME = 100;

s32 ring_ticks(s32 time60) {
    return time60 * tick_rate / 60;
}

} // namespace

void maingame_ring_init() {
    maingame_floor_stop();
    // Rows of the boards that no player's run still owns.
    score_rank_mark();
    load_stage(MAINGAME_RING_STAGE, 1);
    bitmap_request_group(BMP_NML);
    for (s32 e : ring_events)
        event_init(e);
    info.flags |= INFO_FLAG_TIMER_STOP;

    const s32 slot = mode.current_player & 3;
    ball_create(slot, RING_BALL_PLACE, player_ape_kind[slot], maingame_ball_colour(slot), 1,
                nullptr);
    ball* b = &ball_pool[slot];
    b->lives = u8(maingame.lives < 0 ? 0 : maingame.lives);
    b->bananas = maingame.bananas;
    b->score = maingame.score;
    nowball = b;

    camera_reset_viewports();
    camera_enable_for_players();
    camera_pool[slot].mode = CAMERA_MODE_INTRO_INIT;
    // No heads-up display here: the name entry's line (place, name, floor,
    // score) takes the top of the screen where the time and the score would
    // stand, and lives and bananas count for nothing on this floor.
    fade_screen(FADE_IN, 0x000000, FADE_FRAMES);
    bgm_play_stage(RING_MUSIC_VOLUME, 0);
    mxeResumeAllStreams();
    mode.timer = ring_ticks(RING_READY_TIME);
    sub_mode_request = SMD_GAME_NAMEENTRY_READY_MAIN;
}

void maingame_ring_main() {
    if (mode.timer > 0) {
        --mode.timer;
        if (mode.timer == s32(0.4f * f32(tick_rate))) maingame_ball()->mode = RING_BALL_READY;
        if (mode.timer == 0) {
            info.flags &= ~INFO_FLAG_TIMER_STOP;
            world_records[mode.current_player & 3].state = WORLD_START;
            screen_go();
        }
        return;
    }
    // A ball rolled off the floor ends the entry as the time would.
    const s32 st = name_entry_event_state.state;
    if ((info.flags & INFO_FLAG_FALL_OUT) && st >= 4 && st <= 6) {
        info.flags &= ~INFO_FLAG_FALL_OUT;
        info.flags |= INFO_FLAG_TIME_OVER;
    }
    if (st == 0) maingame_back_to_title();
}
