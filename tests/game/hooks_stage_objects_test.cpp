// The stage objects' and items' hooks as the game installs them.
#include "background/background.h"
#include "core/mode/mode.h"
#include "game/hooks_stage_objects.h"
#include "render/world_draw.h"
#include "stage/item.h"
#include "stage/stobj.h"
#include "world/ball_record.h"

#include <gtest/gtest.h>

namespace {

TEST(hooks_stage_objects, a_banana_counts_on_the_touching_ball_and_the_passes_draw_objects) {
    hooks_stage_objects_install();
    ASSERT_NE(item_bananas_hook, nullptr);
    mode.game_kind = GAME_KIND_PRACTICE;
    ball saved = ball_pool[1];
    ball_pool[1] = ball{};
    nowball = &ball_pool[1];
    item_bananas_hook(1, 10);
    EXPECT_EQ(ball_pool[1].bananas, 10);
    ball_pool[1] = saved;
    nowball = nullptr;
    mode.game_kind = GAME_KIND_CHALLENGE;

    s16 bg = bg_type;
    bg_type = 17;
    EXPECT_EQ(stobj_bg_type_hook(), 17);
    bg_type = bg;
    EXPECT_EQ(world_draw_parts.stobj_draw, stobj_draw_all);
    EXPECT_EQ(world_draw_parts.item_frame, item_draw);
    EXPECT_NE(world_draw_parts.items_draw, nullptr);
    // Sounds go to the request queue; bananas score through the goal score.
    EXPECT_NE(stobj_sound_hook, nullptr);
    EXPECT_NE(item_score_hook, nullptr);
}

} // namespace
