// Wires the ball drawing and the commend line-up into the world draw.
#include "game/hooks_ball.h"

#include "ball/ball_draw.h"
#include "ball/commend.h"
#include "render/world_draw.h"

void hooks_ball_install() {
    world_draw_parts.balls_draw = ball_draw_all;
    world_draw_parts.ball_extras = ball_draw_extra;
    world_draw_parts.commend_active = [] { return s32(commend_active()); };
}
