/*
 * Steps one shared 64-bit state, which stays at 1 until the first call.
 */
#include "core/os/game_rand.h"

namespace {
u64 game_rand_state = 1;
}

s32 game_rand() {
    game_rand_state = game_rand_state * 6364136223846793005ull + 1;
    return static_cast<s32>((game_rand_state >> 32) & 0x7fffffff);
}

void game_srand(u32 seed) { game_rand_state = seed; }
