// The foundation calls nothing above it; where it must reach the game (what a
// heap-layout change releases, what the disc waits keep running), it calls
// through hooks that the game's top fills here, once, before anything runs.
#pragma once

void game_hooks_install();

// The ball's hooks into the screens (hooks_ball.cpp).
void hooks_ball_install();
