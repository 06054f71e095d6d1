// The story road: the first chapter's scene, the floor of story world 0's
// first entry, the second scene, the ending, its roll and the title. The
// place on the road is a resident word: the module is unlinked while each
// scene plays. A floor won is kept in the story's progress (the cleared
// stages the card keeps) and brings its points to the game's play points.
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "frontend/otakara.h"
#include "frontend/sel_mode.h"
#include "frontend/story.h"
#include "stage/info.h"
#include "world/ball_record.h"
#include "modules/maingame/maingame.h"
#include "scene/author.h"
#include "scene/scnplay.h"

#include <algorithm>

namespace {

enum story_element_kind : u8 { STORY_SCENE, STORY_FLOOR, STORY_ENDING, STORY_END };

struct story_element {
    story_element_kind kind;
    s32 value; // author scene, or the floor's entry in the story's world
};

// The world the road's floors belong to.
constexpr s32 STORY_ROAD_WORLD = 0;
constexpr story_element story_road[] = {
    {STORY_SCENE, 0}, {STORY_FLOOR, 0}, {STORY_SCENE, 1}, {STORY_ENDING, 0}, {STORY_END, 0},
};

// The points the story brought to the play points when it was won (or left):
// what the ending's talk says it earned.
s32 story_points_kept;

const story_element& story_current() {
    const s32 n = s32(sizeof story_road / sizeof story_road[0]);
    return story_road[story_road_place >= 0 && story_road_place < n ? story_road_place : n - 1];
}

// The road moves on past the element it stands at.
void story_advance() {
    ++story_road_place;
    sub_mode_request = SMD_GAME_SCENARIO_INIT;
}

// The stage of the next floor on the road, -1 when none comes.
s32 story_next_floor() {
    for (s32 i = story_road_place + 1; story_road[i].kind != STORY_END; ++i)
        if (story_road[i].kind == STORY_FLOOR)
            return story_stage_id(STORY_ROAD_WORLD, story_road[i].value);
    return -1;
}

// A story starting from the road's beginning plays its world afresh: no
// entry of it counts as cleared yet, and no points are carried in.
void story_begin() {
    story_current_world = STORY_ROAD_WORLD;
    story_worlds_reset();
    otakara_clear_last_points();
}

// The floor won: its entry cleared and marked in the story's progress, and
// the points it brought counted for the game (added to the play points at
// the story's end).
void story_floor_won(s32 entry) {
    story_stage_clear(STORY_ROAD_WORLD, entry);
    story_stage_mark(STORY_ROAD_WORLD, entry);
    // The ball was placed on the floor with the score the game carried.
    const s32 brought = std::max(0, maingame_ball()->score - maingame.score);
    otakara->last_points =
        s32(std::min<s64>(s64(otakara->last_points) + brought, OTAKARA_POINTS_MAX));
}

} // namespace

s32 maingame_story_floors_cleared() {
    s32 cleared = 0;
    for (s32 i = 0; i < story_road_place && story_road[i].kind != STORY_END; ++i)
        cleared += story_road[i].kind == STORY_FLOOR;
    return cleared;
}

void maingame_scenario_init() {
    if (story_road_place == 0) story_begin();
    const story_element& e = story_current();
    switch (e.kind) {
    case STORY_SCENE:
        author_asset_events_run(e.value, 0, 0);
        author_next_stage = story_next_floor();
        author_state_clear();
        author_set_scene(e.value);
        author_set_next_mode(MD_GAME, SMD_GAME_SCENARIO_RETURN);
        main_mode_request = MD_AUTHOR;
        sub_mode_request = SMD_AUTHOR_PLAY_STORY_INIT;
        break;
    case STORY_FLOOR:
        maingame_game_start();
        maingame.stage = story_stage_id(STORY_ROAD_WORLD, e.value);
        maingame.next_stage = -1;
        sub_mode_request = SMD_GAME_READY_INIT;
        break;
    case STORY_ENDING:
        // The story is won: its points are the player's from now on, however
        // the run goes on (the credits may be cut short), and the ending
        // tells them.
        maingame_story_points_keep();
        sub_mode_request = SMD_GAME_ENDING_INIT;
        break;
    case STORY_END:
        maingame_back_to_title();
        break;
    }
}

// A scene's end comes back here with the road at that scene: the road goes
// on. With the road at a floor, the player left the floor unfinished by the
// pause menu's Stage select: nothing counts as cleared, no scene or ending
// follows, the road stays at that floor (the story's next start is there),
// and the selection menu comes back.
void maingame_scenario_return() {
    if (story_current().kind == STORY_FLOOR) {
        maingame.started = 0;
        sel_exit(-1);
        return;
    }
    story_advance();
}

void maingame_story_over() {
    if (mode.game_kind == GAME_KIND_STORY) story_road_place = 0;
}

bool maingame_story_floor_cleared() {
    if (mode.game_kind != GAME_KIND_STORY) return false;
    if (story_current().kind == STORY_FLOOR) story_floor_won(story_current().value);
    story_advance();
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
    *p = story_points_kept;
    *t = otakara_points();
    // Every extra's price in points buys the next one; once every bonus is
    // won nothing is left to count towards.
    *n = otakara_all_complete() ? -1 : OTAKARA_EXTRA_PRICE - *t % OTAKARA_EXTRA_PRICE;
}

// The ending's sequence (maingame_ending.cpp), then the road goes on to
// its scene.
void maingame_ending_done() {
    ++story_road_place;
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

s32 maingame_story_play_time() {
    return s32(u64(info.elapsed) * 60 / u64(tick_rate > 0 ? tick_rate : 50));
}
