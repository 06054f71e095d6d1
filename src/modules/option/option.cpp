// The options: a loadable module. It offers the replays kept on the memory
// card: the title's option choice opens the replay menu at once.
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "modules/module_list.h"
#include "modules/option/option_point.h"
#include "modules/option/option_replay.h"
#include "render/world_draw.h"

namespace {

void option_tick() {
    switch (sub_mode) {
    case SMD_OPTION_SELECT_INIT:
    case SMD_OPTION_SELECT_MAIN:
        if (event_get_state(EVENT_SPRITE) == STAT_NULL) event_init(EVENT_SPRITE);
        if (event_get_state(EVENT_SOUND) == STAT_NULL) event_init(EVENT_SOUND);
        sub_mode_request = SMD_OPTION_REPLAY_INIT;
        break;
    case SMD_OPTION_REPLAY_INIT:
        option_replay_init();
        break;
    case SMD_OPTION_REPLAY_MAIN:
        option_replay_main();
        break;
    case SMD_OPTION_REPLAY_PLAY_INIT:
        option_replay_play_init();
        break;
    case SMD_OPTION_REPLAY_PLAY_MAIN:
        option_replay_play_main();
        break;
    case SMD_OPTION_POINT_INIT:
        if (event_get_state(EVENT_SPRITE) == STAT_NULL) event_init(EVENT_SPRITE);
        if (event_get_state(EVENT_SOUND) == STAT_NULL) event_init(EVENT_SOUND);
        option_point_init();
        break;
    case SMD_OPTION_POINT_MAIN:
        option_point_main();
        break;
    default:
        break;
    }
}

// The showing draws the floor as the game does; the menu is all sprites.
void option_draw() {
    if (sub_mode == SMD_OPTION_REPLAY_PLAY_INIT || sub_mode == SMD_OPTION_REPLAY_PLAY_MAIN)
        draw_game();
    else if (sub_mode == SMD_OPTION_POINT_INIT || sub_mode == SMD_OPTION_POINT_MAIN)
        option_point_draw();
}

s32 option_prolog() {
    rel_frame_hook = option_tick;
    world_draw_parts.module_draw = option_draw;
    return 0;
}

void option_epilog() {
    rel_frame_hook = nullptr;
    world_draw_parts.module_draw = nullptr;
}

} // namespace

// The menu's state is the module's zero-initialised data.
const module_desc option_module = {"option",  &option_replay, sizeof option_replay,
                                   nullptr,   0,              {option_prolog, option_epilog, module_unresolved}};
