// Every test binary starts here. Death tests use the plain fork style: the
// console layer starts no threads of its own, and re-running the whole binary
// for every death test (the thread-safe style) is many times slower under the
// sanitizers.
#include "game/game_hooks.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Every test sees the foundation wired to the subsystems as the game does.
    game_hooks_install();
    GTEST_FLAG_SET(death_test_style, "fast");
    return RUN_ALL_TESTS();
}
