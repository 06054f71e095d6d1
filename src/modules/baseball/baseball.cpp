// The baseball party game: a loadable module that plays its whole game in
// its prolog. Its own game is not written yet: the stand-in plays a short
// scripted match of exhibition play through the party services.
#include "modules/module_list.h"
#include "modules/shell/bt_standin.h"
#include "party/bt_pause.h"
#include "party/bt_sound.h"

namespace {

// Exhibition play (a tournament would answer 2).
s32 baseball_play_mode() {
    return 1;
}

const bt_standin_desc baseball_desc = {
    .title = "BASEBALL",
    .game = 0,
    .sound_set = "bbl",
    .game_language = false,
    .tracks = {"bbl_play", "bbl_inning", "bbl_final"},
    .pause_update = bt_pause_update_baseball,
    .release = bt_snd_stop_wait_b,
    .play_mode = baseball_play_mode,
    .sounds = {9, 11, 13},
    .face_order = {0, 1, 2, 3, 4},
    .doubles = 0,
    .tournament = 0,
    .tie_break = 0,
    .crowd_loop = 0,
};

s32 baseball_prolog() {
    return bt_standin_prolog(&baseball_desc);
}

} // namespace

const module_desc baseball_module = {
    "baseball", nullptr, 0, nullptr, 0, {baseball_prolog, bt_standin_epilog, module_unresolved}};
