// The tennis party game: a loadable module that plays its whole game in its
// prolog. Its own game is not written yet: the stand-in plays a short
// scripted doubles match with the tie-break through the party services.
#include "modules/module_list.h"
#include "modules/shell/bt_standin.h"
#include "party/bt_pause.h"
#include "party/bt_sound.h"

namespace {

const bt_standin_desc tennis_desc = {
    .title = "TENNIS",
    .game = 1,
    .sound_set = "ten",
    .game_language = true,
    .tracks = {"ten_play", "ten_set", "ten_final"},
    .pause_update = bt_pause_update_tennis,
    .release = bt_snd_stop_wait,
    .play_mode = nullptr,
    .sounds = {100, 101, 102},
    .face_order = {3, 0, 4, 1, 2},
    .doubles = 1,
    .tournament = 0,
    .tie_break = 1,
    .crowd_loop = 109,
};

s32 tennis_prolog() {
    return bt_standin_prolog(&tennis_desc);
}

} // namespace

const module_desc tennis_module = {
    "tennis", nullptr, 0, nullptr, 0, {tennis_prolog, bt_standin_epilog, module_unresolved}};
