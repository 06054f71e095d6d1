// The ball's reach into the floor screens: the heads-up display hears of
// every banana picked up in the normal game.
#include "ball/ball_services.h"
#include "game/game_hooks.h"
#include "screens/disp_nml.h"

void hooks_ball_install() {
    ball_banana_get_hook = [](s32 n) { disp_nml_banana_get(n); };
}
