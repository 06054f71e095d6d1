// The game's random numbers: the console C library's generator, reproduced so
// that layouts, effects and demo runs come out the same on every host.
// Never the host's rand(), whose sequence differs between C libraries.
#pragma once
#include "platform/types.h"

constexpr s32 GAME_RAND_MAX = 0x7fffffff;

// state = state * 6364136223846793005 + 1; the result is bits 32 to 62.
s32 game_rand();
void game_srand(u32 seed);
