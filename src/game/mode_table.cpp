// The handlers of the main modes and sub-modes that live in the resident
// program.
#include "core/mode/mode.h"

#include "ball/commend.h"
#include "frontend/adv_info.h"
#include "frontend/adv_mode.h"
#include "frontend/adv_replay.h"
#include "frontend/mini_mode.h"
#include "frontend/ranking_test.h"
#include "frontend/sel_mode.h"
#include "scene/author.h"

#include <array>

namespace {

// Fills the slots of sub-modes without a resident handler, so that every table entry can be called
// without a null test.
void sub_mode_empty() {}

// Pairs a sub-mode with its handler, so the list below can be in any order and leave sub-modes
// out.
struct sub_mode_row {
    s32 sub_mode;
    mode_handler_fn handler;
};

// Each row is placed by its sub_mode value, not by its position; if a sub-mode were listed twice,
// the later row would win. Handlers take no argument, so one shared by many rows, such as
// mini_rel_init, cannot tell from the call which sub-mode it runs for.
constexpr sub_mode_row resident_sub_modes[] = {
    {SMD_ADV_MOVIE_INIT, adv_movie_init},
    {SMD_ADV_MOVIE_RETURN, adv_movie_return},
    {SMD_ADV_LOGO_INIT, adv_logo_init},
    {SMD_ADV_LOGO_MAIN, adv_logo_main},
    {SMD_ADV_DEMO_INIT, adv_demo_init},
    {SMD_ADV_DEMO_MAIN, adv_demo_main},
    {SMD_ADV_START_INIT, adv_start_init},
    {SMD_ADV_START_MAIN, adv_start_main},
    {SMD_ADV_RANKING_INIT, adv_ranking_init},
    {SMD_ADV_RANKING_MAIN, adv_ranking_main},
    {SMD_ADV_INFO_INIT, adv_info_init},
    {SMD_ADV_INFO_MAIN, adv_info_main},
    {SMD_ADV_GAME_READY_INIT, adv_game_ready_init},
    {SMD_ADV_GAME_READY_MAIN, adv_game_ready_main},
    {SMD_ADV_GAME_PLAY_INIT, adv_game_play_init},
    {SMD_ADV_GAME_PLAY_MAIN, adv_game_play_main},
    {SMD_ADV_TITLE_INIT, adv_title_init},
    {SMD_ADV_TITLE_MAIN, adv_title_main},
    {SMD_ADV_TITLE_REINIT, adv_title_reinit},
    {SMD_ADV_FIRST_LOGO_INIT, adv_first_logo_init},
    {SMD_ADV_FIRST_LOGO_MAIN, adv_first_logo_main},

    {SMD_SEL_STAGE_INIT, sel_module_init},
    {SMD_SEL_STAGE_MAIN, sel_module_main},
    {SMD_SEL_NGC_INIT, sel_module_init},
    {SMD_SEL_NGC_MAIN, sel_module_main},
    {SMD_SEL_NGC_REINIT, sel_module_init},
    {SMD_SEL_NGC_DEST, sel_ngc_dest},

    {SMD_MINI_SELECT_INIT, mini_select_init},
    {SMD_MINI_SELECT_MAIN, mini_select_main},
    {SMD_MINI_BOWLING_INIT, mini_rel_init},
    {SMD_MINI_BOWLING_MAIN, mini_rel_main},
    {SMD_MINI_BILLIARDS_INIT, mini_rel_init},
    {SMD_MINI_BILLIARDS_MAIN, mini_rel_main},
    {SMD_MINI_SHOOTING_INIT, mini_rel_init},
    {SMD_MINI_SHOOTING_MAIN, mini_rel_main},
    {SMD_MINI_REL_SAMPLE_INIT, mini_rel_init},
    {SMD_MINI_REL_SAMPLE_MAIN, mini_rel_main},
    {SMD_MINI_COMMEND_INIT, commend_test_init},
    {SMD_MINI_COMMEND_MAIN, commend_test_main},
    {SMD_MINI_RANKING_INIT, ranking_test_init},
    {SMD_MINI_RANKING_MAIN, ranking_test_main},
    {SMD_MINI_ENDING_INIT, mini_ending_init},
    {SMD_MINI_ENDING_MAIN, mini_ending_main},
    {SMD_MINI_RACE2_INIT, mini_rel_init},
    {SMD_MINI_RACE2_MAIN, mini_rel_main},
    {SMD_MINI_GOLF2_INIT, mini_rel_init},
    {SMD_MINI_GOLF2_MAIN, mini_rel_main},
    {SMD_MINI_FIGHT2_INIT, mini_rel_init},
    {SMD_MINI_FIGHT2_MAIN, mini_rel_main},
    {SMD_MINI_PILOT2_INIT, mini_rel_init},
    {SMD_MINI_PILOT2_MAIN, mini_rel_main},
    {SMD_MINI_BOAT_INIT, mini_rel_init},
    {SMD_MINI_BOAT_MAIN, mini_rel_main},
    {SMD_MINI_S_ROLL_INIT, mini_nameentry_init},
    {SMD_MINI_S_ROLL_MAIN, mini_nameentry_main},
    {SMD_MINI_FUTSAL_INIT, mini_rel_init},
    {SMD_MINI_FUTSAL_MAIN, mini_rel_main},
    {SMD_MINI_DOGFIGHT_INIT, mini_rel_init},
    {SMD_MINI_DOGFIGHT_MAIN, mini_rel_main},
    {SMD_MINI_BASEBALL_INIT, mini_rel_init},
    {SMD_MINI_BASEBALL_MAIN, mini_rel_main},
    {SMD_MINI_TENNIS_INIT, mini_rel_init},
    {SMD_MINI_TENNIS_MAIN, mini_rel_main},

    {SMD_AUTHOR_SELECT_INIT, author_select_init},
    {SMD_AUTHOR_SELECT_MAIN, author_select_main},
    {SMD_AUTHOR_PLAY_INIT, author_play_init},
    {SMD_AUTHOR_PLAY_MAIN, author_play_main},
    {SMD_AUTHOR_PLAY_STORY_INIT, author_play_story_init},
    {SMD_AUTHOR_PLAY_FROM_SEL, author_play_from_sel},
    {SMD_AUTHOR_PLAY_RET_SEL, author_play_ret_sel},
    {SMD_AUTHOR_PLAY_ENDING_INIT, author_play_ending_init},
};

// Evaluated by the compiler for the table below, so a row whose sub_mode lies outside 0 to
// SMD_COUNT - 1 stops the build instead of writing past the array.
constexpr std::array<mode_handler_fn, SMD_COUNT> build_sub_mode_table() {
    std::array<mode_handler_fn, SMD_COUNT> table{};
    // Has to come before the rows are copied in, as it overwrites every slot.
    table.fill(sub_mode_empty);
    for (const sub_mode_row& row : resident_sub_modes)
        table[row.sub_mode] = row.handler;
    return table;
}

} // namespace

// Indexed by main mode, so the order must follow the MD_ values. The null entries, 2, 3, 5 and 7,
// are the same indices that name a module in mode_module_table; mode_main runs those through the
// module's frame hook and skips a null handler. A main mode moved into or out of a module needs
// both tables changed.
mode_handler_fn main_mode_handler_table[MD_COUNT] = {
    sub_mode_adv, mode_sel, nullptr, nullptr, sub_mode_mini, nullptr, sub_mode_author, nullptr,
};

// constinit makes the build fail if the table could not be filled at compile time, so it is
// complete before any start-up code runs.
constinit const std::array<mode_handler_fn, SMD_COUNT> sub_mode_handler_table =
    build_sub_mode_table();
