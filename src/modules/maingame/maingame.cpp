// The main game: a loadable module that runs the floors of a one-player
// normal game. While linked it hands the resident program its per-tick hook,
// the VIEW event's functions, its fixed entries, its answers and its draws of
// the continue, story and roll sub-modes, and takes every one of them back
// when unlinked.
#include "modules/maingame/maingame.h"
#include "modules/maingame/maingame_story_select.h"

#include "ball/ball.h"
#include "core/debug/debug_mode.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "frontend/name_entry_work.h"
#include "frontend/otakara.h"
#include "modules/module_list.h"
#include "render/camera_select.h"
#include "render/world_draw.h"
#include "scene/ending_text.h"
#include "screens/banner.h"
#include "screens/pause.h"
#include "screens/screen_result.h"
#include "stage/info.h"
#include "world/ball_services.h"

maingame_work maingame;

namespace {

// The sub-modes of the main game run through the module's own table.
// While the pause menu (or the debug pause) holds the game its counters
// stand: a floor's goal or READY must not run out under the menu.
void maingame_frame() {
    const s32 row = sub_mode - SMD_GAME_TOP;
    if (main_mode != MD_GAME || row < 0 || row >= maingame_mode_count) return;
    if (maingame_in_competition()) maingame_competition_apes();
    if (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) return;
    if (maingame_mode_fn handler = maingame_modes[row]) handler();
}

// The story's next-stage entry: there is no story floor to go to.
s32 maingame_next_stage() {
    return -1;
}

// The count the "RETRY?" prompt shows: the continues the player has left,
// as the continue offer counts them (the lives word is -1 until a game's
// first floor has placed its ball). Practice, the game that asks RETRY?,
// has no continues: there it counts nothing.
s32 maingame_retry_count() {
    return mode.game_kind == GAME_KIND_PRACTICE ? -1 : otakara_left_of_5();
}

// A floor's time limit when the mode asks the module for it (a story
// entry's own), and a practised world's: the plain minute.
s32 maingame_time_limit() {
    return mode.game_kind == GAME_KIND_STORY ? maingame_story_time_limit() : INFO_DEFAULT_TIME;
}
s32 maingame_practice_time_limit(s32, s32) {
    return INFO_DEFAULT_TIME;
}

// The competition's points of the first three places of a floor; the
// players' totals over the floors rank them at the end.
const s8 maingame_place_bonus[3] = {3, 2, 1};

s32 maingame_prolog() {
    rel_frame_hook = maingame_frame;
    maingame_view_install();
    mode_story_next_stage_hook = maingame_next_stage;
    screen_retry_count_hook = maingame_retry_count;
    screen_continues_left_hook = otakara_left_of_5;
    // The continue offer and the story's hand-over stand in front of the
    // floor as it was left: its views are drawn behind them, each world with
    // its own look for those sub-modes. The offer's draw adds the choice and
    // the time left; the roll draws its credits.
    world_draw_parts.game_continue_draw = maingame_continue_draw;
    world_draw_parts.game_scenario_draw = maingame_story_scenario_draw;
    world_draw_parts.game_roll_draw = maingame_roll_draw;
    world_draw_parts.game_lineup_draw = maingame_lineup_draw;
    ball_story_numbers_hook = maingame_story_numbers;
    ending_text_points_hook = maingame_story_ending_points;
    pause_scenario = {story_select_card_busy, story_select_waits_for_choice};
    name_entry_story = {maingame_story_points, maingame_story_floors_cleared,
                        maingame_story_play_time};
    info_services.module_time_limit = maingame_time_limit;
    info_services.practice_time_limit = maingame_practice_time_limit;
    for (s32 i = 0; i < 3; ++i)
        info_shared.place_bonus[i] = maingame_place_bonus[i];
    return 0;
}

void maingame_epilog() {
    story_select_end();
    event_dest(EVENT_VIEW);
    maingame_view_uninstall();
    rel_frame_hook = nullptr;
    mode_story_next_stage_hook = nullptr;
    screen_retry_count_hook = nullptr;
    screen_continues_left_hook = nullptr;
    world_draw_parts.game_continue_draw = nullptr;
    world_draw_parts.game_scenario_draw = nullptr;
    world_draw_parts.game_roll_draw = nullptr;
    world_draw_parts.game_lineup_draw = nullptr;
    ball_story_numbers_hook = nullptr;
    ending_text_points_hook = nullptr;
    pause_scenario = {};
    name_entry_story = {};
    info_services.module_time_limit = nullptr;
    info_services.practice_time_limit = nullptr;
    for (s8& bonus : info_shared.place_bonus)
        bonus = 0;
    // Whatever way the game was left, a competition's split views or a
    // player's turn in another camera's view, what comes next has the one
    // full-screen view.
    camera_reset_viewports();
    ball_alone_colour = BALL_ALONE_COLOUR;
}

} // namespace

const module_desc maingame_module = {
    "maingame", &maingame, sizeof maingame,
    nullptr,    0,         {maingame_prolog, maingame_epilog, module_unresolved}};
