// The options: a loadable module. Its menu leads to the settings' screens
// (sound, controllers, memory card, points, rankings, autosave, screen
// layout) and to the replays kept on the memory card; B on the menu goes
// back where the options were opened.
#include "core/mode/mode.h"
#include "modules/module_list.h"
#include "modules/option/option_menu.h"
#include "modules/option/option_point.h"
#include "modules/option/option_replay.h"
#include "render/world_draw.h"

namespace {

using handler = void (*)();
struct sub_mode_row {
    s32 sub_mode;
    handler run;
};
constexpr sub_mode_row handlers[] = {
    {SMD_OPTION_SELECT_INIT, option_select_init},
    {SMD_OPTION_SELECT_MAIN, option_select_main},
    {SMD_OPTION_SOUND_INIT, option_sound_init},
    {SMD_OPTION_SOUND_MAIN, option_sound_main},
    {SMD_OPTION_PAD_INIT, option_pad_init},
    {SMD_OPTION_PAD_MAIN, option_pad_main},
    {SMD_OPTION_PAD_MENU_INIT, option_pad_menu_init},
    {SMD_OPTION_PAD_MENU_MAIN, option_pad_menu_main},
    {SMD_OPTION_PAD_VIB_INIT, option_pad_vib_init},
    {SMD_OPTION_PAD_VIB_MAIN, option_pad_vib_main},
    {SMD_OPTION_MEMCARD_INIT, option_memcard_init},
    {SMD_OPTION_MEMCARD_MAIN, option_memcard_main},
    {SMD_OPTION_POINT_INIT, option_point_init},
    {SMD_OPTION_POINT_MAIN, option_point_main},
    {SMD_OPTION_RANKING_INIT, option_ranking_init},
    {SMD_OPTION_RANKING_MAIN, option_ranking_main},
    {SMD_OPTION_AUTOSAVE_INIT, option_autosave_init},
    {SMD_OPTION_AUTOSAVE_MAIN, option_autosave_main},
    {SMD_OPTION_SEPARATE_INIT, option_separate_init},
    {SMD_OPTION_SEPARATE_MAIN, option_separate_main},
    {SMD_OPTION_REPLAY_INIT, option_replay_init},
    {SMD_OPTION_REPLAY_MAIN, option_replay_main},
    {SMD_OPTION_REPLAY_PLAY_INIT, option_replay_play_init},
    {SMD_OPTION_REPLAY_PLAY_MAIN, option_replay_play_main},
};

void option_tick() {
    for (const sub_mode_row& row : handlers)
        if (row.sub_mode == sub_mode) {
            row.run();
            return;
        }
}

// The showing draws the floor as the game does; the menus are all sprites.
void option_draw() {
    if (sub_mode == SMD_OPTION_REPLAY_PLAY_INIT || sub_mode == SMD_OPTION_REPLAY_PLAY_MAIN)
        draw_game();
    if (sub_mode == SMD_OPTION_POINT_INIT || sub_mode == SMD_OPTION_POINT_MAIN) option_point_draw();
}

s32 option_prolog() {
    option_menu = {};
    option_menu.note = -1;
    rel_frame_hook = option_tick;
    world_draw_parts.module_draw = option_draw;
    return 0;
}

void option_epilog() {
    option_screen_close();
    rel_frame_hook = nullptr;
    world_draw_parts.module_draw = nullptr;
}

} // namespace

// The replay menu's state is the module's zero-initialised data.
const module_desc option_module = {"option",
                                   &option_replay,
                                   sizeof option_replay,
                                   nullptr,
                                   0,
                                   {option_prolog, option_epilog, module_unresolved}};
