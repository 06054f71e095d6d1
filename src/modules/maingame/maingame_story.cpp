// The story, world by world. A story game takes up the progress the card
// keeps (the opening scene first while nothing is won yet) and shows the
// world select (maingame_story_select.cpp), where the player chooses an
// entry of an open world to play. A floor won is cleared and marked in the
// story's progress and brings its points; the fifth entry cleared completes
// its world: the world's scene plays where the disc has it and the next
// world opens. After the tenth world its scene, the last scene and the
// ending close the story. The step is a resident word: the module is
// unlinked while each scene plays, and the story game's numbers wait in the
// resident story session meanwhile.
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "frontend/otakara.h"
#include "frontend/sel_mode.h"
#include "frontend/story.h"
#include "stage/info.h"
#include "world/ball_record.h"
#include "modules/maingame/maingame.h"
#include "scene/author.h"
#include "render/screen_fade.h"
#include "scene/scnplay.h"

#include <algorithm>

namespace {

// The story's own author scenes: the opening, the scene of each world
// completed (world 0's is the opening's second half), and the last one
// before the ending.
constexpr s32 SCENE_OPENING = 0;
constexpr s32 SCENE_FIRST_WORLD = 1;
constexpr s32 SCENE_LAST = 11;

// The white the ending fades out to, and how long it takes to clear.
constexpr u32 ENDING_FADE_WHITE = 0xFFFFFF;
constexpr s32 ENDING_FADE_TICKS = 30;

// The points the story brought to the play points when it was won (or left):
// what the ending's talk says it earned.
s32 story_points_kept;

void story_go(s32 step) {
    story_road_place = step;
    sub_mode_request = SMD_GAME_SCENARIO_INIT;
}

// A story game taken up where the card's progress stands; no points are
// carried in. Last-game points a card kept from a game never settled are
// the play points', not lost.
void story_begin() {
    story_session_reset();
    story_worlds_restore();
    story_session.world = story_current_world;
    otakara_keep_last_points();
}

// The scene plays and comes back to SMD_GAME_SCENARIO_RETURN; false when the
// disc does not carry it.
bool story_scene_play(s32 scene) {
    if (!author_scene_on_disc(scene)) return false;
    author_asset_events_run(scene, 0, 0);
    author_next_stage = -1;
    author_state_clear();
    author_set_scene(scene);
    author_set_next_mode(MD_GAME, SMD_GAME_SCENARIO_RETURN);
    main_mode_request = MD_AUTHOR;
    sub_mode_request = SMD_AUTHOR_PLAY_STORY_INIT;
    return true;
}

// What the ball carries to the next floor of this story game.
void story_carry_keep() {
    const ball* b = maingame_ball();
    if (!b->status) return;
    story_session.lives = b->lives;
    story_session.bananas = b->bananas;
    story_session.score = b->score;
}

// The chosen entry's floor. The first floor of a story game starts the
// game; after a scene or the pause menu's Stage select (the module linked
// afresh) the game goes on with the numbers the session kept. The numbers
// the floor starts with are kept too: a floor left by the Stage select
// leaves the game as it found it.
void story_floor_start() {
    if (!maingame.started) {
        maingame_game_start();
        if (story_session.playing) {
            maingame.lives = story_session.lives;
            maingame.bananas = story_session.bananas;
            maingame.score = story_session.score;
        }
    }
    story_session.playing = 1;
    story_session.lives = maingame.lives;
    story_session.bananas = maingame.bananas;
    story_session.score = maingame.score;
    maingame.stage = story_stage_id(story_session.world, story_session.entry);
    maingame.next_stage = -1;
    // The floor's display names it by its world and entry.
    info.world_no = story_session.world;
    info.world_arg = story_session.entry;
    // The entry's own time limit (maingame_time_limit).
    mode.flag |= M_MODE_MODULE_TIME;
    sub_mode_request = SMD_GAME_READY_INIT;
}

// The floor won: its entry cleared and marked in the story's progress, and
// the points it brought counted for the game (added to the play points when
// the story game ends). Answers whether the entry completed its world.
bool story_floor_won(s32 w, s32 e) {
    const bool was_complete = story_world_cleared(w);
    story_stage_clear(w, e);
    story_stage_mark(w, e);
    ++story_session.floors_won;
    // The ball was placed on the floor with the score the game carried.
    const s32 brought = std::max(0, maingame_ball()->score - maingame.score);
    otakara->last_points =
        s32(std::min<s64>(s64(otakara->last_points) + brought, OTAKARA_POINTS_MAX));
    story_carry_keep();
    return !was_complete && story_world_cleared(w);
}

} // namespace

s32 maingame_story_floors_cleared() {
    return story_session.floors_won;
}

s32 maingame_story_time_limit() {
    return story_stage_time_limit(story_session.world, story_session.entry);
}

void maingame_scenario_init() {
    switch (story_road_place) {
    case STORY_STEP_START:
        story_begin();
        story_go(story_progress_empty() ? STORY_STEP_OPENING : STORY_STEP_SELECT);
        break;
    case STORY_STEP_OPENING:
        if (!story_scene_play(SCENE_OPENING)) story_go(STORY_STEP_SELECT);
        break;
    case STORY_STEP_SELECT:
        maingame_story_select_init();
        break;
    case STORY_STEP_FLOOR:
        story_floor_start();
        break;
    case STORY_STEP_WORLD_SCENE:
        if (!story_scene_play(SCENE_FIRST_WORLD + story_session.completed))
            maingame_scenario_return();
        break;
    case STORY_STEP_LAST_SCENE:
        if (!story_scene_play(SCENE_LAST)) maingame_scenario_return();
        break;
    case STORY_STEP_ENDING:
        // The story is won: its points are the player's from now on, however
        // the run goes on (the credits may be cut short), and the ending
        // tells them.
        maingame_story_points_keep();
        sub_mode_request = SMD_GAME_ENDING_INIT;
        break;
    default:
        maingame_back_to_title();
        break;
    }
}

// A scene's end comes back here and the story goes on past it. At a floor,
// the player left it unfinished by the pause menu's Stage select: nothing
// counts as cleared, and the world select comes back with what the ball
// carried into the floor.
void maingame_scenario_return() {
    maingame.goal_road = 0;
    switch (story_road_place) {
    case STORY_STEP_WORLD_SCENE:
        story_go(story_session.completed >= STORY_WORLDS - 1 ? STORY_STEP_LAST_SCENE
                                                             : STORY_STEP_SELECT);
        break;
    case STORY_STEP_LAST_SCENE:
        story_go(STORY_STEP_ENDING);
        break;
    default:
        story_go(STORY_STEP_SELECT);
        break;
    }
}

void maingame_story_play(s32 world, s32 entry) {
    story_session.world = s16(world);
    story_session.entry = s16(entry);
    story_go(STORY_STEP_FLOOR);
}

void maingame_story_over() {
    if (mode.game_kind != GAME_KIND_STORY) return;
    story_road_place = STORY_STEP_START;
    story_session_reset();
}

bool maingame_story_floor_cleared() {
    if (mode.game_kind != GAME_KIND_STORY) return false;
    if (story_road_place != STORY_STEP_FLOOR) {
        story_go(STORY_STEP_SELECT);
        return true;
    }
    const s32 w = story_session.world;
    if (!story_floor_won(w, story_session.entry)) {
        story_go(STORY_STEP_SELECT);
        return true;
    }
    // A world completed: its scene, and the next world is the one played.
    story_session.completed = s16(w);
    if (w + 1 < STORY_WORLDS) {
        story_current_world = s16(w + 1);
        story_session.world = s16(w + 1);
        story_session.entry = 0;
    }
    story_go(STORY_STEP_WORLD_SCENE);
    return true;
}

void maingame_story_points_keep() {
    if (mode.game_kind != GAME_KIND_STORY) return;
    // The story's points join the play points once: the last game's points
    // are cleared as they are added.
    story_points_kept = otakara_last_points();
    otakara_add_points();
    otakara_clear_last_points();
}

bool maingame_story_end() {
    return maingame_end_save();
}

void maingame_story_ending_points(s32* p, s32* t, s32* n) {
    // A normal game's points were settled as its course was cleared.
    *p = mode.game_kind == GAME_KIND_STORY ? story_points_kept : std::max(0, maingame.earned_points);
    *t = otakara_points();
    // Every extra's price in points buys the next one; once every bonus is
    // won nothing is left to count towards, and past the points' cap the
    // count could never be earned.
    *n = otakara_all_complete() ? -1 : OTAKARA_EXTRA_PRICE - *t % OTAKARA_EXTRA_PRICE;
    if (*n > OTAKARA_POINTS_MAX - *t) *n = -1;
}

// The ending's sequence (maingame_ending.cpp), then: in a normal game the
// course-cleared screen, in the story the ending movie and the credits.
void maingame_ending_done() {
    if (mode.game_kind != GAME_KIND_STORY) {
        // The ending leaves the screen white: it clears away from the
        // cleared screen.
        fade_screen(FADE_IN, ENDING_FADE_WHITE, ENDING_FADE_TICKS);
        sub_mode_request = SMD_GAME_OVER_POINT_INIT;
        return;
    }
    story_road_place = STORY_STEP_CREDITS;
    main_mode_request = MD_AUTHOR;
    sub_mode_request = SMD_AUTHOR_PLAY_ENDING_INIT;
}

// The story's numbers: what a story ball starts a floor with, and what the
// story board records when the story's game is over.
void maingame_story_numbers(s32* score, s32* bananas) {
    *score = maingame.score;
    *bananas = maingame.bananas;
}

s32 maingame_story_points() {
    return maingame_ball()->score;
}

// The name entry divides this by 60 into the story board's sixtieths of a
// second, so it answers in 3600ths: the ticks the game's clock has run.
s32 maingame_story_play_time() {
    const u64 t = u64(info.elapsed) * 3600 / u64(tick_rate > 0 ? tick_rate : 50);
    return s32(std::min<u64>(t, 0x7FFFFFFF));
}
