// The calls through which code below the ball reaches the ape in a ball, as
// the game installs them (the test main runs game_hooks_install).
#include "ball/ape.h"
#include "ball/ape_in_ball.h"
#include "game/hooks_ball.h"
#include "world/ape_calls.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(hooks_ape_calls, the_stage_reaches_the_apes_kind_reaction_and_facing) {
    ASSERT_NE(ape_calls.kind, nullptr);
    ASSERT_NE(ape_calls.lose, nullptr);
    ASSERT_NE(ape_calls.forward, nullptr);
    auto a = std::make_unique<ape>();
    a->kind = 4;
    a->facing = {0, 0, 0, 1};
    EXPECT_EQ(ape_kind_of(a.get()), 4);
    EXPECT_EQ(ape_kind_of(nullptr), -1);

    // A floor lost on time: the reaction starts from its first step.
    a->rc.step = 3;
    ape_calls.lose(a.get(), 1);
    EXPECT_EQ(a->rc.state, RC_LOSE);
    EXPECT_EQ(a->rc.param, 1);
    EXPECT_EQ(a->rc.step, 0);

    // The facing is the ape code's own.
    EXPECT_EQ(ape_calls.forward, &ape_forward);
    vec3 f = ape_calls.forward(a.get());
    EXPECT_NEAR(f.z, -1.0f, 1e-6f);
}

// The characters' voices and praise stars are asked for through hooks the
// game fills in: the voices become sound requests.
TEST(hooks_ape_calls, the_characters_voices_and_praise_stars_are_installed) {
    EXPECT_EQ(ape_voice_hook, &hooks_ball_ape_voice);
    EXPECT_NE(ape_effect_hook, nullptr);
}

} // namespace
