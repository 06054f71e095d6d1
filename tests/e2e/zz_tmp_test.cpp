/*
 * Writes a story card, adjustable through the environment.
 */
#include "e2e/e2e_story_card.h"
#include <gtest/gtest.h>
#include <cstdlib>
TEST(ZzTmp, Write) {
    std::string why;
    const char* w = std::getenv("ZZ_WORLDS");
    // An empty or non-numeric ZZ_WORLDS gives 0, not 9.
    ASSERT_TRUE(e2e::write_story_card("/tmp/x/cards", w ? std::atoi(w) : 9, e2e::LAST_WORLD_FOUR_CLEARED, &why)) << why;
}
