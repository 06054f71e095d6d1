/*
 * Pins the generator behind game_srand and game_rand to known values, and checks that draws are
 * non-negative and that the same seed replays the same sequence.
 */
#include "core/os/game_rand.h"

#include <gtest/gtest.h>

namespace {

TEST(GameRand, FirstValuesForSeeds) {
    struct row {
        u32 seed;
        s32 values[4];
    };
    // Seed 0 yields 0 first and then the sequence of seed 1, one draw late.
    const row rows[] = {
        {1, {1481765933, 1085377743, 1270216262, 1191391529}},
        {0, {0, 1481765933, 1085377743, 1270216262}},
        {12345, {134732914, 37310602, 141776306, 988986983}},
    };
    for (const row& r : rows) {
        game_srand(r.seed);
        for (s32 v : r.values) EXPECT_EQ(game_rand(), v) << "seed " << r.seed;
    }
}

TEST(GameRand, StaysInRangeAndReseedRepeats) {
    game_srand(0xdeadbeef);
    s32 first[64];
    for (s32& v : first) {
        v = game_rand();
        EXPECT_GE(v, 0);
    }
    game_srand(0xdeadbeef);
    for (s32 v : first) EXPECT_EQ(game_rand(), v);
}

} // namespace
