// The balls: the BALL event runs the ball modes and the physics step.
#pragma once
#include "platform/types.h"

struct ball;

void ball_init();
void ball_main();
void ball_dest(s32 reason);

// The ball modes that a linked selection or party-game module runs itself
// forward the ball to this hook (null: nothing runs).
typedef void (*ball_module_fn)(ball* b);
extern ball_module_fn ball_mode_module_hook;
