// Starting a game and a floor through the resident services: the course
// script chooses the floor, load_stage makes it current, and the events,
// the ball with its ape, the camera and the screens of play are started.
#include "ball/ball.h"
#include "ball/camera.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "frontend/name_entry_work.h"
#include "frontend/score_rank.h"
#include "frontend/sel_mode.h"
#include "frontend/otakara.h"
#include "modules/maingame/maingame.h"
#include "render/bitmap.h"
#include "render/camera_select.h"
#include "render/screen_fade.h"
#include "save/replay_demo.h"
#include "screens/disp_nml.h"
#include "sound/bgm_stage.h"
#include "sound/sound.h"
#include "stage/course.h"
#include "stage/info.h"
#include "stage/play_stats.h"
#include "stage/stage_load.h"
#include "world/ball_record.h"
#include "world/ball_services.h"
#include "world/course_record.h"
#include "world/settings_record.h"

namespace {

// The events a floor runs, in the order they are started. VIBRATION runs
// with them: a landing's, a bumper's or a fall's rumble asked while it is
// stopped is dropped.
constexpr s32 floor_events[] = {
    EVENT_INFO,  EVENT_STAGE,         EVENT_WORLD,    EVENT_BALL,       EVENT_APE,    EVENT_STOBJ,
    EVENT_ITEM,  EVENT_RECPLAY,       EVENT_OBJ_COLLISION, EVENT_COURSE, EVENT_VIBRATION,
    EVENT_MINIMAP, EVENT_CAMERA, EVENT_SPRITE, EVENT_SOUND, EVENT_EFFECT, EVENT_REND_EFC,
    EVENT_BACKGROUND,
};

// Ball modes: placed above the start and held there until released.
constexpr s32 BALL_MODE_FIRST_PLACE = 1; // a new game: lives from the options
constexpr s32 BALL_MODE_PLACE = 2;
constexpr s32 FLOOR_FADE_FRAMES = 30;
constexpr u32 FADE_BLACK = 0x000000;
constexpr s8 STAGE_MUSIC_VOLUME = 100;
// ball_create's own choice: the green shell.
constexpr s32 BALL_COLOUR_ALONE = 255;
// The golden ball extra's shell: the yellow of the shell colours.
constexpr s32 BALL_COLOUR_GOLD = 2;

// A player's ball above the start; lives below 0: a new game's ball, which
// starts from nothing (the slot still holds the last game's score and
// bananas, and the display counts its score up from what it finds there).
ball* place_ball(s32 slot, s32 lives, s32 bananas, s32 score) {
    const bool first = lives < 0;
    if (first) ball_reset(&ball_pool[slot]);
    ball_create(slot, first ? BALL_MODE_FIRST_PLACE : BALL_MODE_PLACE, player_ape_kind[slot],
                maingame_ball_colour(slot), 1, nullptr);
    ball* b = &ball_pool[slot];
    if (!first) {
        b->lives = u8(lives);
        b->bananas = bananas;
        b->score = score;
    }
    return b;
}

} // namespace

ball* maingame_ball() {
    return &ball_pool[mode.current_player & 3];
}

void maingame_game_start() {
    score_rank_clear();
    name_entry_rankings_reset();
    play_stats_reset();
    info_reset();
    // Replays of earlier games make room for this game's.
    replay_priority_decay();
    course_start();
    // Practice plays the floor the stage select chose (its rules from the
    // script's place of that floor).
    if (mode.game_kind == GAME_KIND_PRACTICE && screen_course.floor > 1)
        info.next_stage_id = s16(course_script_floor(mode.course, screen_course.floor, mode.flag));
    maingame.stage = info.next_stage_id;
    maingame.next_stage = info.next_stage_id;
    if (sel_developer_stage >= 0) maingame.stage = maingame.next_stage = sel_developer_stage;
    // A game starts with the extra apes the player has earned so far (the
    // count grows after every game); a continue gives the same number again.
    settings.start_apes = u8(otakara_extra_apes());
    ball_lives_option = settings.start_apes;
    maingame.lives = -1; // the ball's first placement gives the lives
    maingame.bananas = 0;
    maingame.score = 0;
    maingame.started = 1;
    maingame.score_paid = 0;
    maingame_ultimate_game_start();
    maingame.earned = 0;
    maingame.course_cleared = 0;
    maingame.earned_points = 0;
    maingame.announce = 1;
    maingame_turns_start();
}

void maingame_floor_stop() {
    if (maingame_in_competition()) maingame_competition_keep();
    // Keep what the player carries from floor to floor.
    const ball* b = maingame_ball();
    if (b->status != 0) {
        maingame.lives = b->lives;
        maingame.bananas = b->bananas;
        maingame.score = b->score;
    }
    event_dest_all();
}

s32 maingame_ball_colour(s32 slot) {
    return mode.player_count < 2 ? BALL_COLOUR_ALONE : slot;
}

void maingame_floor_start() {
    maingame_floor_stop();
    // A floor played again after its goal (the pause menu's Retry) owes
    // nothing for it.
    maingame.goal_road = 0;
    if (u8* status = pool_table[POOL_PLAYER].status) status[mode.current_player & 3] = 2;
    // The effect models stay loaded from the first floor on.
    efcmdl_load();
    load_stage(maingame.stage, 1);
    // The golden ball extra, when the player has switched it on.
    ball_alone_colour =
        otakara_extra_in_use(OTAKARA_EXTRA_GOLDEN_BALL) ? BALL_COLOUR_GOLD : BALL_ALONE_COLOUR;
    bitmap_request_group(BMP_NML);
    for (s32 e : floor_events)
        event_init(e);
    // The clock waits for play to begin.
    info.flags |= INFO_FLAG_TIMER_STOP;

    if (maingame_in_competition()) {
        // Every player's ball at once, each seen in its own view.
        for (s32 p = 0; p < mode.player_count && p < 4; ++p) {
            const maingame_player& carried = maingame.players[p];
            place_ball(p, carried.lives, carried.bananas, carried.score);
        }
        nowball = &ball_pool[0];
        maingame_competition_views();
    } else {
        const s32 slot = mode.current_player & 3;
        nowball = place_ball(slot, maingame.lives, maingame.bananas, maingame.score);
        camera_reset_viewports();
        // In turns the player whose turn it is has the whole screen.
        if (slot != 0) {
            camera_set_viewport(0, 0.0f, 0.0f, 0.0f, 0.0f);
            camera_set_viewport(slot, 0.0f, 0.0f, 1.0f, 1.0f);
        }
        camera_enable_for_players();
        camera_pool[slot].mode = CAMERA_MODE_STAGE_START;
    }
    disp_nml_init();
    fade_screen(FADE_IN, FADE_BLACK, FLOOR_FADE_FRAMES);
    // The floor's tune; the stage load paused the music, and a retry's tune
    // that still plays goes on where it was.
    bgm_play_stage(STAGE_MUSIC_VOLUME, 0);
    mxeResumeAllStreams();
}
