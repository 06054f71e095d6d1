// The balls: the BALL event runs the ball modes and the physics step.
#pragma once
#include "platform/types.h"

void ball_init();
void ball_main();
void ball_dest(s32 reason);
