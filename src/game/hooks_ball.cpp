// Wires the ball drawing and the commend line-up into the world draw, and
// the ball's reach into the floor screens: the heads-up display hears of
// every banana picked up in the normal game.
#include "game/hooks_ball.h"

#include "ball/ball_draw.h"
#include "ball/commend.h"
#include "core/mode/mode.h"
#include "render/world_draw.h"
#include "screens/banner.h"
#include "screens/disp_nml.h"
#include "world/ball_services.h"

void hooks_ball_install() {
    world_draw_parts.balls_draw = ball_draw_all;
    world_draw_parts.ball_extras = ball_draw_extra;
    world_draw_parts.commend_active = [] { return s32(commend_active()); };
    ball_banana_get_hook = [](s32 n) { disp_nml_banana_get(n); };
    ball_1up_hook = screen_1up;
}
